/*
 * Checks that a QuitSignals watcher turns SIGTERM, SIGINT and SIGHUP into its received signal,
 * delivered through the event loop with a running count. It also checks that only one watcher at a
 * time takes over the handlers, and that destroying it puts the default disposition back.
 */
#include "platform/QuitSignals.h"

#include "support/Waiting.h"

#include <QList>
#include <QPair>
#include <gtest/gtest.h>

#include <csignal>

TEST(QuitSignalsTest, TheSignalsThatEndAProcessReachTheEventLoopInsteadAndAreCounted)
{
    QList<QPair<int, int>> received;
    {
        QuitSignals watcher;
        ASSERT_TRUE(watcher.isWatching());
        QObject::connect(&watcher, &QuitSignals::received,
                         [&](int signal, int count) { received.append({signal, count}); });
        // Without the watcher each of these would end the test program.
        for (const int signal : {SIGTERM, SIGINT, SIGHUP})
            ASSERT_EQ(::raise(signal), 0);
        // The second lambda reports how many have arrived so far, for waitUntil's progress.
        ASSERT_TRUE(waitUntil([&] { return received.size() == 3; }, [&] { return received.size(); }));
        // The count runs across all three kinds, so the third signal, of a third kind, arrives
        // with 3.
        EXPECT_EQ(received, (QList<QPair<int, int>>{{SIGTERM, 1}, {SIGINT, 2}, {SIGHUP, 3}}));

        QuitSignals second;
        EXPECT_FALSE(second.isWatching()) << "one watcher owns the handlers";
    }
    // The block above has closed, so the watcher is gone; sigaction with no new action only reads
    // the current one.
    struct sigaction action {};
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &action), 0);
    EXPECT_EQ(action.sa_handler, SIG_DFL) << "the default comes back with the watcher gone";
}
