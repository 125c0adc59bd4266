/*
 * Holds the Search screen's state on the main thread and drives each request through two
 * pipelines. The first is a local index search that starts after a short typing delay. The second
 * is an optional Claude pipeline that plans a query, gathers candidates and reranks them, each
 * step started from the previous step's completion handler on the same ai_ task. Changing the text
 * cancels Claude's work and restarts the local search, and the auto timer submits longer requests
 * to Claude once typing pauses. The results and ranked hits live in their list models, and the
 * other-results list is rebuilt from both whenever either changes.
 */
#include "SearchModel.h"

#include "LocalQueryParser.h"
#include "SearchEngine.h"
#include "SearchPlan.h"
#include "SearchPlanner.h"

#include "claude/ClaudeClient.h"
#include "claude/ClaudeError.h"
#include "platform/SetIfChanged.h"
#include "platform/UserError.h"
#include "platform/BackgroundTask.h"
#include "settings/AppSettings.h"
#include "views/FileItem.h"

#include <QLocale>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
// The chips as the chip row's list takes them.
QVariantList chipItems(const QList<FilterChip>& chips)
{
    QVariantList items;
    items.reserve(chips.size());
    for (const FilterChip& chip : chips)
        items.append(chip.toVariant());
    return items;
}
// A hit that waits for its snippet, by its file and the words it was found by.
QString waitingKey(const FileHit& hit)
{
    // The match text is part of the key, so the same file found by other words in a later search
    // waits separately. snippetSource must be set: every caller checks it before calling.
    return QString::number(hit.file.id) + QLatin1Char('/') + hit.snippetSource->match;
}
} // namespace

// The list models are children of this object, so Qt deletes them with it. Snippet requests are
// queued, so cutSnippetsFrom runs only after the list's own signal emission has returned.
SearchModel::SearchModel(SearchEngine& engine, ClaudeClient& claude, AppSettings& settings, QObject* parent)
    : QObject(parent), engine_(engine), claude_(claude), settings_(settings),
      chipList_(new ChipListModel(this)), results_(new SearchResultListModel(this)),
      ranked_(new SearchResultListModel(this)), otherResults_(new SearchResultListModel(this))
{
    localTimer_.setSingleShot(true);
    autoTimer_.setSingleShot(true);
    // pendingLocal_ is the query runLocal stored when it started this timer.
    connect(&localTimer_, &QTimer::timeout, this, [this] { startLocalTask(pendingLocal_); });
    connect(&autoTimer_, &QTimer::timeout, this, &SearchModel::submit);
    connect(this, &SearchModel::queryChanged, chipList_, [this] { chipList_->sync(chipItems(chips())); });
    for (const SearchResultListModel* list : {results_, ranked_, otherResults_})
        connect(
            list, &SearchResultListModel::snippetWanted, this,
            [this, list](qint64 fileID) { cutSnippetsFrom(list, fileID); }, Qt::QueuedConnection);
}

// Every task is cancelled before any is awaited, so the three workers wind down together and stop
// reading the engine and client before this object goes.
SearchModel::~SearchModel()
{
    local_.cancel();
    ai_.cancel();
    snippets_.cancel();
    local_.wait();
    ai_.wait();
    snippets_.wait();
}

// Only single spaces split, and empty pieces are dropped: "a  b" counts 2, and "a\tb c" also
// counts 2 because the tab does not split.
qsizetype SearchModel::wordCount(const QString& trimmed)
{
    return trimmed.split(QLatin1Char(' '), Qt::SkipEmptyParts).size();
}

QString SearchModel::phaseName() const
{
    switch (phase_) {
    case Phase::Idle: return QStringLiteral("idle");
    case Phase::Searching: return QStringLiteral("searching");
    case Phase::Understanding: return QStringLiteral("understanding");
    case Phase::Ranking: return QStringLiteral("ranking");
    case Phase::Done: return QStringLiteral("done");
    case Phase::Failed: return QStringLiteral("failed");
    }
    return {};
}

bool SearchModel::busy() const
{
    return phase_ == Phase::Searching || phase_ == Phase::Understanding || phase_ == Phase::Ranking;
}

// Keeps the order of the results and drops any file that is also ranked; for example, results A B
// C with ranked C A give B.
QList<FileHit> SearchModel::otherResults() const
{
    QSet<int64_t> rankedIDs;
    for (const FileHit& hit : ranked())
        rankedIDs.insert(hit.file.id);
    QList<FileHit> others;
    for (const FileHit& hit : results()) {
        if (!rankedIDs.contains(hit.file.id))
            others.append(hit);
    }
    return others;
}

