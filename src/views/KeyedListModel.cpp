/*
 * Keeps rows as maps from role name to value and gives QML numbered roles for those names. setRows
 * reconciles the current rows with the new list by key. It removes rows whose key is gone, then
 * walks the new list in order, updating rows whose key is already in place, moving rows that
 * appear later and inserting new keys. It emits the model's row signals around each step.
 */
#include "KeyedListModel.h"

#include <QSet>

KeyedListModel::KeyedListModel(const QList<QByteArray>& roles, QByteArray key, QObject* parent)
    : QAbstractListModel(parent), key_(QString::fromUtf8(key))
{
    // Roles are numbered from Qt::UserRole + 1 in list order, and each name is also kept as a
    // string to look up in the row maps.
    int role = Qt::UserRole + 1;
    for (const QByteArray& name : roles) {
        roleNames_.insert(role, name);
        roleKeys_.insert(role, QString::fromUtf8(name));
        ++role;
    }
}

QVariant KeyedListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const auto name = roleKeys_.constFind(role);
    // An unknown role gives an invalid variant, and so does a row with no value for that role.
    return name == roleKeys_.constEnd() ? QVariant() : rows_.at(index.row()).value(*name);
}

int KeyedListModel::indexOfKey(const QVariant& key) const
{
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        if (keyOf(rows_.at(i)) == key)
            return int(i);
    }
    return -1;
}

QList<int> KeyedListModel::changedRoles(const QVariantMap& before, const QVariantMap& after) const
{
    QList<int> roles;
    for (auto it = roleKeys_.constBegin(); it != roleKeys_.constEnd(); ++it) {
        // Compares each role's value by name; a name missing from both maps compares as two
        // invalid variants, so it counts as equal.
        if (before.value(it.value()) != after.value(it.value()))
            roles.append(it.key());
    }
    return roles;
}

void KeyedListModel::setRows(const QList<QVariantMap>& next)
{
    const qsizetype countBefore = rows_.size();
    QSet<QString> nextKeys;
    for (const QVariantMap& row : next)
        nextKeys.insert(keyOf(row).toString());
    // Rows whose key went, from the end so the indexes stay right.
    for (qsizetype i = rows_.size() - 1; i >= 0; --i) {
        if (!nextKeys.contains(keyOf(rows_.at(i)).toString())) {
            beginRemoveRows({}, int(i), int(i));
            rows_.removeAt(i);
            endRemoveRows();
        }
    }
    for (qsizetype i = 0; i < next.size(); ++i) {
        const QVariant key = keyOf(next.at(i));
        // The same key already in place: only the roles whose values differ are signalled, and
        // nothing is emitted when none differ.
        if (i < rows_.size() && keyOf(rows_.at(i)) == key) {
            const QList<int> roles = changedRoles(rows_.at(i), next.at(i));
            if (!roles.isEmpty()) {
                rows_[i] = next.at(i);
                emit dataChanged(index(int(i)), index(int(i)), roles);
            }
            continue;
        }
        // A row that moved up: it leaves its old place first.
        for (qsizetype j = i + 1; j < rows_.size(); ++j) {
            if (keyOf(rows_.at(j)) == key) {
                beginRemoveRows({}, int(j), int(j));
                rows_.removeAt(j);
                endRemoveRows();
                break;
            }
        }
        // The row is placed at `i` whether its key is new or was just removed from further down.
        beginInsertRows({}, int(i), int(i));
        rows_.insert(i, next.at(i));
        endInsertRows();
    }
    // Rows left past the new length are dropped in one removal.
    if (rows_.size() > next.size()) {
        beginRemoveRows({}, int(next.size()), int(rows_.size() - 1));
        rows_.resize(next.size());
        endRemoveRows();
    }
    // countChanged fires only on a net change, so removing and inserting the same number of rows
    // emits nothing.
    if (rows_.size() != countBefore)
        emit countChanged();
}
