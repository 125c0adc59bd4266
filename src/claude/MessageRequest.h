#pragma once

#include "JSONValue.h"

#include <QList>
#include <QString>

#include <chrono>
#include <optional>

// One request of the Messages API, as the features build it.
struct MessageRequest {
    QString model;
    qint64 maxTokens = 0;
    std::optional<QString> system;
    // The conversation: message objects (role and content), sent unchanged.
    QList<JSONValue> messages;
    // Tool definitions, sent unchanged.
    QList<JSONValue> tools;
    // "low", "medium" …
    std::optional<QString> effort;
    // The JSON schema the reply text must follow.
    std::optional<JSONValue> outputSchema;
    // When set, adaptive thinking is asked for with this display mode.
    std::optional<QString> thinkingDisplay;
    // Send the system text as one block marked for caching.
    bool cacheSystemPrompt = false;
    // The longest the whole call may take, retries and a streamed reply
    // included; zero for none (only silence is limited then). Not sent.
    std::chrono::milliseconds deadline{0};

    // The request body. Members whose condition fails are left out, never sent
    // as null or false.
    JSONValue json(bool stream) const;

    // Whether the model is served with server-side fallbacks (and their beta).
    bool usesServerSideFallback() const;

    bool operator==(const MessageRequest&) const = default;
};