// QML numbers arrive as double, so each id is widened to double for the comparison.
QVariant SearchModel::listedHit(double fileID) const
{
    for (const FileHit& hit : listed()) {
        if (double(hit.file.id) == fileID)
            return QVariant::fromValue(FileHitItem(hit));
    }
    return {};
}

QVariant SearchModel::listedHitAtPath(const QString& path) const
{
    for (const FileHit& hit : listed()) {
        if (hit.file.path == path)
            return QVariant::fromValue(FileHitItem(hit));
    }
    return {};
}

// From a listed file the row moves by step and is clamped to the ends. With 5 hits, starting at
// index 3, a step of +4 lands on 4 and a step of -9 lands on 0. A step of 0 from an unlisted file
// picks the last row.
QVariant SearchModel::listedHitAfter(double fileID, int step) const
{
    const QList<FileHit> hits = listed();
    if (hits.isEmpty())
        return {};
    const auto found = std::find_if(hits.cbegin(), hits.cend(),
                                    [fileID](const FileHit& hit) { return double(hit.file.id) == fileID; });
    const qsizetype last = hits.size() - 1;
    const qsizetype next = found == hits.cend()
                               ? (step > 0 ? 0 : last)
                               : std::clamp<qsizetype>(found - hits.cbegin() + step, 0, last);
    return QVariant::fromValue(FileHitItem(hits.at(next)));
}

QVariantList SearchModel::listedFiles() const
{
    QVariantList files;
    for (const FileHit& hit : listed())
        files.append(QVariant::fromValue(FileItem(hit.file)));
    return files;
}

QString SearchModel::summary() const
{
    return query_.summary.value_or(QString());
}

bool SearchModel::keyPresent() const
{
    return claude_.hasAPIKey();
}

SearchQuery SearchModel::parse(const QString& trimmed) const
{
    // The current time and calendar are read at each parse, so relative dates in the request count
    // from the moment of typing.
    return LocalQueryParser(environment_.now(), environment_.calendar()).parse(trimmed);
}

// ---- Observed state ------------------------------------------------------

void SearchModel::setText(const QString& text)
{
    if (setIfChanged(this, text_, text, &SearchModel::textChanged))
        restartSearch();
}

void SearchModel::setQuery(const SearchQuery& query)
{
    setIfChanged(this, query_, query, &SearchModel::queryChanged);
}

// Returning early on equal hits spares both list models a rebuild when a search brings back the
// same hits.
void SearchModel::setResults(const QList<FileHit>& results)
{
    if (results == this->results())
        return;
    results_->setHits(results);
    // The other results depend on both lists, so each setter recomputes them after changing its
    // own list.
    otherResults_->setHits(otherResults());
}

void SearchModel::setRanked(const QList<FileHit>& ranked)
{
    if (ranked == this->ranked())
        return;
    ranked_->setHits(ranked);
    otherResults_->setHits(otherResults());
}

void SearchModel::setPhase(Phase phase, const QString& failure)
{
    // Phase and message are compared and set as a pair, so a new failure text with the same Failed
    // phase still emits phaseChanged.
    setIfChanged(this, std::tie(phase_, failure_), std::tie(phase, failure), &SearchModel::phaseChanged);
}

void SearchModel::setAIAnswered(bool answered)
{
    setIfChanged(this, aiAnswered_, answered, &SearchModel::aiAnsweredChanged);
}

// ---- Requests ------------------------------------------------------------

void SearchModel::restartSearch()
{
    // Claude's work and answer belong to the old text, so they are dropped before the new text is
    // read; otherwise a late ranking would land on the new results.
    cancelAI();
    autoTimer_.stop();
    setRanked({});
    setAIAnswered(false);
    const QString trimmed = text_.trimmed();
    // An empty field stops everything and returns to Idle, without waiting for the typing delay.
    if (trimmed.isEmpty()) {
        cancelLocal();
        setQuery(SearchQuery{});
        setResults({});
        setPhase(Phase::Idle);
        return;
    }
    const SearchQuery query = parse(trimmed);
    setQuery(query);
    runLocal(query, environment_.localDelay);
    const bool searchable = !query.keywords.isEmpty() || !query.relatedTerms.isEmpty();
    // Claude is asked automatically only with AI search on, a key present, at least three words,
    // and some keyword or related term from the local reading. Two-word requests wait for an
    // explicit submit.
    if (settings_.aiSearchEnabled() && keyPresent() && wordCount(trimmed) >= 3 && searchable)
        autoTimer_.start(environment_.autoDelay);
}

