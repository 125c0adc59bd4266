#pragma once

#include "FileListModel.h"

#include "index/FileFilter.h"
#include "index/FileRecord.h"
#include "platform/BackgroundTask.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QtQml/qqml.h>

#include <chrono>
#include <cstdint>
#include <optional>

class FileActions;
class IndexStore;
class IndexingStatus;
class LibraryTableModel;
Q_MOC_INCLUDE("library/LibraryTableModel.h")

// The file list of one library destination: up to `fileLimit` files in the
// chosen order, the number and size of every file that matches, and the
// selection as a set of file ids, which grid and table share so that a
// switch of layout keeps it. One row per loaded file.
//
// Loads are never cancelled once begun, but only the load started last
// publishes: a slow listing in the previous sort order never replaces the
// list the Sort menu asks for.
class LibraryBrowserModel : public FileListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by Library.browser")
    Q_PROPERTY(QString sort READ sortName WRITE setSortName NOTIFY sortChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(int count READ rowCount NOTIFY filesChanged)
    Q_PROPERTY(double total READ totalNumber NOTIFY totalChanged)
    Q_PROPERTY(double bytes READ bytesNumber NOTIFY bytesChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY summaryChanged)
    Q_PROPERTY(int selectionCount READ selectionCount NOTIFY selectionChanged)
    Q_PROPERTY(bool confirmTrash READ confirmTrash WRITE setConfirmTrash NOTIFY confirmTrashChanged)
    Q_PROPERTY(QString trashTitle READ trashTitle NOTIFY selectionChanged)
    Q_PROPERTY(QString trashMessage READ trashMessage NOTIFY selectionChanged)
    // The row the keys move from: the file last clicked or moved to; -1 for none.
    Q_PROPERTY(int currentRow READ currentRow NOTIFY currentRowChanged)
    // The same rows in the table's five columns.
    Q_PROPERTY(LibraryTableModel* table READ table CONSTANT)

public:
    enum Role {
        FileRole = Qt::UserRole + 1,
        IDRole,
        SelectedRole,
        KindTextRole,
        SizeTextRole,
        // The date the "Date" order goes by (FileRecord::recencyDate), as the column titled so shows it.
        DateTextRole
    };
    Q_ENUM(Role)

    static constexpr int64_t fileLimit = 3000;
    // A burst of index changes reloads once, this long after the last.
    static constexpr std::chrono::milliseconds reloadDelay{900};

    // The destination's filter (none for a destination that lists no files:
    // a load then changes nothing) and its first sort order. `store` is the
    // library the reloads of `follow` and of sort changes read.
    LibraryBrowserModel(std::optional<FileFilter> filter, FileSort initialSort, IndexStore* store = nullptr,
                        QObject* parent = nullptr);
    // Waits for the reads still running: they use the store.
    ~LibraryBrowserModel() override;

    // What the Kind column says of `file`: its extension in capitals, as
    // long as the column holds it whole (installers' ".flatpakref" and
    // ".appimage" do), else the kind's label, as for no extension at all.
    static QString kindText(const FileRecord& file);
    static constexpr qsizetype longestKindExtension = 10;

    // The first order of a destination: by size for large files, by name
    // for apps, most recent first for the others.
    static FileSort initialSort(const std::optional<FileFilter>& filter);

    LibraryTableModel* table() const { return table_; }

    QHash<int, QByteArray> roleNames() const override;

    FileSort sort() const { return sort_; }
    // Does not reload: call `load` after.
    void setSort(FileSort sort);
    QString sortName() const { return FileSorts::toString(sort_); }
    // From the Sort menu: sets the order and loads in it.
    void setSortName(const QString& name);

    int64_t total() const { return total_; }
    int64_t bytes() const { return bytes_; }
    double totalNumber() const { return double(total_); }
    double bytesNumber() const { return double(bytes_); }
    bool loading() const { return loading_; }
    // "Loading…", or "2,481 items · 3.2 GB", with " · showing 3,000" when
    // fewer files are loaded than match.
    QString summary() const;

    const QSet<int64_t>& selection() const { return selection_; }
    void setSelection(const QSet<int64_t>& ids);
    int selectionCount() const { return int(selection_.size()); }
    // The loaded files whose ids are selected, in list order.
    QList<FileRecord> selectedFiles() const;
    Q_INVOKABLE QVariantList selectedItems() const;
    // The files of `row` a context menu acts on: the selection when the row is in it, else the row alone.
    Q_INVOKABLE QVariantList menuItems(int row) const;
    // Opens these rows' files in their default applications, in list order.
    Q_INVOKABLE QVariantList openItems(int row) const { return menuItems(row); }
    Q_INVOKABLE bool isSelected(int row) const;
    Q_INVOKABLE void clearSelection() { setSelection({}); }
    // The file of a row (an invalid FileItem outside the list).
    Q_INVOKABLE int rowOf(qint64 id) const;

    // A click on the tile of `row`: Command (Control here) toggles it and
    // wins over Shift; Shift selects the range from the anchor, the first
    // id the selection yields, when that is loaded; otherwise the row alone.
    // The table's arrow keys move by the same rule, Shift extending.
    Q_INVOKABLE void click(int row, int modifiers);
    // The id the selection yields first: the file a plain click or a
    // keyboard move chose, kept while it stays selected, so that a range
    // grows and shrinks about it. None for an empty selection.
    std::optional<int64_t> anchor() const;
    int currentRow() const;
    // The row a key moves the current file to, in a layout of `columns`
    // files a row (0 for a table, where Left and Right are no moves), from
    // `current` (-1 for none) among `count` files; -1 when the key is not a
    // move. Up and Down keep the column, or go to the last file when the row
    // below ends before it; Left and Right run on across rows; Home and End
    // go to the first and last file. With no current file every move starts
    // at the first file (End at the last).
    static int keyTarget(int key, int current, int count, int columns);
    // A move key in grid or table: selects the file it moves to alone, or
    // with Shift the range from the anchor to it. False when the key is not
    // a move, so that it passes on.
    Q_INVOKABLE bool moveKeyPressed(int key, int modifiers, int columns);
    // Quick Look paged from the file at `fromPath` to the one at `toPath`:
    // when it left a selected file of this list for another of it, that
    // other becomes the selection, as if the keys had moved there.
    void followPreview(const QString& fromPath, const QString& toPath);
    // Space: previews the first selected file, paging through the whole list.
    // False when nothing is selected, so the key passes on.
    bool previewSelection(FileActions& actions) const;
    // Delete (or Control-Backspace) with a selection, in grid or table: asks
    // to confirm moving it to the Trash. False when ignored.
    Q_INVOKABLE bool deleteKeyPressed(int key, int modifiers);
    bool confirmTrash() const { return confirmTrash_; }
    void setConfirmTrash(bool value);
    // "Move 12 items to the Trash?"
    QString trashTitle() const;
    // "You can restore them from the Trash.", or "it" for one file.
    QString trashMessage() const;
    // The empty state's message once loaded, for the destination titled
    // The empty screen's sentence, true of what the destination holds:
    // "No screenshots in your folders.", "No documents in your folders.",
    // "No files in this folder.", "No files of 100 MB or more.".
    Q_INVOKABLE QString emptyMessage(const QString& title) const;
    static QString emptyMessage(const std::optional<FileFilter>& filter, const QString& title);
    // The confirmation's button: moves the selected files to the Trash
    // through the root model's file actions and empties the selection. The
    // list follows when the index revision moves.
    int trashSelection(FileActions& actions);

    // The file actions the screen's keys and buttons go through (none: they do nothing).
    void setActions(FileActions* actions) { actions_ = actions; }
    Q_INVOKABLE bool previewSelected() const { return actions_ && previewSelection(*actions_); }
    Q_INVOKABLE void moveSelectionToTrash()
    {
        if (actions_)
            trashSelection(*actions_);
    }

    // Reads the files and figures in the background and publishes them on
    // the main thread; returns at once. `loadFinished` tells when it ended.
    void load(IndexStore& store);
    Q_INVOKABLE void reload();
    uint64_t loadGeneration() const { return loads_.latest(); }

    // Reloads on each change of the index revision: at once while the first
    // load has not published, otherwise `reloadDelay` after the last change
    // of a burst. Call once; `indexing` outlives the model.
    void follow(const IndexingStatus& indexing);
    bool reloadPending() const { return reloadTimer_.isActive(); }
    // The screen that showed the model has gone: no more reloads (QML frees the model in its own time).
    Q_INVOKABLE void stopFollowing();

signals:
    void sortChanged();
    void loadingChanged();
    void filesChanged();
    void totalChanged();
    void bytesChanged();
    void summaryChanged();
    void selectionChanged();
    void confirmTrashChanged();
    void currentRowChanged();
    // The selection changed to a set whose first id is a loaded file: the
    // inspector shows that file. An emptied selection leaves it be.
    void inspect(const FileRecord& file);
    // A load has ended; `published` is false when a later load had started.
    void loadFinished(quint64 generation, bool published);

protected:
    QVariant fileData(const FileRecord& file, int role) const override;

private:
    // How an application's desktop entry shows it: its own name and icon.
    struct AppFace {
        QString name;
        QString icon;
        bool operator==(const AppFace&) const = default;
    };
    struct Listing {
        QList<FileRecord> files;
        int64_t total = 0;
        int64_t bytes = 0;
        QHash<int64_t, AppFace> apps;
    };
    // Leaves out the desktop entries the desktop hides (from the figures too)
    // and names the others as their entries do, in name order when `sort`
    // is by name. Reads the entries: off the GUI thread.
    static void faceApps(Listing& listing, FileSort sort);
    static Listing read(const IndexStore& store, const FileFilter& filter, FileSort sort);
    void publish(Listing listing);
    void emitSelectedRows(const QSet<int64_t>& before);
    void setCurrent(std::optional<int64_t> id);
    // Selects `row` alone, or with `extend` the range from the anchor to it.
    void selectTo(int row, bool extend);

    std::optional<FileFilter> filter_;
    IndexStore* store_;
    FileSort sort_;
    QHash<int64_t, AppFace> apps_;
    QHash<int64_t, int> rows_;
    int64_t total_ = 0;
    int64_t bytes_ = 0;
    bool loading_ = true;
    QSet<int64_t> selection_;
    std::optional<int64_t> anchor_;
    std::optional<int64_t> current_;
    bool confirmTrash_ = false;
    FileActions* actions_ = nullptr;
    QTimer reloadTimer_;
    LibraryTableModel* table_;
    QMetaObject::Connection following_;
    // Declared last: destroyed first, so the reads end before the fields they publish to go.
    LatestTask loads_;
};
