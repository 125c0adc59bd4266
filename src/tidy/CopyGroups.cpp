#include "CopyGroups.h"

#include "DuplicateScanner.h"

#include <QHash>

#include <algorithm>
#include <numeric>
#include <utility>

namespace {
// The pictures of one layout that each picture is checked against first,
// the likeliest first: copies of a picture are among its likeliest, and a
// burst's frames join through each other, so a thousand receipts of one shop
// cost a few thousand checks, not half a million.
constexpr size_t kChecked = 8;
// The most copies by grey alone of one keeper checked against each other;
// beyond, none of them is confirmed (a keeper without colour that dozens of
// coloured pictures pass against is no keeper to trust).
constexpr qsizetype kCrossChecked = 16;

using Pair = CopyGroups::Pair;
using Answer = CopyCheck::Answer;

// The judge's verdicts, each pair asked once.
class Verdicts {
public:
    explicit Verdicts(const CopyGroups::Judge& judge) : judge_(judge) {}

    // Asks the judge of the pairs not yet known; false when it stopped.
    bool learn(const std::vector<Pair>& pairs)
    {
        std::vector<Pair> asked;
        for (const Pair& pair : pairs) {
            if (!known_.contains(keyOf(pair)))
                asked.push_back(keyOf(pair));
        }
        std::sort(asked.begin(), asked.end());
        asked.erase(std::unique(asked.begin(), asked.end()), asked.end());
        if (asked.empty())
            return true;
        const std::optional<std::vector<Answer>> said = judge_(asked);
        if (!said || said->size() != asked.size())
            return false;
        for (size_t k = 0; k < asked.size(); ++k)
            known_.insert(asked[k], (*said)[k]);
        return true;
    }
    // A pair learnt before.
    Answer answer(const Pair& pair) const { return known_.value(keyOf(pair), Answer::Different); }
    bool copies(const Pair& pair) const { return CopyCheck::confirms(answer(pair)); }

private:
    static Pair keyOf(const Pair& pair) { return {std::min(pair.first, pair.second), std::max(pair.first, pair.second)}; }

    const CopyGroups::Judge& judge_;
    QHash<Pair, Answer> known_;
};

// The members of `group` confirmed only by grey (CopyCheck::Answer::
// CopyByGrey) that cannot be trusted to be copies of its keeper, in
// ascending order; none when the judge stopped. A keeper that lacks colour
// cannot be the copy of two pictures of other colours from each other, so
// neither is ticked; nor a grey member as much a copy by grey of a picture
// the keeper refuses for its colour (the grey copy of a blue bottle beside
// a red one).
std::optional<QList<int>> untrusted(const CopyGroups::Found& group, const std::vector<std::vector<int>>& neighbours,
                                    Verdicts& verdicts)
{
    QList<int> byGrey;
    for (int k : group.members) {
        if (k != group.keeper && verdicts.answer({group.keeper, k}) == Answer::CopyByGrey)
            byGrey.append(k);
    }
    if (byGrey.size() > kCrossChecked)
        return byGrey;
    std::vector<Pair> asked;
    for (qsizetype i = 0; i < byGrey.size(); ++i)
        for (qsizetype j = i + 1; j < byGrey.size(); ++j)
            asked.push_back({byGrey[i], byGrey[j]});
    const size_t among = asked.size();
    for (int k : std::as_const(byGrey)) {
        for (int other : neighbours[size_t(k)]) {
            if (!group.members.contains(other))
                asked.insert(asked.end(), {Pair{k, other}, Pair{group.keeper, other}});
        }
    }
    if (!verdicts.learn(asked))
        return std::nullopt;
    QList<int> unsafe;
    for (size_t n = 0; n < among; ++n) {
        if (verdicts.answer(asked[n]) == Answer::OtherColour)
            unsafe << asked[n].first << asked[n].second;
    }
    for (size_t n = among; n < asked.size(); n += 2) {
        if (verdicts.answer(asked[n]) == Answer::CopyByGrey && verdicts.answer(asked[n + 1]) == Answer::OtherColour)
            unsafe << asked[n].first;
    }
    std::sort(unsafe.begin(), unsafe.end());
    unsafe.erase(std::unique(unsafe.begin(), unsafe.end()), unsafe.end());
    return unsafe;
}

} // namespace

