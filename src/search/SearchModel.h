#pragma once

#include "index/QueryTypes.h"

#include <QList>
#include <QObject>
#include <QString>

class AppSettings;
class ClaudeClient;
class SearchEngine;

// The observable state of the Search screen, which the home screen also drives.
class SearchModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(QString phase READ phaseName NOTIFY phaseChanged)

public:
    enum class Phase { Idle };

    // Starts nothing and cannot fail.
    SearchModel(SearchEngine& engine, ClaudeClient& claude, AppSettings& settings, QObject* parent = nullptr);

    const QString& text() const { return text_; }
    const SearchQuery& query() const { return query_; }
    const QList<FileHit>& results() const { return results_; }
    const QList<FileHit>& rankedResults() const { return rankedResults_; }
    Phase phase() const { return phase_; }
    QString phaseName() const;

    SearchEngine& engine() const { return engine_; }
    ClaudeClient& claude() const { return claude_; }
    AppSettings& settings() const { return settings_; }

signals:
    void textChanged();
    void phaseChanged();

private:
    SearchEngine& engine_;
    ClaudeClient& claude_;
    AppSettings& settings_;
    QString text_;
    SearchQuery query_;
    QList<FileHit> results_;
    QList<FileHit> rankedResults_;
    Phase phase_ = Phase::Idle;
};
