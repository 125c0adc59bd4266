/*
 * Shows a list of FileHits to QML as a flat list model and applies each new list with as few row
 * signals as it can. setHits chooses between inserting everything, removing everything, a
 * row-by-row sync and a full reset. syncRows removes the hits that went, then moves, updates and
 * inserts in the new order, keyed by file id and occurrence. Reading a row also asks, once per
 * file and match, for a snippet that row is waiting for.
 */
#include "SearchResultListModel.h"

#include "views/FileItem.h"

#include <set>
#include <utility>

namespace {
// A hit's identity in its list: its file id and how many hits of that file come before it.
using Key = std::pair<int64_t, int>;

// Ids 7, 9, 7 give the keys (7,0), (9,0), (7,1), so the second 7 stays distinct from the first.
QList<Key> keysOf(const QList<FileHit>& hits)
{
    QList<Key> keys;
    keys.reserve(hits.size());
    QHash<int64_t, int> seen;
    for (const FileHit& hit : hits)
        keys.append({hit.file.id, seen[hit.file.id]++});
    return keys;
}
} // namespace

SearchResultListModel::SearchResultListModel(QObject* parent) : QAbstractListModel(parent) {}

int SearchResultListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : count();
}

QVariant SearchResultListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const FileHit& hit = hits_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return hit.file.name;
    case HitRole:
        if (hit.snippetSource) {
            const QString asked = QString::number(hit.file.id) + QLatin1Char('/') + hit.snippetSource->match;
            // Asked once per file id and match; the record survives moves and updates and is
            // cleared only when the list is emptied or reset.
            if (!askedSnippets_.contains(asked)) {
                askedSnippets_.insert(asked);
                // data is const, so the emit goes through const_cast.
                emit const_cast<SearchResultListModel*>(this)->snippetWanted(hit.file.id);
            }
        }
        return QVariant::fromValue(FileHitItem(hit));
    case FileRole:
        return QVariant::fromValue(FileItem(hit.file));
    case FileIDRole:
        // Passed to QML as a double, a JavaScript number.
        return double(hit.file.id);
    default:
        return {};
    }
}

QHash<int, QByteArray> SearchResultListModel::roleNames() const
{
    return {{Qt::DisplayRole, "name"}, {HitRole, "hit"}, {FileRole, "file"}, {FileIDRole, "fileID"}};
}

QVariantList SearchResultListModel::files() const
{
    QVariantList files;
    files.reserve(hits_.size());
    for (const FileHit& hit : hits_)
        files.append(QVariant::fromValue(FileItem(hit.file)));
    return files;
}

void SearchResultListModel::setHits(const QList<FileHit>& hits)
{
    if (hits == hits_)
        return;
    const int before = count();
    // Two empty lists are equal and returned above, so here the new list has at least one hit and
    // the insert range is never 0 to -1.
    if (hits_.isEmpty()) {
        beginInsertRows({}, 0, int(hits.size()) - 1);
        hits_ = hits;
        endInsertRows();
    } else if (hits.isEmpty()) {
        beginRemoveRows({}, 0, before - 1);
        hits_.clear();
        askedSnippets_.clear();
        endRemoveRows();
    } else if (!syncRows(hits)) {
        beginResetModel();
        hits_ = hits;
        askedSnippets_.clear();
        endResetModel();
    }
    // A sync that swaps one hit for another keeps the count and sends no countChanged.
    if (count() != before)
        emit countChanged();
}

bool SearchResultListModel::syncRows(const QList<FileHit>& hits)
{
    const QList<Key> wanted = keysOf(hits);
    const std::set<Key> wantedSet(wanted.cbegin(), wanted.cend());
    QList<Key> keys = keysOf(hits_);
    std::set<Key> kept;
    for (const Key& key : keys) {
        if (wantedSet.count(key))
            kept.insert(key);
    }
    if (kept.empty())
        return false;

    // The hits that went, a run of neighbours at a time, from the end so the rows above keep their numbers.
    for (int last = int(keys.size()) - 1; last >= 0;) {
        if (kept.count(keys.at(last))) {
            --last;
            continue;
        }
        // With keys A B C D and only A and D kept, B and C are removed together as rows 1 to 2.
        int first = last;
        while (first > 0 && !kept.count(keys.at(first - 1)))
            --first;
        beginRemoveRows({}, first, last);
        keys.remove(first, last - first + 1);
        hits_.remove(first, last - first + 1);
        endRemoveRows();
        last = first - 1;
    }

    // Then, row by row in the new order: a hit that stayed is moved up to its
    // place and told if it changed (Claude's score and reason); a run of new
    // hits is inserted there.
    for (int row = 0; row < wanted.size(); ++row) {
        const Key& key = wanted.at(row);
        if (kept.count(key)) {
            if (keys.at(row) != key) {
                // The rows above row already match the new order, so the kept key can only be
                // found below it.
                const int from = int(keys.indexOf(key, row + 1));
                beginMoveRows({}, from, from, {}, row);
                keys.move(from, row);
                hits_.move(from, row);
                endMoveRows();
            }
            if (hits_.at(row) != hits.at(row)) {
                hits_[row] = hits.at(row);
                // FileIDRole is left out because the matching key means the id is unchanged.
                emit dataChanged(index(row), index(row), {Qt::DisplayRole, HitRole, FileRole});
            }
            continue;
        }
        int last = row;
        // Neighbouring new hits go in as one run, and row then skips past them.
        while (last + 1 < wanted.size() && !kept.count(wanted.at(last + 1)))
            ++last;
        beginInsertRows({}, row, last);
        for (int at = row; at <= last; ++at) {
            keys.insert(at, wanted.at(at));
            hits_.insert(at, hits.at(at));
        }
        endInsertRows();
        row = last;
    }
    return true;
}
