#pragma once

#include "claude/ClaudeClient.h"
#include "index/IndexStore.h"
#include "meetings/recording/MeetingStore.h"
#include "retrieval/LibraryRetriever.h"
#include "support/FakeMessagesServer.h"
#include "support/TempDir.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

// Noon UTC on a day, so the date reads the same in every time zone near it.
QDateTime noonUTC(int year, int month, int day);

// A library database in a fresh folder, seeded with a few files of a home
// folder "/home/tester" (HOME points there for the test's life), one file
// outside it, and three meetings with notes and transcripts.
class SeededLibrary {
public:
    SeededLibrary();

    LibraryRetriever retriever() { return LibraryRetriever(index, meetings); }

    // A file indexed with `text` (none: a file without text), returned with its id.
    FileRecord addFile(const QString& path, std::optional<QDateTime> modified, const std::optional<QString>& text);
    // A meeting stored with its notes and lines and indexed.
    Meeting addMeeting(const QString& id, const QString& title, const QDateTime& started, const QString& notes,
                       const QStringList& theirLines);

    TempDir dir;
    ScopedEnvironment home{"HOME", "/home/tester"};
    IndexStore index;
    MeetingStore meetings;

    FileRecord lease;       // ~/Documents/Housing, dated
    FileRecord electricity; // ~/Documents, no date
    FileRecord quarterPlan; // outside the home folder
    FileRecord zephyrLogo;  // no text
    FileRecord homeNotes;   // in the home folder itself
    Meeting kestrelSync;    // titled
    Meeting vendorCall;     // no title
    Meeting spacedTitle;    // a title of spaces
};

// A Claude client that talks to a fake Messages API on the loopback, with
// retry waits of a millisecond.
class ClaudeLoopback {
public:
    FakeMessagesServer server;
    std::optional<QString> key = QStringLiteral("sk-ant-test-0123456789abcdef");

    ClaudeClient client();
    // The body of the only request received.
    QByteArray onlyRequestBody() const;
};

// The ClaudeError `call` threw; fails the test for anything else.
ClaudeError claudeErrorOf(const std::function<void()>& call);
