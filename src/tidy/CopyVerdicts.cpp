/*
 * Judges pairs of pictures as copies or not. It reuses verdicts stored in the index while both
 * pictures' stored prints are unchanged, and otherwise runs the copy check on worker threads. The
 * constructor loads kept verdicts into known_, keyed by the pair of positions with the smaller
 * first. judge answers what it can from known_, decodes only the pictures the remaining pairs need
 * (prepare), checks them in parallel, and passes pairs the check confirms as copies to lookCloser
 * for a finer second look. Every new verdict goes through record into known_ and unkept_, which
 * keep writes to the store in batches.
 */
#include "CopyVerdicts.h"

#include "FineMarks.h"
#include "TidyLog.h"

#include "index/IndexStore.h"
#include "platform/OrderedWork.h"

#include <algorithm>
#include <unordered_map>

namespace {
// Verdicts are stored as they come, this many at a time, so that a cancel
// keeps what was checked and waits for one short write at most.
constexpr qsizetype kKeptAtOnce = 256;
// Pictures read again at the finer detail are held this many at a time: a
// quarter of a megabyte each, and the pairs of one group share them.
constexpr size_t kFineAtOnce = 48;

using Pair = CopyGroups::Pair;
using Answer = CopyCheck::Answer;

// A kept answer as the check numbers them; none for a number it never gives.
std::optional<Answer> answerOf(int kept)
{
    // Any stored number that is not one of the five cases below falls out of the switch to the
    // none that follows.
    switch (Answer(kept)) {
    case Answer::Different:
    case Answer::Copy:
    case Answer::CannotTell:
    case Answer::CopyByGrey:
    case Answer::OtherColour:
        return Answer(kept);
    }
    return std::nullopt;
}
} // namespace

CopyVerdicts::CopyVerdicts(IndexStore& store, std::vector<Picture> pictures,
                           const DuplicateScanner::Options& options)
    : store_(store), pictures_(std::move(pictures)), options_(options), prepared_(pictures_.size())
{
    // positions maps a picture's id to its index in pictures_, so stored verdicts, which name ids,
    // can be turned into the positions that pairs use.
    QHash<int64_t, int> positions;
    QList<int64_t> ids;
    ids.reserve(qsizetype(pictures_.size()));
    for (size_t i = 0; i < pictures_.size(); ++i) {
        positions.insert(pictures_[i].id, int(i));
        ids.append(pictures_[i].id);
    }
    QList<CopyVerdict> kept;
    // A failed read leaves kept empty, so every pair is checked anew.
    try {
        kept = store_.duplicateFacts().copyVerdicts(ids);
    } catch (const std::exception& error) {
        qCInfo(tidyLog) << "The kept copy verdicts couldn't be read:" << error.what();
    }
    for (const CopyVerdict& verdict : std::as_const(kept)) {
        // An id not among these pictures gives -1, and its verdict is skipped.
        const int first = positions.value(verdict.first, -1), second = positions.value(verdict.second, -1);
        // A verdict on prints that have changed since says nothing.
        if (first < 0 || second < 0 || pictures_[size_t(first)].digest != verdict.firstPrint ||
            pictures_[size_t(second)].digest != verdict.secondPrint)
            continue;
        // The key is ordered, so a verdict on (7, 3) is found when asked for (3, 7).
        if (const std::optional<Answer> answer = answerOf(verdict.answer))
            known_.insert({std::min(first, second), std::max(first, second)}, *answer);
    }
}

CopyVerdicts::~CopyVerdicts() = default;

