#pragma once

#include "SidebarItem.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class AppSettings;
class LibraryModel;

// The rows of the sidebar, top to bottom: every destination of the
// application in its section, a row per pinned folder in a last section
// while there are any. A kind row carries its file count from the library
// statistics, the meetings row the recorder's dot; each row its item's id,
// title, symbol and tints. Follows the pinned folders and the statistics.
// Main thread.
class SidebarModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role {
        IDRole = Qt::UserRole + 1,
        TitleRole,
        SymbolRole,
        LightTintRole,
        DarkTintRole,
        // The header of the section the row begins; empty for the other rows
        // and for the first section, which has none.
        HeaderRole,
        // The number of files of a kind row (0 for the others and before the statistics load).
        CountRole,
        // The count in the locale's compact notation; empty below 1.
        BadgeRole,
        // A pinned folder's path; empty for the other rows.
        FolderPathRole,
        // Whether the row shows the recorder's dot while a meeting records.
        ShowsRecordingRole,
    };

    struct Section {
        QString header;
        QList<SidebarItem> items;
    };
    // The sections for these pinned folders: none, "Library", "Smart Folders",
    // "Tidy Up", "Notes", then "Pinned" unless there are none.
    static QList<Section> sections(const QStringList& pinnedFolders);

    SidebarModel(const AppSettings& settings, const LibraryModel& library, QObject* parent = nullptr);

    const QList<SidebarItem>& items() const { return items_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The id of the row `step` rows after (or, negative, before) the row of
    // `id`, kept within the list; from no row, the first or the last row.
    Q_INVOKABLE QString step(const QString& id, int step) const;

private:
    void rebuild();
    void countsChanged();
    qint64 count(const SidebarItem& item) const;

    const AppSettings& settings_;
    const LibraryModel& library_;
    QList<SidebarItem> items_;
    // Row → header of the section it begins.
    QHash<int, QString> headers_;
};
