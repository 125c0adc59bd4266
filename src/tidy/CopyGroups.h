#pragma once

#include "CopyCheck.h"

#include "platform/Cancellation.h"
#include "platform/FeaturePrint.h"

#include <QList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

// Groups of copies among pictures: pictures whose prints lie closer than
// the threshold are worth checking, and only what the copy check confirms
// goes into a group. Every member of a group is a confirmed copy of the
// group's keeper; a picture that only looks like it stays out, and may make
// a group of its own with its own copies.
namespace CopyGroups {

struct Found {
    // Positions in ascending order, two or more.
    QList<int> members;
    // The position of the keeper, one of `members`.
    int keeper = 0;
};

using Pair = std::pair<int, int>;
// The sets of two or more of `among` joined by `links` (pairs of positions),
// each in ascending order, ordered by their first position.
QList<QList<int>> joined(const QList<int>& among, const std::vector<Pair>& links);

// The groups among the pictures, ordered by their first member; none when
// `token` was cancelled. `keeperOf` picks the keeper among positions (its
// result is an index into the list it gets).
std::optional<QList<Found>> find(const std::vector<FeaturePrint::Print>& prints,
                                 const std::vector<CopyCheck::Prepared>& details, float threshold,
                                 const std::function<qsizetype(const QList<int>&)>& keeperOf,
                                 const CancellationToken& token);

} // namespace CopyGroups