void SearchModel::prepareReading()
{
    // exchange sets the flag and returns its old value, so only the first call starts the warm-up;
    // its completion does nothing.
    if (std::exchange(readingPrepared_, true))
        return;
    runInBackground(
        this, [](const CancellationToken&) { LocalQueryParser::warmUp(); }, [](auto&) {});
}

void SearchModel::submit()
{
    autoTimer_.stop();
    const QString trimmed = text_.trimmed();
    if (trimmed.isEmpty())
        return;
    // Only a changed text is parsed again and searched at once with no delay; the same text keeps
    // query_ as it stands.
    if (trimmed != query_.raw) {
        const SearchQuery query = parse(trimmed);
        setQuery(query);
        runLocal(query, std::chrono::milliseconds(0));
    }
    const bool present = keyPresent();
    if (settings_.aiSearchEnabled() && present) {
        // Claude is not asked again for a text it already answered; retry clears lastAIText_ to
        // get past this check.
        if (lastAIText_ == trimmed && aiAnswered_)
            return;
        runAI(trimmed, query_);
        return;
    }
    // Without a key, only a request of three or more words reports the missing key; shorter ones
    // stay with the local results.
    if (!present && settings_.aiSearchEnabled() && wordCount(trimmed) >= 3)
        setPhase(Phase::Failed, ClaudeError::missingAPIKey().errorDescription());
}

void SearchModel::retry()
{
    // The exchange clears lastAIText_ and reports whether Claude had been asked, which decides
    // below whether to submit again.
    const bool claudeAsked = std::exchange(lastAIText_, std::nullopt).has_value();
    // submit() searches the index only for a changed text, so a failed local
    // search is run again here; Claude is asked again only if it was asked.
    if (localFailed_ && !text_.trimmed().isEmpty()) {
        runLocal(query_, std::chrono::milliseconds(0));
        if (!claudeAsked)
            return;
    }
    submit();
}

void SearchModel::remove(const FilterChip::Facet& facet)
{
    // Editing the query makes Claude's answer stale, so it is cancelled and cleared, and the local
    // search runs at once on the edited query.
    cancelAI();
    autoTimer_.stop();
    setQuery(FilterChip::removing(facet, query_));
    setRanked({});
    setAIAnswered(false);
    runLocal(query_, std::chrono::milliseconds(0));
}

void SearchModel::removeChip(const QVariantMap& chip)
{
    if (const std::optional<FilterChip::Facet> facet = FilterChip::facetOf(chip))
        remove(*facet);
}

void SearchModel::setLibraryReady(bool ready)
{
    // Setting false only holds work that starts later; tasks already running carry on.
    libraryReady_ = ready;
    if (!ready)
        return;
    // exchange empties each holder before running it, so a held search or gather runs only once.
    if (std::optional<SearchQuery> query = std::exchange(heldLocal_, std::nullopt))
        startLocalTask(*query);
    if (std::function<void()> gather = std::exchange(heldGathering_, {}))
        gather();
}

void SearchModel::cancelLocal()
{
    // The pending search is stopped at whichever stage it has reached: held for the library,
    // waiting on the timer, or running.
    heldLocal_.reset();
    localTimer_.stop();
    local_.cancel();
}

void SearchModel::cancelAI()
{
    // Dropping the held gather keeps a cancelled plan from being gathered when the library opens.
    heldGathering_ = {};
    ai_.cancel();
}

void SearchModel::runLocal(const SearchQuery& query, std::chrono::milliseconds delay)
{
    cancelLocal();
    // Searching is shown during the typing delay too, so the status line reacts at the first
    // keystroke.
    setPhase(Phase::Searching);
    if (delay.count() > 0) {
        pendingLocal_ = query;
        localTimer_.start(delay);
        return;
    }
    startLocalTask(query);
}

void SearchModel::startLocalTask(const SearchQuery& query)
{
    // While the library is not ready, the latest query replaces any held one, and setLibraryReady
    // starts it later.
    if (!libraryReady_) {
        heldLocal_ = query;
        return;
    }
    // The worker captures the engine pointer and a copy of the query, never this object's state.
    SearchEngine* engine = &engine_;
    local_.start(
        this,
        [engine, query](const CancellationToken& token) {
            QList<FileHit> hits = engine->search(query, localLimit, &token);
            engine->cutSnippets(hits, 0, snippetsAtOnce);
            return hits;
        },
        [this](TaskOutcome<QList<FileHit>>& outcome) {
            if (!outcome.ok())
                return failLocal(outcome.error());
            localFailed_ = false;
            // Once Claude has answered, its candidates hold the results list, so a local search
            // finishing later does not replace them.
            if (!aiAnswered_)
                setResults(outcome.get());
            // Only Searching moves to Done; if Claude's work has already moved the phase to
            // Understanding or Ranking, the local result leaves it there.
            if (phase_ == Phase::Searching)
                setPhase(Phase::Done);
        });
}

