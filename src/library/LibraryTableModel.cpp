#include "LibraryTableModel.h"

#include <array>

namespace {
// The titles, and the order each column's header picks (empty for none).
constexpr std::array<std::pair<const char*, const char*>, LibraryTableModel::ColumnCount> kColumns{{
    {"Name", "name"},
    {"Kind", "kind"},
    {"Size", "size"},
    {"Modified", "recent"},
    {"From", ""},
}};
} // namespace

LibraryTableModel::LibraryTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void LibraryTableModel::setBrowser(LibraryBrowserModel* browser)
{
    if (browser == browser_)
        return;
    beginResetModel();
    for (const QMetaObject::Connection& connection : std::as_const(connections_))
        disconnect(connection);
    connections_.clear();
    browser_ = browser;
    if (browser_) {
        connections_ << connect(browser_, &QAbstractItemModel::modelAboutToBeReset, this,
                                &LibraryTableModel::beginResetModel)
                     << connect(browser_, &QAbstractItemModel::modelReset, this, &LibraryTableModel::endResetModel)
                     << connect(browser_, &QAbstractItemModel::dataChanged, this,
                                [this](const QModelIndex& first, const QModelIndex& last, const QList<int>& roles) {
                                    emit dataChanged(index(first.row(), 0), index(last.row(), ColumnCount - 1),
                                                     roles);
                                })
                     << connect(browser_, &LibraryBrowserModel::sortChanged, this,
                                &LibraryTableModel::sortColumnChanged)
                     << connect(browser_, &QObject::destroyed, this, [this] {
                            beginResetModel();
                            connections_.clear();
                            endResetModel();
                            emit browserChanged();
                        });
    }
    endResetModel();
    emit browserChanged();
    emit sortColumnChanged();
}

int LibraryTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !browser_ ? 0 : browser_->rowCount();
}

int LibraryTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(ColumnCount);
}

QVariant LibraryTableModel::data(const QModelIndex& index, int role) const
{
    if (!browser_ || !index.isValid() || index.column() < 0 || index.column() >= ColumnCount)
        return {};
    return browser_->data(browser_->index(index.row()), role);
}

QVariant LibraryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return {};
    return title(section);
}

QHash<int, QByteArray> LibraryTableModel::roleNames() const
{
    // The browser's roles, whether or not one is set yet: a view reads them once.
    static const QHash<int, QByteArray> names = LibraryBrowserModel(std::nullopt, FileSort::Recent).roleNames();
    return names;
}

QString LibraryTableModel::title(int column)
{
    return column >= 0 && column < ColumnCount ? QString::fromLatin1(kColumns[size_t(column)].first) : QString();
}

QString LibraryTableModel::sortFor(int column)
{
    return column >= 0 && column < ColumnCount ? QString::fromLatin1(kColumns[size_t(column)].second) : QString();
}

int LibraryTableModel::sortColumn() const
{
    if (!browser_)
        return -1;
    for (int column = 0; column < ColumnCount; ++column)
        if (sortFor(column) == browser_->sortName())
            return column;
    return -1;
}

void LibraryTableModel::sortBy(int column)
{
    const QString sort = sortFor(column);
    if (browser_ && !sort.isEmpty())
        browser_->setSortName(sort);
}
