#pragma once

#include "claude/ClaudeClient.h"
#include "claude/ClaudeError.h"
#include "support/FakeMessagesServer.h"

#include <gtest/gtest.h>

#include <QList>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>

// A client wired to a fake Messages API, with retry waits of a millisecond
// (recorded, so tests can check the schedule) and short idle time-outs.
class ClaudeClientFixture : public ::testing::Test {
protected:
    FakeMessagesServer server;
    std::optional<QString> key = QStringLiteral("sk-ant-test-0123456789abcdef");

    ClaudeClient::Options options()
    {
        ClaudeClient::Options o;
        o.baseURL = server.baseURL();
        o.retryDelay = [this](int failedAttempts) {
            std::lock_guard lock(mutex_);
            retryWaits_.append(failedAttempts);
            return std::chrono::milliseconds(1);
        };
        o.sendTimeout = std::chrono::seconds(20);
        o.streamTimeout = std::chrono::seconds(20);
        o.keyCheckTimeout = std::chrono::seconds(20);
        return o;
    }

    ClaudeClient client() { return client(options()); }
    ClaudeClient client(ClaudeClient::Options o)
    {
        return ClaudeClient([this] { return key; }, std::move(o));
    }

    // The failure counts the retry waits were asked for, in order.
    QList<int> retryWaits()
    {
        std::lock_guard lock(mutex_);
        return retryWaits_;
    }

    static MessageRequest simpleRequest(qint64 maxTokens = 1024)
    {
        MessageRequest request;
        request.model = QStringLiteral("claude-haiku-5-5");
        request.maxTokens = maxTokens;
        request.messages = {ClaudeClient::userMessage(QStringLiteral("Hi"))};
        return request;
    }

private:
    std::mutex mutex_;
    QList<int> retryWaits_;
};

// Runs `call` and returns the ClaudeError it threw; fails the test when it
// threw something else or nothing.
inline ClaudeError claudeErrorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const ClaudeError& error) {
        return error;
    } catch (const TaskCancelled&) {
        ADD_FAILURE() << "cancelled instead of a ClaudeError";
    } catch (const std::exception& error) {
        ADD_FAILURE() << "unexpected failure: " << error.what();
    }
    ADD_FAILURE() << "no failure";
    return ClaudeError::invalidResponse(QStringLiteral("<none>"));
}

// Whether `call` ended with TaskCancelled.
inline bool endsCancelled(const std::function<void()>& call)
{
    try {
        call();
    } catch (const TaskCancelled&) {
        return true;
    } catch (const std::exception& error) {
        ADD_FAILURE() << "failed instead of cancelling: " << error.what();
        return false;
    }
    ADD_FAILURE() << "finished instead of cancelling";
    return false;
}

// A port on 127.0.0.1 that nothing listens on.
int closedPort();
