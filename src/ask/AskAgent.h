#pragma once

#include "meetings/notes/LibraryRetriever.h"
#include "meetings/recording/Citation.h"

#include <QList>
#include <QString>

#include <functional>

class ClaudeClient;
class MeetingStore;
class SearchEngine;

// Answers questions about the user's files and meetings with Claude, calling
// the library tools in a loop of at most `maxSteps` requests.
class AskAgent {
public:
    using ModelProvider = std::function<QString()>;

    // Sends nothing.
    AskAgent(ClaudeClient& client, ModelProvider model, LibraryRetriever retriever, SearchEngine& search,
             MeetingStore& meetings, int maxSteps = 8);

    ClaudeClient& client() const { return client_; }
    // The model name to use for the next request.
    QString model() const { return model_(); }
    const LibraryRetriever& retriever() const { return retriever_; }
    SearchEngine& search() const { return search_; }
    MeetingStore& meetings() const { return meetings_; }
    const QList<Citation>& citations() const { return citations_; }
    int maxSteps() const { return maxSteps_; }

private:
    ClaudeClient& client_;
    ModelProvider model_;
    LibraryRetriever retriever_;
    SearchEngine& search_;
    MeetingStore& meetings_;
    QList<Citation> citations_;
    int maxSteps_;
};
