/*
 * Presents the browser's single-column rows as a table of ColumnCount columns. Every cell returns
 * the browser's data for its row and role, whatever its column, and the role names are the
 * browser's own. The browser's resets and data changes are relayed, with each change widened to
 * span all columns. kColumns pairs each column with its header title and the browser sort name it
 * selects; sortColumn and sortBy translate between a column and the browser's sortName.
 */
#include "LibraryTableModel.h"

#include "LibraryBrowserModel.h"

#include <array>

namespace {
// The titles, and the order each column's header picks (empty for none).
constexpr std::array<std::pair<const char*, const char*>, LibraryTableModel::ColumnCount> kColumns{{
    {"Name", "name"},
    {"Kind", "kind"},
    {"Size", "size"},
    {"Date", "recent"},
    {"From", ""},
}};
} // namespace

LibraryTableModel::LibraryTableModel(LibraryBrowserModel* browser)
    : QAbstractListModel(browser), browser_(browser)
{
    // Wired straight to beginResetModel and endResetModel, so this model's reset brackets exactly
    // the browser's reset.
    connect(browser_, &QAbstractItemModel::modelAboutToBeReset, this, &LibraryTableModel::beginResetModel);
    connect(browser_, &QAbstractItemModel::modelReset, this, &LibraryTableModel::endResetModel);
    connect(browser_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& first, const QModelIndex& last, const QList<int>& roles) {
                // The browser's indexes have only column 0, so a change to rows 2 through 4 is
                // relayed as index(2, 0) through index(4, 4).
                emit dataChanged(index(first.row(), 0), index(last.row(), ColumnCount - 1), roles);
            });
    // sortColumn is derived from the browser's sortName, so it is announced whenever the browser's
    // sort changes.
    connect(browser_, &LibraryBrowserModel::sortChanged, this, &LibraryTableModel::sortColumnChanged);
}

int LibraryTableModel::rowCount(const QModelIndex& parent) const
{
    // A flat model: only the invisible root has rows, and there is one row per browser row.
    return parent.isValid() ? 0 : browser_->rowCount();
}

int LibraryTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(ColumnCount);
}

QVariant LibraryTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() < 0 || index.column() >= ColumnCount)
        return {};
    // The column is checked but not passed on: all five cells of a row return the same value for a
    // given role.
    return browser_->data(browser_->index(index.row()), role);
}

QVariant LibraryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display-role requests for an existing column get a title; anything else
    // returns an empty QVariant.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return {};
    return title(section);
}

QHash<int, QByteArray> LibraryTableModel::roleNames() const
{
    return browser_->roleNames();
}

QString LibraryTableModel::title(int column)
{
    // Out-of-range columns give an empty string rather than reading past kColumns.
    return column >= 0 && column < ColumnCount ? QString::fromLatin1(kColumns[size_t(column)].first) : QString();
}

QString LibraryTableModel::help(int column)
{
    // Only the Date column has help text; every other column gives an empty string.
    return column == DateColumn ? QStringLiteral("When the file was last modified or added, whichever is later")
                                : QString();
}

QString LibraryTableModel::sortFor(int column)
{
    return column >= 0 && column < ColumnCount ? QString::fromLatin1(kColumns[size_t(column)].second) : QString();
}

int LibraryTableModel::sortColumn() const
{
    // Finds the first column whose sort name equals the browser's, so a "recent" order maps to the
    // Date column.
    for (int column = 0; column < ColumnCount; ++column)
        if (sortFor(column) == browser_->sortName())
            return column;
    return -1;
}

void LibraryTableModel::sortBy(int column)
{
    const QString sort = sortFor(column);
    // The From column and out-of-range columns give an empty sort, so a click on them leaves the
    // browser's order unchanged.
    if (!sort.isEmpty())
        browser_->setSortName(sort);
}
