/*
 * Tests TextStorer, which gathers file texts into groups and hands each group to a Store function
 * that runs on a thread other than the caller's. NotingStore plays that function: it records each
 * group's file ids and its thread, can be held back so a test sees the storer mid-store, and calls
 * the storer's mergeMore until told to stop. The tests cover when a group is due, what filesHeld
 * reports before and during a store, how finish and storeRemaining wait, and that destroying the
 * storer still stores what it was handed.
 */
#include "index/TextStorer.h"

#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

namespace {
// The number of gather calls that make a full group; it is passed to each TextStorer built here.
constexpr int kGroupBatches = 3;

// A store that notes each group it is given and, while `held`, waits before
// storing it. Its merging goes on while it may, up to `owed` steps.
class NotingStore {
public:
    // Every field is read and written only under mutex, and each change is announced on changed,
    // so a test can lock the mutex and wait for merged, ended or storedOn to move.
    TextStorer::Store store()
    {
        return [this](const QList<PassageStore::FileText>& texts, const std::function<bool()>& mergeMore) {
            std::unique_lock lock(mutex);
            QList<int64_t> ids;
            for (const PassageStore::FileText& text : texts)
                ids.append(text.fileID);
            groups.append(ids);
            storedOn = std::this_thread::get_id();
            changed.notify_all();
            // Blocks the storing thread until release clears held; a test that sets held and never
            // releases leaves this call waiting.
            changed.wait(lock, [&] { return !held; });
            merged = 0;
            // `owed` is read afresh: a test may end a merge that goes on.
            while (merged < owed) {
                // The lock is dropped around mergeMore so the storer can take its own locks
                // meanwhile and a test can lower owed between steps. With owed at INT_MAX, the
                // loop ends only when mergeMore returns false or owed is lowered.
                lock.unlock();
                const bool more = mergeMore();
                lock.lock();
                if (!more)
                    break;
                ++merged;
                changed.notify_all();
                // Paced while it is to go on until stopped, so it does not spin.
                if (paced)
                    changed.wait_for(lock, std::chrono::milliseconds(1));
            }
            // Counted after the last merge step, so ended tells how many groups were stored with
            // their merging done.
            ++ended;
            changed.notify_all();
        };
    }
    // Clears held under the lock and notifies after it, waking a store blocked in its wait.
    void release()
    {
        {
            std::lock_guard guard(mutex);
            held = false;
        }
        changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    // The number of merge steps the store will take for each group; 0 means none.
    int owed = 0;
    // When set, the store waits up to 1 ms between merge steps.
    bool paced = false;
    QList<QList<int64_t>> groups;
    std::thread::id storedOn;
    // The number of steps taken for the group being stored; reset to 0 when each group starts.
    int merged = 0;
    int ended = 0;
};

// Builds one FileRecord per id, all of one kind; passing FileKind::Image is what the picture cases
// use.
QList<FileRecord> batch(std::initializer_list<int64_t> ids, FileKind kind = FileKind::Document)
{
    QList<FileRecord> files;
    for (int64_t id : ids) {
        FileRecord file;
        file.id = id;
        file.kind = kind;
        files.append(file);
    }
    return files;
}

QList<PassageStore::FileText> textsOf(const QList<FileRecord>& files)
{
    QList<PassageStore::FileText> texts;
    for (const FileRecord& file : files)
        texts.append(PassageStore::FileText{file.id, file, {QStringLiteral("words")}, std::nullopt});
    return texts;
}

void gather(TextStorer& storer, const QList<FileRecord>& files)
{
    storer.gather(files, textsOf(files));
}
} // namespace

TEST(TextStorerTest, GroupIsDueOnceTheStoreBeforeEndedWhenFullOrWhenItHoldsPictures)
{
    enum class Before { None, Running, Ended };
    struct Case {
        const char* name;
        Before before;
        int documentBatches;
        bool picture;
        bool due;
    };
    // A group is due when something is gathered and no store runs, or, while one runs, once a full
    // group of three batches or a picture is gathered. With nothing gathered it is never due.
    const Case cases[] = {
        {"nothing gathered", Before::None, 0, false, false},
        {"nothing gathered while a store runs", Before::Running, 0, false, false},
        {"documents, no store before", Before::None, 1, false, true},
        {"documents, the store before ended", Before::Ended, 1, false, true},
        {"documents while a store runs", Before::Running, 1, false, false},
        {"one batch short of a full group while a store runs", Before::Running, kGroupBatches - 1, false,
         false},
        {"a full group while a store runs", Before::Running, kGroupBatches, false, true},
        {"a picture while a store runs", Before::Running, 0, true, true},
    };
    // Each case starts from a held store. Running leaves the earlier group blocked inside
    // NotingStore; Ended releases it and waits until isStoring is false. The release at the end
    // lets any held store return before the storer goes out of scope.
    for (const Case& c : cases) {
        NotingStore noted;
        noted.held = true;
        TextStorer storer(noted.store(), kGroupBatches);
        if (c.before != Before::None) {
            gather(storer, batch({100}));
            storer.storeGathered();
            if (c.before == Before::Ended) {
                noted.release();
                EXPECT_TRUE(waitUntil([&] { return !storer.isStoring(); })) << c.name;
            }
        }
        for (int i = 0; i < c.documentBatches; ++i)
            gather(storer, batch({int64_t(i + 1)}));
        if (c.picture)
            gather(storer, batch({50}, FileKind::Image));
        EXPECT_EQ(storer.groupDue(), c.due) << c.name;
        noted.release();
    }
}

TEST(TextStorerTest, GroupIsStoredOnItsOwnThreadAndMergesUntilWaitedFor)
{
    NotingStore noted;
    noted.held = true;
    // Merging would go on without end, so only finish(false) making mergeMore return false, or
    // owed dropping to 0, can end it.
    noted.owed = std::numeric_limits<int>::max();
    noted.paced = true;
    TextStorer storer(noted.store(), kGroupBatches);
    gather(storer, batch({1, 2}));
    gather(storer, batch({3}));
    EXPECT_EQ(storer.filesHeld(), (QSet<int64_t>{1, 2, 3}));
    storer.storeGathered();
    EXPECT_FALSE(storer.hasGathered());
    EXPECT_TRUE(storer.isStoring());
    EXPECT_TRUE(storer.hasHandedOver());
    // The next batch is read while the group is stored: none of them is chosen again.
    gather(storer, batch({4}));
    EXPECT_EQ(storer.filesHeld(), (QSet<int64_t>{1, 2, 3, 4}));
    noted.release();
    {
        std::unique_lock lock(noted.mutex);
        // Merging has begun, which also means the store ran past its wait; storedOn shows it ran
        // on another thread.
        EXPECT_TRUE(waitUntil(noted.changed, lock, [&] { return noted.merged > 0; }));
        EXPECT_NE(noted.storedOn, std::this_thread::get_id());
    }
    // Waited for, its merging stops.
    std::atomic<bool> finished = false;
    // finish runs on its own thread so that, if it failed to stop the merge, waitUntil fails the
    // test instead of hanging it. Lowering owed afterwards lets finish return and the join end.
    std::thread waiter([&] {
        storer.finish(false);
        finished = true;
    });
    EXPECT_TRUE(waitUntil([&] { return finished.load(); }));
    {
        // Ends a merge that was not stopped.
        std::lock_guard guard(noted.mutex);
        noted.owed = 0;
    }
    waiter.join();
    EXPECT_FALSE(storer.isStoring());
    EXPECT_FALSE(storer.hasHandedOver());
    // Group {1,2,3} is done, and 4, gathered during the store, is still held.
    EXPECT_EQ(storer.filesHeld(), QSet<int64_t>{4});

    // A store let merge all it owes before it ends does.
    noted.owed = 20;
    noted.paced = false;
    storer.storeGathered();
    // finish(true) lets the merge take all 20 steps before it returns.
    storer.finish(true);
    EXPECT_EQ(noted.merged, 20);
    EXPECT_EQ(noted.groups, (QList<QList<int64_t>>{{1, 2, 3}, {4}}));
    EXPECT_TRUE(storer.filesHeld().isEmpty());
}

TEST(TextStorerTest, NothingHandedOverOrGatheredIsLeftUnstored)
{
    NotingStore noted;
    {
        noted.held = true;
        TextStorer storer(noted.store(), kGroupBatches);
        gather(storer, batch({1}));
        storer.storeGathered();
        gather(storer, batch({2, 3}));
        noted.release();
        // The pass ends early: what was gathered follows the store running.
        storer.storeRemaining();
        // ended is 2 when storeRemaining returns: it waited for the running group {1} and then
        // stored {2,3}.
        EXPECT_EQ(noted.ended, 2);
        EXPECT_TRUE(storer.filesHeld().isEmpty());
        EXPECT_FALSE(storer.hasGathered());

        gather(storer, batch({4}));
        storer.storeGathered();
    }
    // Gone, it had stored what it was handed.
    EXPECT_EQ(noted.groups, (QList<QList<int64_t>>{{1}, {2, 3}, {4}}));
    // Destroying the storer waited for the group {4} to end its store.
    EXPECT_EQ(noted.ended, 3);
}
