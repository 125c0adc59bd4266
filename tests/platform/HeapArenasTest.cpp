#include "platform/HeapArenas.h"

#include "support/ChildTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <cstdlib>
#include <thread>
#include <vector>

// Many threads that use the heap at once, as the indexer's lanes do, share
// the arenas there are instead of each making one of its own. Run in a
// process of its own: the heap settles its limit the first time it has
// more arenas than a few, and a binary whose earlier tests started threads
// has settled it already (as the program would, were the cap not set first).
TEST(HeapArenasInAFreshProcess, ThreadsStartedAfterTheLimitShareTheArenasThereAre)
{
    if (qEnvironmentVariableIsEmpty("ONDREL_TEST_FRESH_HEAP"))
        GTEST_SKIP() << "run by HeapArenasTest.ThreadsStartedAfterTheLimitShareTheArenasThereAre";
    if (!HeapArenas::limit())
        GTEST_SKIP() << "The heap is not the C library's own.";
    const int before = HeapArenas::count();
    ASSERT_GT(before, 0);

    // Twice as many threads as arenas: uncapped, each would make one.
    const int threadCount = 2 * HeapArenas::most();
    // Every thread holds its block until all have one, so that none of them
    // can take over the arena of a thread that has ended.
    std::barrier allAllocated(threadCount);
    std::vector<void*> blocks(threadCount, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < threadCount; ++i) {
        threads.emplace_back([&allAllocated, &block = blocks[i]] {
            block = std::malloc(4096);
            allAllocated.arrive_and_wait();
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (void* block : blocks)
        std::free(block);

    EXPECT_LE(HeapArenas::count(), std::max(before, HeapArenas::most()));
}

TEST(HeapArenasTest, ThreadsStartedAfterTheLimitShareTheArenasThereAre)
{
    // Under a sanitizer the heap is not the C library's and refuses the cap
    // (here too, where it is too late to hold but harmless).
    if (!HeapArenas::limit())
        GTEST_SKIP() << "The heap is not the C library's own.";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ONDREL_TEST_FRESH_HEAP"), QStringLiteral("1"));
    EXPECT_TRUE(passesInChild(QStringLiteral("HeapArenasInAFreshProcess.*"), environment));
}
