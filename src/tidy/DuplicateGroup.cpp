/*
 * Maps a group's kind to and from its text name, names a group by its set of member ids, lists its
 * non-keeper members and all names of a member's file, counts the bytes moving its copies would
 * free, hashes groups and orders them by that waste.
 */
#include "DuplicateGroup.h"

#include <QHashFunctions>
#include <QStringList>

#include <algorithm>

QString DuplicateGroup::kindName(Kind kind)
{
    // Any kind other than Identical is named "similar".
    return kind == Kind::Identical ? QStringLiteral("identical") : QStringLiteral("similar");
}

std::optional<DuplicateGroup::Kind> DuplicateGroup::kindFromName(const QString& name)
{
    if (name == QLatin1String("identical"))
        return Kind::Identical;
    if (name == QLatin1String("similar"))
        return Kind::Similar;
    // An unknown name gives none rather than a default kind.
    return std::nullopt;
}

QString DuplicateGroup::id() const
{
    QStringList ids;
    ids.reserve(files.size());
    for (const FileRecord& file : files)
        ids.append(QString::number(file.id));
    // As text, so "10" sorts before "9": the id is a name, not a number list.
    std::sort(ids.begin(), ids.end());
    return kindName(kind) + QLatin1Char(':') + ids.join(QLatin1Char(','));
}

QList<FileRecord> DuplicateGroup::duplicates() const
{
    QList<FileRecord> result;
    for (const FileRecord& file : files) {
        // Members are told apart by id, so a member equal to the keeper in every field but id
        // still counts.
        if (file.id != keeper.id)
            result.append(file);
    }
    return result;
}

QList<FileRecord> DuplicateGroup::namesOf(const FileRecord& member) const
{
    // The member always comes first, even when it has no other names.
    QList<FileRecord> all{member};
    const auto found = names.constFind(member.id);
    if (found != names.constEnd())
        all += found->others;
    return all;
}

int64_t DuplicateGroup::freedBytes(const FileRecord& member) const
{
    const auto found = names.constFind(member.id);
    // A file that keeps a name outside the library frees nothing. For example, one with elsewhere
    // = 1 gives 0 whatever its size.
    return found != names.constEnd() && found->elsewhere > 0 ? 0 : member.size;
}

int64_t DuplicateGroup::wastedBytes() const
{
    int64_t total = 0;
    for (const FileRecord& file : files) {
        // Members that only look like the keeper are left out, as is the keeper itself.
        if (file.id != keeper.id && !onlyAlike.contains(file.id))
            total += freedBytes(file);
    }
    return total;
}

size_t qHash(const DuplicateGroup& group, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, int(group.kind));
    for (const FileRecord& file : group.files)
        seed = combine(seed, qHash(file));
    seed = combine(seed, qHash(group.keeper));
    // onlyAlike is combined with a commutative hash, so its iteration order does not change the
    // hash. files are combined in order, so reordering them does.
    seed = combine(seed, qHashRangeCommutative(group.onlyAlike.begin(), group.onlyAlike.end()));
    for (auto it = group.names.constBegin(); it != group.names.constEnd(); ++it) {
        seed = combine(seed, qHash(it.key()));
        for (const FileRecord& name : it->others)
            seed = combine(seed, qHash(name));
        seed = combine(seed, qHash(it->elsewhere));
    }
    return seed;
}

void sortByWaste(QList<DuplicateGroup>& groups)
{
    // Stable sort, so groups of equal waste keep their earlier order.
    std::stable_sort(groups.begin(), groups.end(), [](const DuplicateGroup& a, const DuplicateGroup& b) {
        return a.wastedBytes() > b.wastedBytes();
    });
}
