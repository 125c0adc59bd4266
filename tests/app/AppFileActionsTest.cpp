// The file actions alone, over a library in memory and a host that keeps the
// interface state they touch, as the root model does.
#include "app/AppFileActions.h"
#include "app/AppStartUp.h"
#include "index/IndexStore.h"
#include "index/IndexingStatus.h"
#include "settings/AppSettings.h"
#include "settings/PreferencesStore.h"
#include "support/TempDir.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

class AppFileActionsTest : public ::testing::Test {
protected:
    // Adds a file under library/ to the in-memory store and reads its row back, so the record
    // carries the id the store gave it; it returns an empty record when no row comes back.
    FileRecord indexed(const QString& name)
    {
        FileRecord record;
        record.path = dir.file(QStringLiteral("library/") + name);
        record.name = name;
        record.size = 100;
        store->fileRows().upsert({record}, dir.file(QStringLiteral("library")), 1);
        const auto rows = store->db().query(QStringLiteral("SELECT * FROM files WHERE path = ?"),
                                            {SQLValue::text(record.path)});
        return rows.isEmpty() ? FileRecord{} : FileRecord::fromRow(rows.first());
    }

    TempDir dir;
    // Settings over an empty preferences file in the temporary folder.
    AppSettings settings{std::make_shared<PreferencesStore>(dir.write(QStringLiteral("config/Ondrel.json"), "{}"))};
    std::unique_ptr<IndexStore> store = AppStartUp::openInMemory();
    IndexingStatus indexing;
    std::optional<FileRecord> inspected;
    QStringList toasts;
    QStringList meetings;
    // The lambdas that read and set `inspected` stand in for the inspector, and the two that
    // append collect toasts and meeting IDs; the others do nothing.
    AppFileActions actions{AppFileActions::Host{
        *store,
        indexing,
        settings,
        [](const QList<QUrl>&, const QUrl&) {},
        [this]() -> const std::optional<FileRecord>& { return inspected; },
        [this](const std::optional<FileRecord>& file) { inspected = file; },
        [] {},
        [this](const QString& text) { toasts.append(text); },
        [this](const QString& meetingID) { meetings.append(meetingID); },
    }};
};

TEST_F(AppFileActionsTest, WhatFollowsTheMovesDropsTheirRowsLetsTheInspectorGoAndSaysWhatMoved)
{
    const FileRecord moved = indexed(QStringLiteral("moved.txt"));
    const FileRecord kept = indexed(QStringLiteral("kept.txt"));
    ASSERT_GT(moved.id, 0);
    inspected = moved;
    // Each trashed() call is expected to bump the revision once, even a call that moved nothing.
    QSignalSpy revision(&indexing, &IndexingStatus::revisionChanged);

    // The files' side ran elsewhere: only what it gives is taken here.
    EXPECT_EQ(actions.trashed(TrashMove{{moved.path}, 5000}), 1);
    EXPECT_FALSE(store->fileRows().file(moved.id).has_value());
    EXPECT_TRUE(store->fileRows().file(kept.id).has_value());
    EXPECT_FALSE(inspected.has_value());
    // The toast is built from the number moved and their bytes, here 1 file and 5000.
    EXPECT_EQ(toasts.last(), AppFileActions::trashToast(1, 5000));
    EXPECT_EQ(revision.count(), 1);

    // A file in the inspector that did not move stays there.
    inspected = kept;
    // An empty move reports 0 files and gives the failure toast, yet still counts as a revision.
    EXPECT_EQ(actions.trashed(TrashMove{}), 0);
    EXPECT_EQ(inspected, std::optional<FileRecord>(kept));
    EXPECT_EQ(toasts.last(), QStringLiteral("Couldn't move those files to the Trash."));
    EXPECT_EQ(revision.count(), 2);
}

} // namespace
