#pragma once

#include "views/FileActions.h"
#include "views/TrashMove.h"

#include "index/FileRecord.h"
#include "platform/BackgroundTask.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <optional>

class AppSettings;
class IndexStore;
class IndexingStatus;
struct Citation;

// What every screen does with files: Quick Look, opening, showing in the
// file manager, the clipboard, the Trash, the sidebar's pins and what an AI
// answer cites. The interface state these touch (the preview, the
// inspector, the toast, the destination) belongs to the root model, which
// the host hands over. Main thread only; a Move to Trash splits into its
// files' side (TrashMove, any thread) and `trashed`, on this thread.
class AppFileActions : public QObject, public FileActions {
    Q_OBJECT
public:
    struct Host {
        IndexStore& store;
        IndexingStatus& indexing;
        AppSettings& settings;
        // Quick Look on `url`, paging through `urls`.
        std::function<void(const QList<QUrl>& urls, const QUrl& url)> preview;
        std::function<const std::optional<FileRecord>&()> inspectedFile;
        std::function<void(const std::optional<FileRecord>&)> setInspectedFile;
        std::function<void()> showInspector;
        std::function<void(const QString&)> setToast;
        // The meeting of this id on the Meetings screen.
        std::function<void(const QString& meetingID)> showMeeting;
    };

    explicit AppFileActions(Host host, QObject* parent = nullptr);
    // A copy of a file's text still being read puts nothing on the clipboard.
    ~AppFileActions() override;

    // Quick Look on `file`, paging through `list` (just the file when empty).
    void preview(const FileRecord& file, const QList<FileRecord>& list) override;
    // Opens each file in its default application, in list order; the
    // outcome is not looked at.
    void open(const QList<FileRecord>& files) override;
    // What hands a file's address to the desktop (QDesktopServices when none).
    void setOpenURL(std::function<void(const QUrl&)> openURL) { openURL_ = std::move(openURL); }
    // Shows the files selected in the file browser.
    void revealInFinder(const QList<FileRecord>& files) override;
    // Puts the files on the clipboard, to paste as files.
    void copyFiles(const QList<FileRecord>& files) override;
    // Puts their paths on the clipboard, one a line.
    void copyPaths(const QList<FileRecord>& files) override;
    // Puts the file's indexed text on the clipboard (nothing when it has none),
    // once it has been read off the GUI thread.
    void copyText(const FileRecord& file) override;
    // Moves the files to the Trash, drops them from the library and says how
    // many moved and how many bytes that freed (a file's size counts only
    // when every name it has went). Returns the number moved.
    int moveToTrash(const QList<FileRecord>& files) override { return moveToTrash(files, {}); }
    // The same, each file only while `guard` holds for it right before it
    // moves; a file it turns down stays where it is and counts as not moved.
    // It is told of each move.
    int moveToTrash(const QList<FileRecord>& files, const TrashGuard& guard);
    int moveToTrashWhile(const QList<FileRecord>& files, const TrashGuard& guard) override
    {
        return moveToTrash(files, guard);
    }
    // What follows the moves of a Move to Trash on this thread: the rows of
    // what went leave the library, the inspector lets go of a file that
    // went, and the toast says what moved. Returns the number moved.
    int trashed(const TrashMove& move);
    void pinFolder(const QString& path) override;
    void unpinFolder(const QString& path);
    // Opens what an AI answer cites: the file in the inspector and Quick
    // Look, or the meeting on the Meetings screen.
    void open(const Citation& citation);
    // The files of these row ids that the library holds, in the ids' order.
    QList<FileRecord> filesByIDs(const QList<qint64>& ids) const;

    // The toast after moving `moved` files of `freedBytes` in all.
    static QString trashToast(int64_t moved, int64_t freedBytes);

private:
    Host host_;
    std::function<void(const QUrl&)> openURL_;
    TaskHandle copyTextTask_;
};
