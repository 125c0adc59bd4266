#pragma once

#include "ChipListModel.h"
#include "FilterChip.h"
#include "SearchCalendar.h"
#include "SearchPlan.h"
#include "SearchReranker.h"

#include "index/QueryTypes.h"
#include "platform/BackgroundTask.h"
#include "platform/Cancellation.h"
#include "platform/DisplayLocale.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantList>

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
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString phase READ phaseName NOTIFY phaseChanged)
    Q_PROPERTY(QString failureMessage READ failureMessage NOTIFY phaseChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY phaseChanged)
    Q_PROPERTY(bool aiAnswered READ aiAnswered NOTIFY aiAnsweredChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY queryChanged)
    Q_PROPERTY(QVariantList chips READ chipItems NOTIFY queryChanged)
    // The same chips as a list that keeps each one's identity, for a row that animates them.
    Q_PROPERTY(ChipListModel* chipList READ chipList CONSTANT)
    Q_PROPERTY(QVariantList results READ resultItems NOTIFY resultsChanged)
    Q_PROPERTY(QVariantList ranked READ rankedItems NOTIFY rankedChanged)
    Q_PROPERTY(QVariantList otherResults READ otherItems NOTIFY otherResultsChanged)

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

    // Starts nothing and cannot fail.
    SearchModel(SearchEngine& engine, ClaudeClient& claude, AppSettings& settings, QObject* parent = nullptr);
    ~SearchModel() override;

    void setEnvironment(Environment environment) { environment_ = std::move(environment); }

    const QString& text() const { return text_; }
    void setText(const QString& text);
    const SearchQuery& query() const { return query_; }
    const QList<FileHit>& results() const { return results_; }
    const QList<FileHit>& ranked() const { return ranked_; }
    QList<FileHit> otherResults() const;
    Phase phase() const { return phase_; }
    QString phaseName() const;
    const QString& failureMessage() const { return failure_; }
    bool busy() const;
    bool aiAnswered() const { return aiAnswered_; }
    const std::optional<QString>& lastAIText() const { return lastAIText_; }
    void setLastAIText(std::optional<QString> text) { lastAIText_ = std::move(text); }
    QList<FilterChip> chips() const { return FilterChip::of(query_); }
    QString summary() const;
    QVariantList chipItems() const;
    QVariantList resultItems() const;
    QVariantList rankedItems() const;
    QVariantList otherItems() const;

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

signals:
    void textChanged();
    void queryChanged();
    void resultsChanged();
    void rankedChanged();
    void otherResultsChanged();
    void phaseChanged();
    void aiAnsweredChanged();

private:
    ChipListModel* chipList_;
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
    QList<FileHit> results_;
    QList<FileHit> ranked_;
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
    LatestTask local_;
    LatestTask ai_;
};
