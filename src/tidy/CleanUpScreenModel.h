#pragma once

#include "CleanUpRules.h"
#include "views/KeyedListModel.h"
#include "TidyHost.h"
#include "index/FileRecord.h"
#include "platform/FileStatus.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <optional>

// What the Clean Up screen shows and keeps while it is shown: the clean-up
// categories of the library model as cards, which one is open, the files the
// user unticked (one set for every category, kept across refreshes) and the
// files waiting for the Trash confirmation. The categories and their files
// come from the library model's rules; this decides nothing about them.
// Main thread; one per shown screen.
class CleanUpScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by Tidy.cleanUp")
    // One row per category: kind, title, icon (a symbol name), description, sizeText, countText, expanded.
    Q_PROPERTY(KeyedListModel* categories READ categories CONSTANT)
    // The listed files of the open category: fileID, file, name, detail, sizeText, ticked.
    Q_PROPERTY(KeyedListModel* files READ files CONSTANT)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY categoriesChanged)
    Q_PROPERTY(bool hasCategories READ hasCategories NOTIFY categoriesChanged)
    Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY emptyMessageChanged)
    // The open category's kind name; empty when none is open.
    Q_PROPERTY(QString expanded READ expandedName NOTIFY expandedChanged)
    Q_PROPERTY(QString footerText READ footerText NOTIFY selectionChanged)
    Q_PROPERTY(bool canTrash READ canTrash NOTIFY selectionChanged)
    Q_PROPERTY(QString confirmTitle READ confirmTitle NOTIFY pendingChanged)
    Q_PROPERTY(QString confirmMessage READ confirmMessage NOTIFY pendingChanged)

public:
    // A category lists at most this many of its files, largest first.
    static constexpr int listedFiles = 300;

    CleanUpScreenModel(const TidyHost& host, QObject* parent = nullptr);

    // MARK: Texts
    static QString title(CleanUpCategory::Kind kind);
    static QString symbol(CleanUpCategory::Kind kind);
    static QString description(CleanUpCategory::Kind kind);
    // "<size> you could probably free", or "Nothing obvious to remove." without categories.
    static QString subtitle(int categories, int64_t bytes);
    static QString emptyMessage(bool indexing);
    // "1 item", "2 items".
    static QString itemCount(int64_t count);
    // "1 item selected · 4 KB".
    static QString footer(int64_t count, int64_t bytes);
    // "Move 1 item to the Trash?".
    static QString confirmTitle(int64_t count);
    // "4 KB will be freed when you empty the Trash."
    static QString confirmMessage(int64_t bytes);
    // "~/Downloads · last used Today, 3:42 PM": the folder, and the date the
    // file was last opened, else added, else modified.
    static QString rowDetail(const FileRecord& file, const QString& home,
                             const QDateTime& now = QDateTime::currentDateTime());
    // What the toast says when `gone` of the files asked for were no longer
    // there: after `toast`, the root model's own when `moved` files went.
    static QString goneToast(int64_t moved, int64_t gone, const QString& toast);
    // What the toast says when `changed` of the files asked for were left in
    // place, no longer the files listed: after `toast`, which already told of
    // `told` files (moved or gone).
    static QString changedToast(int64_t told, int64_t changed, const QString& toast);

    // MARK: State
    KeyedListModel* categories() { return &categories_; }
    KeyedListModel* files() { return &files_; }
    QString subtitle() const;
    bool hasCategories() const;
    QString emptyMessage() const;
    const std::optional<CleanUpCategory::Kind>& expanded() const { return expanded_; }
    QString expandedName() const;
    const QSet<int64_t>& deselected() const { return deselected_; }
    const QList<FileRecord>& pending() const { return pending_; }
    QString footerText() const;
    bool canTrash() const;
    QString confirmTitle() const { return confirmTitle(pending_.size()); }
    QString confirmMessage() const;

    // The category's files not unticked, listed or not, in its order.
    QList<FileRecord> selectedFiles(const CleanUpCategory& category) const;

    // Asks the library model for the suggestions anew.
    Q_INVOKABLE void refresh();
    // Opens the category named `kind`, closing the open one; closes it when it is open.
    Q_INVOKABLE void toggleExpanded(const QString& kind);
    Q_INVOKABLE void setTicked(double fileID, bool ticked);
    // The open category's selected files become the pending ones; whether
    // there are any to confirm.
    Q_INVOKABLE bool confirmTrash();
    // `listedAs`: what stood at their paths when they were listed (the category's).
    void confirmTrash(const QList<FileRecord>& files, const QHash<int64_t, FileStatus>& listedAs);
    // The confirmed action: the pending files to the Trash, then the
    // suggestions anew. Each file goes only while it is still the one listed
    // (the same item as then, by device and inode, of the size and time
    // recorded); one that changed or was replaced stays and the toast says
    // so. Files already gone leave the library.
    Q_INVOKABLE void trashPending();
    // Quick Look on the open category's listed file at `row`, paging through all its files.
    Q_INVOKABLE void preview(int row);
    // The open category's files (FileItem values), for a context menu.
    Q_INVOKABLE QVariantList categoryFiles() const;

signals:
    void categoriesChanged();
    void emptyMessageChanged();
    void expandedChanged();
    void selectionChanged();
    void pendingChanged();

private:
    const CleanUpCategory* expandedCategory() const;
    void rebuildCategories();
    void rebuildFiles();

    TidyHost host_;
    KeyedListModel categories_;
    KeyedListModel files_;
    std::optional<CleanUpCategory::Kind> expanded_;
    QSet<int64_t> deselected_;
    QList<FileRecord> pending_;
    // What stood at each pending file's path when it was listed, by file id.
    QHash<int64_t, FileStatus> pendingListedAs_;
    QString home_;
};