void SearchModel::failLocal(std::exception_ptr error)
{
    // A cancelled search reports nothing; the search that superseded it publishes instead.
    if (isCancellation(error))
        return;
    // Shown below: an empty list here would read as "nothing matches".
    localFailed_ = true;
    if (!aiAnswered_)
        setResults({});
    if (phase_ == Phase::Searching)
        setPhase(Phase::Failed, failureText(error, QStringLiteral("Something went wrong.")));
}

void SearchModel::runAI(const QString& request, const SearchQuery& base)
{
    cancelAI();
    // Set before the answer arrives, so retry knows Claude was asked even when the request fails.
    lastAIText_ = request;
    // Settings and environment are read here on the main thread and captured by value, so the
    // worker reads neither.
    const QString model = settings_.fastModel();
    const QDateTime now = environment_.now();
    const SearchCalendar calendar = environment_.calendar();
    const QString localeName = environment_.localeName ? environment_.localeName() : QString();
    const ClaudeClient* client = &claude_;
    setPhase(Phase::Understanding);
    ai_.start(
        this,
        [=](const CancellationToken& token) {
            return SearchPlanner::plan(request, now, calendar, localeName, *client, model, token);
        },
        [this, request, base](TaskOutcome<SearchPlan>& outcome) {
            if (!outcome.ok())
                return failRun(outcome.error());
            planned(request, base, outcome.get());
        },
        TaskPools::lengthy());
}

void SearchModel::planned(const QString& request, const SearchQuery& base, const SearchPlan& plan)
{
    // If the library closed while Claude was planning, the gather is held with its plan and rerun
    // by setLibraryReady.
    if (!libraryReady_) {
        heldGathering_ = [this, request, base, plan] { planned(request, base, plan); };
        return;
    }
    // Claude's plan is laid over the locally parsed base; setQuery then updates the chips and the
    // summary to Claude's reading.
    const SearchQuery plannedQuery = SearchPlan::makeQuery(plan, base, environment_.calendar());
    setQuery(plannedQuery);
    SearchEngine* engine = &engine_;
    ai_.start(
        this,
        [engine, plannedQuery, base](const CancellationToken& token) {
            QList<FileHit> candidates = engine->searchBroad(plannedQuery, broadLimit, &token);
            // Fewer than 10 broad candidates are topped up from the local search of the base,
            // skipping files already found. For example, 6 broad hits plus 20 local ones, 4 of
            // them overlapping, give 22 candidates.
            if (candidates.size() < topUpBelow) {
                QSet<int64_t> found;
                for (const FileHit& hit : candidates)
                    found.insert(hit.file.id);
                for (const FileHit& hit : engine->search(base, topUpLimit, &token)) {
                    if (!found.contains(hit.file.id))
                        candidates.append(hit);
                }
            }
            // Claude ranks the first by their snippets.
            engine->cutSnippets(candidates, 0, std::max(rankedCandidates, snippetsAtOnce));
            return candidates;
        },
        [this, request](TaskOutcome<QList<FileHit>>& outcome) {
            if (!outcome.ok())
                return failRun(outcome.error());
            gathered(request, outcome.get());
        });
}

void SearchModel::gathered(const QString& request, const QList<FileHit>& candidates)
{
    // Claude's candidates replace the local results, and aiAnswered_ keeps later local searches
    // from overwriting them.
    setResults(candidates);
    setAIAnswered(true);
    // With reranking off or no candidates, the gathered list is the final answer.
    if (!settings_.aiRerankEnabled() || candidates.isEmpty()) {
        setPhase(Phase::Done);
        return;
    }
    setPhase(Phase::Ranking);
    // Only the first 30 are offered; mid returns them all when there are fewer.
    const QList<FileHit> offered = candidates.mid(0, rankedCandidates);
    const std::optional<QString> interpretation = query_.summary;
    const ClaudeClient* client = &claude_;
    const QString model = settings_.fastModel();
    ai_.start(
        this,
        [=](const CancellationToken& token) {
            return SearchReranker(*client, model).rerank(request, interpretation, offered, token);
        },
        [this, candidates](TaskOutcome<QList<RankedMatch>>& outcome) {
            if (!outcome.ok())
                return failRun(outcome.error());
            applyRanking(candidates, outcome.get());
        },
        TaskPools::lengthy());
}

