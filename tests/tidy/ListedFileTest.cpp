// Whether what stands at a path is still the item that was listed or checked,
// and how an action's own moves of a file's names count.
#include "tidy/ListedFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {
FileStatus checkedFile()
{
    FileStatus status;
    status.type = FileType::Regular;
    status.device = 2049;
    status.inode = 131'077;
    status.links = 2;
    status.size = 5000;
    status.modified = FileTime{1'700'000'000, 250'000'000};
    status.changed = FileTime{1'750'000'000, 125'000'001};
    status.born = FileTime{1'700'000'000, 100'000'000};
    return status;
}

struct SameFileCase {
    std::string name;
    std::function<void(FileStatus&)> change;
    bool same;
};
} // namespace

TEST(ListedFileTest, TheSameFileHasEveryTimeNoProgramCanPutBack)
{
    const std::vector<SameFileCase> cases{
        {"untouched", [](FileStatus&) {}, true},
        {"another inode", [](FileStatus& s) { ++s.inode; }, false},
        {"another device", [](FileStatus& s) { ++s.device; }, false},
        {"another size", [](FileStatus& s) { ++s.size; }, false},
        {"another modification time", [](FileStatus& s) { ++s.modified.nanoseconds; }, false},
        {"a folder now", [](FileStatus& s) { s.type = FileType::Directory; }, false},
        // Rewritten in place, its modification time put back.
        {"a change time a nanosecond on", [](FileStatus& s) { ++s.changed.nanoseconds; }, false},
        {"a change time a second on", [](FileStatus& s) { ++s.changed.seconds; }, false},
        // Deleted and written again under its name, handed the old inode
        // number, and both times put back as far as they could be.
        {"another birth time", [](FileStatus& s) { s.born = FileTime{1'750'000'000, 0}; }, false},
        {"a birth time where none was", [](FileStatus& s) { s.born.reset(); }, false},
        {"another number of names", [](FileStatus& s) { s.links = 1; }, true},
    };
    for (const SameFileCase& c : cases) {
        FileStatus now = checkedFile();
        c.change(now);
        EXPECT_EQ(ListedFile::sameFile(now, checkedFile()), c.same) << c.name;
        EXPECT_EQ(ListedFile::OwnMoves().sameFile(now, checkedFile()), c.same) << c.name;
    }

    // A file system that keeps no birth time: the other times decide.
    FileStatus unborn = checkedFile();
    unborn.born.reset();
    EXPECT_TRUE(ListedFile::sameFile(unborn, unborn));
    FileStatus rewritten = unborn;
    ++rewritten.changed.seconds;
    EXPECT_FALSE(ListedFile::sameFile(rewritten, unborn));

    // A folder's size and modification time move with what it holds.
    FileStatus folder = checkedFile();
    folder.type = FileType::Directory;
    FileStatus fuller = folder;
    fuller.size += 4096;
    fuller.modified.seconds += 60;
    EXPECT_TRUE(ListedFile::sameFile(fuller, folder));
}

TEST(ListedFileTest, AFileWhoseOtherNameTheActionMovedIsStillTheOneChecked)
{
    const FileStatus checked = checkedFile();
    // The first name went to the Trash: the move set the change time the
    // file's other name shows.
    FileStatus afterMove = checked;
    afterMove.changed = FileTime{1'760'000'000, 5};
    ListedFile::OwnMoves moves;
    EXPECT_FALSE(moves.sameFile(afterMove, checked));
    moves.moved(afterMove);
    EXPECT_TRUE(moves.sameFile(afterMove, checked));
    EXPECT_FALSE(ListedFile::sameFile(afterMove, checked));

    // Changed again after that move, its time put back: no longer the one checked.
    FileStatus rewritten = afterMove;
    ++rewritten.changed.nanoseconds;
    EXPECT_FALSE(moves.sameFile(rewritten, checked));
    // Nor is it when anything else differs from what was checked.
    FileStatus resized = afterMove;
    ++resized.size;
    EXPECT_FALSE(moves.sameFile(resized, checked));
    FileStatus reborn = afterMove;
    reborn.born = afterMove.changed;
    EXPECT_FALSE(moves.sameFile(reborn, checked));

    // A later move of a third name counts from then on.
    FileStatus afterSecond = afterMove;
    afterSecond.changed = FileTime{1'760'000'001, 0};
    moves.moved(afterSecond);
    EXPECT_TRUE(moves.sameFile(afterSecond, checked));
    EXPECT_FALSE(moves.sameFile(afterMove, checked));

    // The moves of one file excuse no change of another.
    FileStatus other = checked;
    ++other.inode;
    FileStatus otherNow = other;
    otherNow.changed = afterSecond.changed;
    EXPECT_FALSE(moves.sameFile(otherNow, other));
}
