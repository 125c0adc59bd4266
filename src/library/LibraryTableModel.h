#pragma once

#include <QAbstractListModel>
#include <QtQml/qqml.h>

class LibraryBrowserModel;

// The browser's files as the rows of a five-column table (name, kind, size,
// date, download source) for a table view: each cell answers the roles of
// its row in the browser, and the header titles the columns
// and says which one the Sort menu's order follows. It follows the
// browser's resets and selection marks; it owns nothing. A list model with
// columns, as the QML tools of this Qt know list models but not table models.
class LibraryTableModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by its browser")
    // The column the browser's order follows (-1 for none).
    Q_PROPERTY(int sortColumn READ sortColumn NOTIFY sortColumnChanged)

public:
    enum Column { NameColumn, KindColumn, SizeColumn, DateColumn, FromColumn, ColumnCount };
    Q_ENUM(Column)

    // Follows `browser`, its parent.
    explicit LibraryTableModel(LibraryBrowserModel* browser);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // "Name", "Kind", "Size", "Date", "From". The date a row shows is the
    // one the Sort menu's "Date" orders by (FileRecord::recencyDate): the
    // later of modification and addition, so it is not titled "Modified".
    Q_INVOKABLE static QString title(int column);
    // What the header of `column` says when pointed at; empty for most.
    Q_INVOKABLE static QString help(int column);
    // The order a click on a column's header picks: Name by name, Kind by
    // kind, Size by size, Date by date; From none (empty).
    Q_INVOKABLE static QString sortFor(int column);
    int sortColumn() const;
    // A click on the header of `column`: the browser loads in its order.
    Q_INVOKABLE void sortBy(int column);

signals:
    void sortColumnChanged();

private:
    LibraryBrowserModel* browser_;
};
