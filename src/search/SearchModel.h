#pragma once

#include "ChipListModel.h"
#include "FilterChip.h"
#include "SearchCalendar.h"
#include "SearchPlan.h"
#include "SearchReranker.h"
#include "SearchResultListModel.h"

#include "index/FullTextSearch.h"
#include "index/QueryTypes.h"
#include "platform/BackgroundTask.h"
#include "platform/Cancellation.h"
#include "platform/DisplayLocale.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <optional>

class AppSettings;
class ClaudeClient;
class SearchEngine;

// The observable state of the Search screen, which the home screen and the
// example requests drive too: the request, its reading, the local results,
// Claude's best matches and the phase of the status line. Lives on the main
// thread; index searches and Claude's requests run in the thread pool, and a
// superseded one never publishes.
class SearchModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Search.model")
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString phase READ phaseName NOTIFY phaseChanged)
    Q_PROPERTY(QString failureMessage READ failureMessage NOTIFY phaseChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY phaseChanged)
    Q_PROPERTY(bool aiAnswered READ aiAnswered NOTIFY aiAnsweredChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY queryChanged)
    // The chips of the reading, each keeping its identity across changes so the row animates them.
    Q_PROPERTY(ChipListModel* chips READ chipList CONSTANT)
    Q_PROPERTY(SearchResultListModel* results READ resultList CONSTANT)
    Q_PROPERTY(SearchResultListModel* ranked READ rankedList CONSTANT)
    // The results Claude did not rank, in the order of the results.
    Q_PROPERTY(SearchResultListModel* otherResults READ otherResultList CONSTANT)

public:
    enum class Phase { Idle, Searching, Understanding, Ranking, Done, Failed };

    // What the model reads from its surroundings; tests replace it.
    struct Environment {
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
        std::function<SearchCalendar()> calendar = [] { return SearchCalendar::current(); };
        // The locale identifier the planner takes the region from.
        std::function<QString()> localeName = [] { return DisplayLocale::identifier(); };
        std::chrono::milliseconds localDelay{120};
        std::chrono::milliseconds autoDelay{1100};
    };

    static constexpr int64_t localLimit = 80;
    static constexpr int64_t broadLimit = 40;
    static constexpr int64_t topUpBelow = 10;
    static constexpr int64_t topUpLimit = 20;
    static constexpr qsizetype rankedCandidates = 30;
    static constexpr double minRelevance = 0.35;
    // Snippets cut with the results, for the rows a list shows first; the
    // others are cut as their rows are shown, this many at a time.
    static constexpr qsizetype snippetsAtOnce = FullTextSearch::snippetsAtOnce;

    // Starts nothing and cannot fail.
    SearchModel(SearchEngine& engine, ClaudeClient& claude, AppSettings& settings, QObject* parent = nullptr);
    ~SearchModel() override;

    void setEnvironment(Environment environment) { environment_ = std::move(environment); }

    const QString& text() const { return text_; }
    void setText(const QString& text);
    const SearchQuery& query() const { return query_; }
    const QList<FileHit>& results() const { return results_->hits(); }
    const QList<FileHit>& ranked() const { return ranked_->hits(); }
    QList<FileHit> otherResults() const;
    // The results as the screen lists them: the best matches, then the others.
    QList<FileHit> listed() const { return ranked() + otherResults_->hits(); }
    // The listed hit of a file, by id or by path; undefined when it isn't listed.
    Q_INVOKABLE QVariant listedHit(double fileID) const;
    Q_INVOKABLE QVariant listedHitAtPath(const QString& path) const;
    // The listed hit `step` rows on from the file's; from a file not listed,
    // the first one forward or the last one back. Undefined for an empty list.
    Q_INVOKABLE QVariant listedHitAfter(double fileID, int step) const;
    // The listed files, in order: what Quick Look pages through.
    Q_INVOKABLE QVariantList listedFiles() const;
    Phase phase() const { return phase_; }
    QString phaseName() const;
    const QString& failureMessage() const { return failure_; }
    bool busy() const;
    bool aiAnswered() const { return aiAnswered_; }
    const std::optional<QString>& lastAIText() const { return lastAIText_; }
    void setLastAIText(std::optional<QString> text) { lastAIText_ = std::move(text); }
    QList<FilterChip> chips() const { return FilterChip::of(query_); }
    QString summary() const;

    // A field that takes the keys: the request rules compile in the
    // background, once, so that its first keystroke does not pay for them
    // and a start that searches nothing does not either.
    Q_INVOKABLE void prepareReading();
    // Return in the field, an example, the home screen's field.
    Q_INVOKABLE void submit();
    // Forgets Claude's last request and submits again.
    Q_INVOKABLE void retry();
    void remove(const FilterChip::Facet& facet);
    // A chip as `chips` hands it to QML.
    Q_INVOKABLE void removeChip(const QVariantMap& chip);

    // While the library is being opened, searches wait for it rather than
    // read the empty stand-in in its place; the last one asked runs once it is
    // open. Ready by default.
    void setLibraryReady(bool ready);

    SearchEngine& engine() const { return engine_; }
    ClaudeClient& claude() const { return claude_; }
    AppSettings& settings() const { return settings_; }

    // The words of a request: pieces between U+0020 alone.
    static qsizetype wordCount(const QString& trimmed);

    ChipListModel* chipList() const { return chipList_; }
    SearchResultListModel* resultList() const { return results_; }
    SearchResultListModel* rankedList() const { return ranked_; }
    SearchResultListModel* otherResultList() const { return otherResults_; }

