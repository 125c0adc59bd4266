#pragma once

#include "index/FileRecord.h"
#include "platform/FileStatus.h"
#include "platform/NativePath.h"

#include <QDesktopServices>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

// The file actions of the root model that the file context menu calls. The
// root model offers them under these names; the menu knows only this face,
// so it can be tried against real files without the whole application.
class FileActions {
public:
    virtual ~FileActions() = default;
    // Quick Look on `file`, paging through `list` (the one file when empty).
    virtual void preview(const FileRecord& file, const QList<FileRecord>& list) = 0;
    // Opens each file in its default application, in list order; whether an
    // application took it is not examined.
    virtual void open(const QList<FileRecord>& files)
    {
        for (const FileRecord& file : files)
            QDesktopServices::openUrl(NativePath::fileUrl(file.path));
    }
    // Shows the files selected in the file manager.
    virtual void revealInFinder(const QList<FileRecord>& files) = 0;
    // Puts the files on the clipboard to paste as files.
    virtual void copyFiles(const QList<FileRecord>& files) = 0;
    // Puts their paths on the clipboard, one a line.
    virtual void copyPaths(const QList<FileRecord>& files) = 0;
    // Puts the file's indexed text on the clipboard.
    virtual void copyText(const FileRecord& file) = 0;
    // Moves the files to the Trash; returns how many moved.
    virtual int moveToTrash(const QList<FileRecord>& files) = 0;
    // Asked right before a file moves (`stillMeant`; a file it turns down
    // stays where it is), and told right after each move what the moved item
    // is then (`moved`, where given): a move sets the change time of the
    // file, which the names of it still to go share.
    struct TrashGuard {
        std::function<bool(const FileRecord&)> stillMeant;
        std::function<void(const FileStatus&)> moved;

        // Whether `file` may move now; any file when nothing is asked.
        bool operator()(const FileRecord& file) const { return !stillMeant || stillMeant(file); }
    };
    // Moves the files to the Trash, each only when `guard` holds for it at
    // that moment; returns how many moved.
    virtual int moveToTrashWhile(const QList<FileRecord>& files, const TrashGuard& guard)
    {
        // Every file is asked before the first moves, so no move of this
        // call has changed what is asked about.
        QList<FileRecord> meant;
        for (const FileRecord& file : files) {
            if (guard(file))
                meant.append(file);
        }
        return moveToTrash(meant);
    }
    // Adds a folder to the sidebar's pinned folders.
    virtual void pinFolder(const QString& path) = 0;
};

// Actions that do nothing but open files, for a menu made without a root model
// (and for benchmarks that draw the screens alone).
class NoFileActions : public FileActions {
public:
    void preview(const FileRecord&, const QList<FileRecord>&) override {}
    void revealInFinder(const QList<FileRecord>&) override {}
    void copyFiles(const QList<FileRecord>&) override {}
    void copyPaths(const QList<FileRecord>&) override {}
    void copyText(const FileRecord&) override {}
    int moveToTrash(const QList<FileRecord>&) override { return 0; }
    void pinFolder(const QString&) override {}
};
