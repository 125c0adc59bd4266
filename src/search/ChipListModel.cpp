/*
 * Keeps the chip row's QML list in step with the reading while reporting each change as a separate
 * row removal, move, insertion or data change. `sync` gives every wanted chip a key made from its
 * facet, its value and how many earlier chips shared those two. It then deletes rows whose key is
 * gone and walks the wanted order, fixing one position at a time. `data` and `roleNames` hand the
 * key and the chip map to QML, and `count` follows the row total.
 */
#include "ChipListModel.h"

#include <QHash>

ChipListModel::ChipListModel(QObject* parent) : QAbstractListModel(parent) {}

int ChipListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(entries_.size());
}

QVariant ChipListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= entries_.size())
        return {};
    const Entry& entry = entries_.at(index.row());
    if (role == KeyRole)
        return entry.key;
    if (role == ChipRole)
        return entry.chip;
    return {};
}

QHash<int, QByteArray> ChipListModel::roleNames() const
{
    return {{KeyRole, "key"}, {ChipRole, "chip"}};
}

QStringList ChipListModel::keys() const
{
    QStringList list;
    for (const Entry& entry : entries_)
        list << entry.key;
    return list;
}

void ChipListModel::sync(const QVariantList& chips)
{
    const int before = count();
    QList<Entry> wanted;
    QHash<QString, int> seen;
    QSet<QString> wantedKeys;
    for (const QVariant& value : chips) {
        const QVariantMap chip = value.toMap();
        const QString base = chip.value(QStringLiteral("facet")).toString() + QLatin1Char(':') +
                             chip.value(QStringLiteral("value")).toString();
        // The counter makes repeated chips distinct. Two keyword chips with value "x" get
        // "keyword:x#0" and "keyword:x#1", so each keeps its own row.
        const QString key = base + QLatin1Char('#') + QString::number(seen[base]++);
        wanted.append({key, chip});
        wantedKeys.insert(key);
    }
    // Removing from the last row down keeps the indices of rows not yet visited valid.
    for (int row = int(entries_.size()) - 1; row >= 0; --row) {
        if (wantedKeys.contains(entries_.at(row).key))
            continue;
        beginRemoveRows({}, row, row);
        entries_.removeAt(row);
        endRemoveRows();
    }
    // From here on, every remaining entry's key is wanted. Rows before `row` already match
    // `wanted`, so the entry for this position is either here, further down, or not present at
    // all.
    for (int row = 0; row < wanted.size(); ++row) {
        const Entry& entry = wanted.at(row);
        if (row < entries_.size() && entries_.at(row).key == entry.key) {
            if (entries_.at(row).chip != entry.chip) {
                entries_[row].chip = entry.chip;
                emit dataChanged(index(row), index(row), {ChipRole});
            }
            continue;
        }
        int from = -1;
        // Only rows after `row` are searched, because the earlier rows are already settled.
        for (int later = row + 1; later < entries_.size(); ++later) {
            if (entries_.at(later).key == entry.key) {
                from = later;
                break;
            }
        }
        if (from >= 0) {
            beginMoveRows({}, from, from, {}, row);
            entries_.move(from, row);
            endMoveRows();
            if (entries_.at(row).chip != entry.chip) {
                entries_[row].chip = entry.chip;
                emit dataChanged(index(row), index(row), {ChipRole});
            }
        } else {
            beginInsertRows({}, row, row);
            entries_.insert(row, entry);
            endInsertRows();
        }
    }
    // Emitted only when the total changed, so a pure reorder or relabel stays silent.
    if (count() != before)
        emit countChanged();
}
