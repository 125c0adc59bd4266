#include "CopyVerdicts.h"

#include "TidyLog.h"

#include "index/IndexStore.h"
#include "platform/OrderedWork.h"

#include <algorithm>

namespace {
// Verdicts are stored as they come, this many at a time, so that a cancel
// keeps what was checked and waits for one short write at most.
constexpr qsizetype kKeptAtOnce = 256;

using Pair = CopyGroups::Pair;
using Answer = CopyCheck::Answer;

// A kept answer as the check numbers them; none for a number it never gives.
std::optional<Answer> answerOf(int kept)
{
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
    QHash<int64_t, int> positions;
    QList<int64_t> ids;
    ids.reserve(qsizetype(pictures_.size()));
    for (size_t i = 0; i < pictures_.size(); ++i) {
        positions.insert(pictures_[i].id, int(i));
        ids.append(pictures_[i].id);
    }
    QList<CopyVerdict> kept;
    try {
        kept = store_.duplicateFacts().copyVerdicts(ids);
    } catch (const std::exception& error) {
        qCInfo(tidyLog) << "The kept copy verdicts couldn't be read:" << error.what();
    }
    for (const CopyVerdict& verdict : std::as_const(kept)) {
        const int first = positions.value(verdict.first, -1), second = positions.value(verdict.second, -1);
        // A verdict on prints that have changed since says nothing.
        if (first < 0 || second < 0 || pictures_[size_t(first)].digest != verdict.firstPrint ||
            pictures_[size_t(second)].digest != verdict.secondPrint)
            continue;
        if (const std::optional<Answer> answer = answerOf(verdict.answer))
            known_.insert({std::min(first, second), std::max(first, second)}, *answer);
    }
}

CopyVerdicts::~CopyVerdicts() = default;

std::optional<std::vector<Answer>> CopyVerdicts::judge(const std::vector<Pair>& pairs)
{
    std::vector<Answer> said(pairs.size());
    std::vector<size_t> unknown;
    for (size_t k = 0; k < pairs.size(); ++k) {
        const Pair key{std::min(pairs[k].first, pairs[k].second), std::max(pairs[k].first, pairs[k].second)};
        const auto known = known_.constFind(key);
        if (known != known_.constEnd())
            said[k] = *known;
        else
            unknown.push_back(k);
    }
    if (unknown.empty())
        return said;
    std::vector<Pair> checked;
    checked.reserve(unknown.size());
    for (size_t k : unknown)
        checked.push_back(pairs[k]);
    if (!prepare(checked))
        return std::nullopt;

    const CancellationToken& token = options_.token;
    // A cancel does not wait for the checks in flight: the threads that make
    // them hold the pictures they compare, and drop what they find.
    using Both =
        std::pair<std::shared_ptr<const CopyCheck::Prepared>, std::shared_ptr<const CopyCheck::Prepared>>;
    std::vector<Both> compared;
    compared.reserve(checked.size());
    for (const auto& [a, b] : checked)
        compared.push_back({prepared_[size_t(a)], prepared_[size_t(b)]});
    bool stopped = false;
    OrderedWork::forEachUntil<std::optional<Answer>>(
        checked.size(), options_.threads, token,
        [compared = std::move(compared), check = options_.copyCheck,
         token](size_t k) -> std::optional<Answer> {
            if (token.isCancelled())
                return std::nullopt;
            const CopyCheck::Prepared& a = *compared[k].first;
            const CopyCheck::Prepared& b = *compared[k].second;
            return check ? check(a, b) : CopyCheck::answer(a, b);
        },
        [&](size_t k, std::optional<Answer> copy) {
            if (!copy) {
                stopped = true;
                return false;
            }
            const auto [a, b] = checked[k];
            said[unknown[k]] = *copy;
            known_.insert({std::min(a, b), std::max(a, b)}, *copy);
            const Picture& one = pictures_[size_t(a)];
            const Picture& other = pictures_[size_t(b)];
            const int answer = int(*copy);
            unkept_.append(one.id < other.id ? CopyVerdict{one.id, other.id, one.digest, other.digest, answer}
                                             : CopyVerdict{other.id, one.id, other.digest, one.digest, answer});
            if (unkept_.size() >= kKeptAtOnce)
                keep();
            return true;
        });
    keep();
    if (stopped || token.isCancelled())
        return std::nullopt;
    return said;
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
    std::sort(needed.begin(), needed.end());
    needed.erase(std::unique(needed.begin(), needed.end()), needed.end());
    const CancellationToken& token = options_.token;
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
            prepared_[size_t(needed[k])] = std::move(prepared);
            return true;
        });
    return !stopped && !token.isCancelled();
}

void CopyVerdicts::keep()
{
    if (unkept_.isEmpty())
        return;
    try {
        store_.duplicateFacts().storeCopyVerdicts(unkept_);
    } catch (const std::exception& error) {
        qCInfo(tidyLog) << "Copy verdicts couldn't be stored:" << error.what();
    }
    unkept_.clear();
}