namespace CopyGroups {

QList<QList<int>> joined(const QList<int>& among, const std::vector<Pair>& edges)
{
    QHash<int, int> root;
    for (int k : among)
        root.insert(k, k);
    auto find = [&](int k) {
        while (root.value(k) != k) {
            const int up = root.value(root.value(k));
            root[k] = up;
            k = up;
        }
        return k;
    };
    for (const auto& [a, b] : edges) {
        if (!root.contains(a) || !root.contains(b))
            continue;
        const int ra = find(a), rb = find(b);
        if (ra != rb)
            root[std::max(ra, rb)] = std::min(ra, rb);
    }
    QHash<int, QList<int>> sets;
    for (int k : among)
        sets[find(k)].append(k);
    QList<QList<int>> result;
    for (QList<int>& set : sets) {
        if (set.size() < 2)
            continue;
        std::sort(set.begin(), set.end());
        result.append(std::move(set));
    }
    std::sort(result.begin(), result.end(),
              [](const QList<int>& a, const QList<int>& b) { return a.first() < b.first(); });
    return result;
}

std::optional<QList<Found>> find(const std::vector<FeaturePrint::Print>& prints,
                                 const std::vector<CopyCheck::Layout>& layouts, float threshold,
                                 const std::function<qsizetype(const QList<int>&)>& keeperOf, const Judge& judge,
                                 const CancellationToken& token)
{
    const int count = int(prints.size());
    std::vector<std::vector<int>> neighbours(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        if (token.isCancelled())
            return std::nullopt;
        if (layouts[size_t(i)].isEmpty())
            continue;
        for (int j = i + 1; j < count; ++j) {
            if (layouts[size_t(j)].isEmpty())
                continue;
            if (DuplicateScanner::distance(prints[size_t(i)], prints[size_t(j)]) < threshold) {
                neighbours[size_t(i)].push_back(j);
                neighbours[size_t(j)].push_back(i);
            }
        }
    }

    std::vector<Pair> worthChecking;
    for (int i = 0; i < count; ++i) {
        std::vector<int>& near = neighbours[size_t(i)];
        if (near.empty())
            continue;
        if (token.isCancelled())
            return std::nullopt;
        if (near.size() > kChecked) {
            std::vector<std::pair<float, int>> ranked;
            ranked.reserve(near.size());
            for (int j : near)
                ranked.push_back({-layouts[size_t(i)].likeness(layouts[size_t(j)]), j});
            std::partial_sort(ranked.begin(), ranked.begin() + qsizetype(kChecked), ranked.end());
            near.clear();
            for (size_t k = 0; k < kChecked; ++k)
                near.push_back(ranked[k].second);
        }
        for (int j : near)
            worthChecking.push_back({std::min(i, j), std::max(i, j)});
    }
    std::sort(worthChecking.begin(), worthChecking.end());
    worthChecking.erase(std::unique(worthChecking.begin(), worthChecking.end()), worthChecking.end());

    Verdicts verdicts(judge);
    if (token.isCancelled() || !verdicts.learn(worthChecking))
        return std::nullopt;
    std::vector<Pair> copies;
    for (const Pair& pair : worthChecking) {
        if (verdicts.copies(pair))
            copies.push_back(pair);
    }

    QList<int> all;
    for (const Pair& pair : copies)
        all << pair.first << pair.second;
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    QList<QList<int>> pending = joined(all, copies);
    QList<Found> found;
    // Pictures the check could not tell from a keeper, with that keeper.
    std::vector<Pair> untold;
    while (!pending.isEmpty()) {
        if (token.isCancelled())
            return std::nullopt;
        const QList<int> set = pending.takeLast();
        const int keeper = set[keeperOf(set)];
        std::vector<Pair> withKeeper;
        for (int k : set) {
            if (k != keeper)
                withKeeper.push_back({keeper, k});
        }
        if (!verdicts.learn(withKeeper))
            return std::nullopt;
        Found group{{}, keeper, {}};
        QList<int> rest;
        for (int k : set) {
            if (k == keeper || verdicts.copies({keeper, k}))
                group.members.append(k);
            else
                rest.append(k);
            if (k != keeper && verdicts.answer({keeper, k}) == Answer::CannotTell)
                untold.push_back({k, keeper});
        }
        const std::optional<QList<int>> unsafe = untrusted(group, neighbours, verdicts);
        if (!unsafe)
            return std::nullopt;
        if (!unsafe->isEmpty() && unsafe->size() >= group.members.size() - 1) {
            // A keeper that vouches for no copy it can be trusted on: what
            // it linked may still be copies of each other without it.
            QList<int> others = set;
            others.removeOne(keeper);
            pending += joined(others, copies);
            continue;
        }
        group.onlyAlike = *unsafe;
        if (group.members.size() >= 2)
            found.append(std::move(group));
        // What is no copy of this keeper may still be copies of each other.
        if (rest.size() >= 2)
            pending += joined(rest, copies);
    }
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return a.members.first() < b.members.first(); });

    // A picture the check could not tell from a member is shown beside the
    // group, unticked, when it cannot tell it from the keeper either.
    QHash<int, qsizetype> groupOf;
    for (qsizetype g = 0; g < found.size(); ++g)
        for (int k : std::as_const(found[g].members))
            groupOf.insert(k, g);
    std::vector<std::pair<int, qsizetype>> beside;
    std::vector<Pair> withKeepers;
    for (const auto& [picture, keeper] : untold) {
        const auto in = groupOf.constFind(keeper);
        if (in != groupOf.constEnd() && found[*in].keeper == keeper)
            beside.push_back({picture, *in});
    }
    for (const Pair& pair : worthChecking) {
        if (verdicts.answer(pair) != Answer::CannotTell)
            continue;
        for (const auto& [member, other] : {pair, Pair{pair.second, pair.first}}) {
            const auto in = groupOf.constFind(member);
            if (in == groupOf.constEnd() || groupOf.contains(other))
                continue;
            beside.push_back({other, *in});
            withKeepers.push_back({found[*in].keeper, other});
        }
    }
    if (token.isCancelled() || !verdicts.learn(withKeepers))
        return std::nullopt;
    std::sort(beside.begin(), beside.end());
    for (const auto& [picture, g] : beside) {
        if (groupOf.contains(picture))
            continue;
        const Answer withKeeper = verdicts.answer({found[g].keeper, picture});
        if (withKeeper != Answer::CannotTell)
            continue;
        groupOf.insert(picture, g);
        Found& group = found[g];
        group.members.insert(std::lower_bound(group.members.begin(), group.members.end(), picture), picture);
        group.onlyAlike.insert(std::lower_bound(group.onlyAlike.begin(), group.onlyAlike.end(), picture), picture);
    }

    // A group with no copy left to tick is no group of copies.
    found.removeIf([](const Found& group) { return group.onlyAlike.size() >= group.members.size() - 1; });
    return found;
}

std::optional<QList<Found>> find(const std::vector<FeaturePrint::Print>& prints,
                                 const std::vector<CopyCheck::Prepared>& details, float threshold,
                                 const std::function<qsizetype(const QList<int>&)>& keeperOf,
                                 const CancellationToken& token)
{
    std::vector<CopyCheck::Layout> layouts;
    layouts.reserve(details.size());
    for (const CopyCheck::Prepared& detail : details)
        layouts.push_back(detail.layout());
    const Judge judge = [&](const std::vector<Pair>& pairs) -> std::optional<std::vector<Answer>> {
        std::vector<Answer> said;
        said.reserve(pairs.size());
        for (const auto& [a, b] : pairs) {
            if (token.isCancelled())
                return std::nullopt;
            said.push_back(CopyCheck::answer(details[size_t(a)], details[size_t(b)]));
        }
        return said;
    };
    return find(prints, layouts, threshold, keeperOf, judge, token);
}

} // namespace CopyGroups