void SearchModel::applyRanking(const QList<FileHit>& candidates, const QList<RankedMatch>& matches)
{
    QHash<int64_t, FileHit> byID;
    for (const FileHit& hit : candidates)
        byID.insert(hit.file.id, hit);
    QList<FileHit> ranked;
    // Claude's order is kept, and only matches at or above 0.35 whose id is among the candidates
    // are listed. For example, relevances 0.9, 0.2 and 1.3 give two hits, scored 0.9 and 1.0.
    for (const RankedMatch& match : matches) {
        // NaN fails this test too; a relevance above 1 is read as full relevance.
        if (!(match.relevance >= minRelevance))
            continue;
        const auto found = byID.constFind(match.id);
        if (found == byID.cend())
            continue;
        FileHit hit = *found;
        hit.score = std::min(match.relevance, 1.0);
        hit.reason = match.reason;
        ranked.append(hit);
    }
    setRanked(ranked);
    setPhase(Phase::Done);
}

void SearchModel::cutSnippetsFrom(const SearchResultListModel* list, int64_t fileID)
{
    // The walk starts only if the requested file still waits for a snippet; otherwise find_if
    // reaches the end and nothing is cut.
    const QList<FileHit>& hits = list->hits();
    const auto shown = std::find_if(hits.cbegin(), hits.cend(), [fileID](const FileHit& hit) {
        return hit.file.id == fileID && hit.snippetSource;
    });
    QList<FileHit> waiting;
    // Up to snippetsAtOnce waiting hits from that row on are taken. Any already being cut by an
    // earlier request is skipped, and each taken hit is marked in cutting_ before the task starts.
    for (auto hit = shown; hit != hits.cend() && waiting.size() < snippetsAtOnce; ++hit) {
        if (!hit->snippetSource)
            continue;
        const QString key = waitingKey(*hit);
        if (cutting_.contains(key))
            continue;
        cutting_.insert(key);
        waiting.append(*hit);
    }
    if (waiting.isEmpty())
        return;
    SearchEngine* engine = &engine_;
    snippets_.supersede(
        this,
        [engine, waiting](const CancellationToken&) mutable {
            engine->cutSnippets(waiting, 0, waiting.size());
            return waiting;
        },
        [this, waiting](TaskOutcome<QList<FileHit>>& outcome, uint64_t, bool) {
            // The keys are released whatever the outcome, so a later request for these rows can
            // cut them again.
            for (const FileHit& hit : waiting)
                cutting_.remove(waitingKey(hit));
            // A cut that failed leaves the rows as they were: shown without a snippet.
            if (outcome.ok())
                fillSnippets(waiting, outcome.get());
        });
}

void SearchModel::fillSnippets(const QList<FileHit>& waited, const QList<FileHit>& cut)
{
    // Keyed by the hit as it waited: the hits of a later search for other
    // words keep waiting for their own.
    QHash<QString, std::optional<QString>> snippets;
    // The worker fills the waiting list in place and returns it, so index i of cut is the same hit
    // as index i of waited.
    for (qsizetype i = 0; i < waited.size() && i < cut.size(); ++i)
        snippets.insert(waitingKey(waited[i]), cut[i].snippet);
    const auto filled = [&](QList<FileHit> hits) {
        for (FileHit& hit : hits) {
            // Hits already filled, or never needing a snippet, are left alone; clearing
            // snippetSource marks a hit as done.
            if (!hit.snippetSource)
                continue;
            const auto snippet = snippets.constFind(waitingKey(hit));
            if (snippet == snippets.constEnd())
                continue;
            hit.snippet = *snippet;
            hit.snippetSource.reset();
        }
        return hits;
    };
    // Both lists are filled because a hit can appear in both, and the setters rebuild the other
    // results afterwards.
    setResults(filled(results()));
    setRanked(filled(ranked()));
}

void SearchModel::failRun(std::exception_ptr error)
{
    if (isCancellation(error))
        return;
    // Unlike failLocal, a Claude failure keeps the current results and marks the phase Failed
    // whatever it was.
    setPhase(Phase::Failed, failureText(error, QStringLiteral("Something went wrong.")));
}