std::optional<std::vector<Answer>> CopyVerdicts::judge(const std::vector<Pair>& pairs)
{
    // Each entry starts as a default answer and is overwritten either from known_ or by a check.
    // On a cancel the vector is not returned.
    std::vector<Answer> said(pairs.size());
    std::vector<size_t> unknown;
    for (size_t k = 0; k < pairs.size(); ++k) {
        // For example, the pair (5, 2) is looked up as (2, 5), the form record and the constructor
        // insert.
        const Pair key{std::min(pairs[k].first, pairs[k].second), std::max(pairs[k].first, pairs[k].second)};
        const auto known = known_.constFind(key);
        if (known != known_.constEnd())
            said[k] = *known;
        else
            unknown.push_back(k);
    }
    // With nothing to check, nothing is prepared and nothing new is stored.
    if (unknown.empty())
        return said;
    std::vector<Pair> checked;
    checked.reserve(unknown.size());
    for (size_t k : unknown)
        checked.push_back(pairs[k]);
    // prepare fails only when the token is cancelled.
    if (!prepare(checked))
        return std::nullopt;

    const CancellationToken& token = options_.token;
    // A cancel does not wait for the checks in flight: the threads that make
    // them hold the pictures they compare, and drop what they find.
    using Both =
        std::pair<std::shared_ptr<const CopyCheck::Prepared>, std::shared_ptr<const CopyCheck::Prepared>>;
    // Holding shared pointers in the worker lambda keeps each decoded picture alive for the checks
    // still running after a cancel.
    std::vector<Both> compared;
    compared.reserve(checked.size());
    for (const auto& [a, b] : checked)
        compared.push_back({prepared_[size_t(a)], prepared_[size_t(b)]});
    bool stopped = false;
    struct Made {
        Answer answer;
        std::optional<CopyCheck::Likeness> likeness;
    };
    // The pairs every other step calls copies wait for a closer look; the
    // rest are kept as they come.
    std::vector<Confirmed> confirmed;
    // The first callback runs on worker threads. The second gets each result with its index k and
    // stops the run by returning false.
    OrderedWork::forEachUntil<std::optional<Made>>(
        checked.size(), options_.threads, token,
        [compared = std::move(compared), check = options_.copyCheck, token](size_t k) -> std::optional<Made> {
            if (token.isCancelled())
                return std::nullopt;
            const CopyCheck::Prepared& a = *compared[k].first;
            const CopyCheck::Prepared& b = *compared[k].second;
            // A check given in the options replaces the built-in comparison. It yields no
            // likeness, so its pairs are never looked at more closely.
            if (check)
                return Made{check(a, b), std::nullopt};
            CopyCheck::Likeness likeness = CopyCheck::compare(a, b);
            return Made{CopyCheck::answer(likeness), std::move(likeness)};
        },
        [&](size_t k, std::optional<Made> made) {
            // A missing result comes only from a cancel seen by a worker.
            if (!made) {
                stopped = true;
                return false;
            }
            said[unknown[k]] = made->answer;
            // A confirmed pair is not recorded yet; its entry in said holds the first answer until
            // lookCloser overwrites it.
            if (made->likeness && CopyCheck::confirms(made->answer))
                confirmed.push_back({unknown[k], checked[k], std::move(*made->likeness)});
            else
                record(checked[k], made->answer);
            return true;
        });
    if (!stopped && !token.isCancelled() && !confirmed.empty())
        stopped = !lookCloser(confirmed, said);
    // Runs on a cancel too, so verdicts made before it are stored.
    keep();
    if (stopped || token.isCancelled())
        return std::nullopt;
    return said;
}

void CopyVerdicts::record(Pair pair, Answer answer)
{
    const auto [a, b] = pair;
    known_.insert({std::min(a, b), std::max(a, b)}, answer);
    const Picture& one = pictures_[size_t(a)];
    const Picture& other = pictures_[size_t(b)];
    // The lower id goes first, so the store sees a pair in one orientation. The digests travel
    // with the verdict, so the constructor can later drop it once either print changes.
    unkept_.append(one.id < other.id ? CopyVerdict{one.id, other.id, one.digest, other.digest, int(answer)}
                                     : CopyVerdict{other.id, one.id, other.digest, one.digest, int(answer)});
    // Writing every 256 verdicts bounds how much a cancel or crash loses and how long one write
    // takes.
    if (unkept_.size() >= kKeptAtOnce)
        keep();
}