signals:
    void textChanged();
    void queryChanged();
    void phaseChanged();
    void aiAnsweredChanged();

private:
    void restartSearch();
    void runLocal(const SearchQuery& query, std::chrono::milliseconds delay);
    // The search itself, once the delay is over; leaves the phase alone.
    void startLocalTask(const SearchQuery& query);
    void runAI(const QString& request, const SearchQuery& base);
    void cancelLocal();
    void cancelAI();
    void planned(const QString& request, const SearchQuery& base, const SearchPlan& plan);
    void gathered(const QString& request, const QList<FileHit>& candidates);
    void applyRanking(const QList<FileHit>& candidates, const QList<RankedMatch>& matches);
    void failRun(std::exception_ptr error);
    // Cuts the snippets of the hits of `list` from the file's on that wait
    // for one, and gives them to every list that shows those hits.
    void cutSnippetsFrom(const SearchResultListModel* list, int64_t fileID);
    void fillSnippets(const QList<FileHit>& waited, const QList<FileHit>& cut);
    // A local search the index could not run: shown as failed, never as an empty list.
    void failLocal(std::exception_ptr error);

    void setQuery(const SearchQuery& query);
    void setResults(const QList<FileHit>& results);
    void setRanked(const QList<FileHit>& ranked);
    void setPhase(Phase phase, const QString& failure = {});
    void setAIAnswered(bool answered);
    bool keyPresent() const;
    SearchQuery parse(const QString& trimmed) const;

    SearchEngine& engine_;
    ClaudeClient& claude_;
    AppSettings& settings_;
    Environment environment_;
    QString text_;
    SearchQuery query_;
    // The lists the screen shows, owned here; the results and the ranked are the state itself.
    ChipListModel* chipList_;
    SearchResultListModel* results_;
    SearchResultListModel* ranked_;
    SearchResultListModel* otherResults_;
    Phase phase_ = Phase::Idle;
    QString failure_;
    bool aiAnswered_ = false;
    std::optional<QString> lastAIText_;

    QTimer localTimer_;
    QTimer autoTimer_;
    SearchQuery pendingLocal_;
    bool libraryReady_ = true;
    // The latest local search failed, so Retry runs it again.
    bool localFailed_ = false;
    // What waits for the library: the local search, and Claude's plan to gather by.
    std::optional<SearchQuery> heldLocal_;
    std::function<void()> heldGathering_;
    // The local search, and Claude's steps (plan, gather, rank) one after
    // another. They read the engine and the client the root model owns: the
    // model waits for them to end before those go. Last: destroyed first.
    bool readingPrepared_ = false;
    LatestTask local_;
    LatestTask ai_;
    // The snippets being cut, by file id and match; each cut is told, none is dropped.
    QSet<QString> cutting_;
    LatestTask snippets_;
};
