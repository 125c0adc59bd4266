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
// group's keeper, or shown as one that only looks alike: the check could
// not tell (CopyCheck::Answer::CannotTell), or it is a copy by grey alone
// of a keeper that lacks colour, and another such copy is of other colours
// than it (a grey picture cannot be the copy of a red and of a blue one).
// A picture the check refuses stays out, and may make a group of its own
// with its own copies. A group holds at least one confirmed copy.
namespace CopyGroups {

struct Found {
    // Positions in ascending order, two or more.
    QList<int> members;
    // The position of the keeper, one of `members`.
    int keeper = 0;
    // The members that only look like the keeper, in ascending order; never
    // the keeper, never all the others.
    QList<int> onlyAlike;
};

using Pair = std::pair<int, int>;
// The sets of two or more of `among` joined by `links` (pairs of positions),
// each in ascending order, ordered by their first position.
QList<QList<int>> joined(const QList<int>& among, const std::vector<Pair>& links);

// What the copy check makes of each pair (positions), in the pairs' order;
// none when it was stopped. Each pair is asked once, and as many pairs at
// once as can be.
using Judge = std::function<std::optional<std::vector<CopyCheck::Answer>>(const std::vector<Pair>& pairs)>;

// The groups among the pictures, ordered by their first member; none when
// `token` was cancelled or the judge stopped. A picture without a layout
// (its print was stored without its detail) joins nothing. `keeperOf` picks
// the keeper among positions (its result is an index into the list it gets).
std::optional<QList<Found>> find(const std::vector<FeaturePrint::Print>& prints,
                                 const std::vector<CopyCheck::Layout>& layouts, float threshold,
                                 const std::function<qsizetype(const QList<int>&)>& keeperOf, const Judge& judge,
                                 const CancellationToken& token);
// The same, each pair checked by the copy check on the calling thread.
std::optional<QList<Found>> find(const std::vector<FeaturePrint::Print>& prints,
                                 const std::vector<CopyCheck::Prepared>& details, float threshold,
                                 const std::function<qsizetype(const QList<int>&)>& keeperOf,
                                 const CancellationToken& token);

} // namespace CopyGroups