bool CopyVerdicts::lookCloser(const std::vector<Confirmed>& confirmed, std::vector<Answer>& said)
{
    const CancellationToken& token = options_.token;
    using Fine = std::shared_ptr<const FineMarks::Grey>;
    // Read again as the pairs need them, a few dozen pictures at a time.
    std::unordered_map<int, Fine> held;
    // Each round takes a run [start, end) of confirmed pairs whose pictures, together with those
    // already held, fit in kFineAtOnce. The first pair of a run is always taken, so a round always
    // makes progress.
    for (size_t start = 0; start < confirmed.size();) {
        std::vector<int> needed;
        auto needs = [&](int position) {
            return !held.count(position) && std::find(needed.begin(), needed.end(), position) == needed.end();
        };
        size_t end = start;
        for (; end < confirmed.size(); ++end) {
            const auto [a, b] = confirmed[end].pair;
            // more counts the pictures this pair would add. The a != b term keeps a pair of one
            // picture from counting it twice. For example, with 46 held, 1 needed and both
            // pictures new, the total is 49, which exceeds 48, so the run ends before this pair.
            const size_t more = size_t(needs(a)) + size_t(needs(b) && a != b);
            if (end > start && held.size() + needed.size() + more > kFineAtOnce)
                break;
            for (int position : {a, b})
                if (needs(position))
                    needed.push_back(position);
        }
        std::vector<QString> paths;
        paths.reserve(needed.size());
        for (int position : needed)
            paths.push_back(pictures_[size_t(position)].path);
        bool stopped = false;
        OrderedWork::forEachUntil<Fine>(
            needed.size(), options_.threads, token,
            [paths = std::move(paths), token](size_t k) -> Fine {
                if (token.isCancelled())
                    return nullptr;
                // A picture that cannot be read again (gone, changed into
                // something else) is held empty: its pairs cannot tell.
                std::optional<FineMarks::Grey> grey = FineMarks::ofFile(paths[k], token);
                // A failed read with no cancel becomes an empty Grey rather than a null. Null is
                // kept as the sign of a cancel.
                if (!grey && token.isCancelled())
                    return nullptr;
                return std::make_shared<const FineMarks::Grey>(grey ? std::move(*grey) : FineMarks::Grey{});
            },
            [&](size_t k, Fine grey) {
                if (!grey) {
                    stopped = true;
                    return false;
                }
                held[needed[k]] = std::move(grey);
                return true;
            });
        if (stopped || token.isCancelled())
            return false;
        struct Looked {
            std::shared_ptr<const CopyCheck::Prepared> a, b;
            Fine fineA, fineB;
            CopyCheck::Likeness likeness;
        };
        std::vector<Looked> looked;
        looked.reserve(end - start);
        for (size_t k = start; k < end; ++k) {
            const auto [a, b] = confirmed[k].pair;
            // Both positions are in held here, since every picture of the run was either held
            // already or read just above.
            looked.push_back({prepared_[size_t(a)], prepared_[size_t(b)], held[a], held[b], confirmed[k].likeness});
        }
        const size_t count = looked.size();
        OrderedWork::forEachUntil<std::optional<Answer>>(
            count, options_.threads, token,
            [looked = std::move(looked), token](size_t k) -> std::optional<Answer> {
                if (token.isCancelled())
                    return std::nullopt;
                const Looked& pair = looked[k];
                // weigh adjusts a copy, leaving the likeness in confirmed unchanged.
                CopyCheck::Likeness likeness = pair.likeness;
                FineMarks::weigh(likeness, *pair.a, *pair.b, *pair.fineA, *pair.fineB);
                return CopyCheck::answer(likeness);
            },
            [&](size_t k, std::optional<Answer> answer) {
                if (!answer) {
                    stopped = true;
                    return false;
                }
                // at is the pair's index in said, set by judge from unknown.
                said[confirmed[start + k].at] = *answer;
                record(confirmed[start + k].pair, *answer);
                return true;
            });
        if (stopped || token.isCancelled())
            return false;
        start = end;
        // What the next pairs do not need goes.
        std::unordered_map<int, Fine> next;
        // Only held pictures that later pairs use are carried over. The scan ends early once every
        // held picture has been kept.
        for (size_t k = start; k < confirmed.size() && next.size() < held.size(); ++k)
            for (int position : {confirmed[k].pair.first, confirmed[k].pair.second})
                if (const auto it = held.find(position); it != held.end())
                    next.insert(*it);
        held = std::move(next);
    }
    return true;
}

bool CopyVerdicts::prepare(const std::vector<Pair>& pairs)
{
    std::vector<int> needed;
    for (const auto& [a, b] : pairs) {
        for (int position : {a, b}) {
            if (!prepared_[size_t(position)])
                needed.push_back(position);
        }
    }
    // A picture in several pairs is decoded once.
    std::sort(needed.begin(), needed.end());
    needed.erase(std::unique(needed.begin(), needed.end()), needed.end());
    const CancellationToken& token = options_.token;
    // The stored prints are copied out so the worker threads never touch pictures_.
    std::vector<QByteArray> stored;
    stored.reserve(needed.size());
    for (int position : needed)
        stored.push_back(pictures_[size_t(position)].stored);
    bool stopped = false;
    OrderedWork::forEachUntil<std::unique_ptr<CopyCheck::Prepared>>(
        needed.size(), options_.threads, token,
        [stored = std::move(stored), token](size_t k) -> std::unique_ptr<CopyCheck::Prepared> {
            if (token.isCancelled())
                return nullptr;
            return std::make_unique<CopyCheck::Prepared>(DuplicateScanner::decodeDescribed(stored[k]).detail);
        },
        [&](size_t k, std::unique_ptr<CopyCheck::Prepared> prepared) {
            if (!prepared) {
                stopped = true;
                return false;
            }
            // The unique pointer becomes a shared pointer to const, which judge hands to its
            // workers.
            prepared_[size_t(needed[k])] = std::move(prepared);
            return true;
        });
    return !stopped && !token.isCancelled();
}

void CopyVerdicts::keep()
{
    if (unkept_.isEmpty())
        return;
    // A failed write is logged, and unkept_ is cleared all the same. Those verdicts are not
    // written again, but they stay in known_ for the rest of this object's life.
    try {
        store_.duplicateFacts().storeCopyVerdicts(unkept_);
    } catch (const std::exception& error) {
        qCInfo(tidyLog) << "Copy verdicts couldn't be stored:" << error.what();
    }
    unkept_.clear();
}
