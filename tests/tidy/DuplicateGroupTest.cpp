// The group value: its id, its duplicates and its waste.
#include "tidy/DuplicateGroup.h"

#include <gtest/gtest.h>

namespace {
// Builds a record whose path and name both come from the id, so records differ only by id and
// size.
FileRecord file(int64_t id, int64_t size)
{
    FileRecord r;
    r.id = id;
    r.path = QStringLiteral("/f/%1").arg(id);
    r.name = QString::number(id);
    r.size = size;
    return r;
}

// The keeper is given as an index into files, so it must be below files.size(); the keeper is a
// copy of that record.
DuplicateGroup group(DuplicateGroup::Kind kind, const QList<FileRecord>& files, qsizetype keeper)
{
    DuplicateGroup g;
    g.kind = kind;
    g.files = files;
    g.keeper = files[keeper];
    return g;
}
} // namespace

TEST(DuplicateGroupTest, IdNamesTheSetOfFilesWithIdsInTextOrder)
{
    const DuplicateGroup pair = group(DuplicateGroup::Kind::Identical, {file(9, 100), file(10, 100)}, 0);
    // Ids are sorted as text, not as numbers, so "10" comes before "9" and the name reads 10,9.
    EXPECT_EQ(pair.id(), QStringLiteral("identical:10,9"));
    // Another order or keeper keeps the name; another kind or member set changes it.
    EXPECT_EQ(group(DuplicateGroup::Kind::Identical, {file(10, 100), file(9, 100)}, 0).id(), pair.id());
    EXPECT_EQ(group(DuplicateGroup::Kind::Similar, {file(9, 100), file(10, 100)}, 1).id(),
              QStringLiteral("similar:10,9"));
    const DuplicateGroup three =
        group(DuplicateGroup::Kind::Identical, {file(2, 100), file(100, 100), file(31, 100)}, 0);
    // Text order puts 100 before 2 before 31; dropping 100 from the set gives another name.
    EXPECT_EQ(three.id(), QStringLiteral("identical:100,2,31"));
    EXPECT_EQ(group(DuplicateGroup::Kind::Identical, {file(2, 100), file(31, 100)}, 0).id(),
              QStringLiteral("identical:2,31"));
}

TEST(DuplicateGroupTest, DuplicatesAreTheFilesBesideTheKeeperAndTheirSizesTheWaste)
{
    const DuplicateGroup g =
        group(DuplicateGroup::Kind::Similar, {file(1, 300), file(2, 500), file(3, 700)}, 1);
    ASSERT_EQ(g.duplicates().size(), 2);
    EXPECT_EQ(g.duplicates()[0].id, 1);
    EXPECT_EQ(g.duplicates()[1].id, 3);
    // Waste is the sizes of the non-keepers only: 300 + 700 = 1000, with the keeper's 500 left
    // out.
    EXPECT_EQ(g.wastedBytes(), 1000);
    // Sizes past 32 bits add up.
    const DuplicateGroup big =
        group(DuplicateGroup::Kind::Identical, {file(1, 5'000'000'000), file(2, 5'000'000'000)}, 0);
    // Each size is past 2^31, so the sum would overflow if it were added up in 32 bits.
    EXPECT_EQ(big.wastedBytes(), 5'000'000'000);
}

TEST(DuplicateGroupTest, AFileGoesWithAllItsNamesAndFreesItsSpaceOnlyWhenNoneStaysElsewhere)
{
    DuplicateGroup g = group(DuplicateGroup::Kind::Identical, {file(1, 300), file(2, 300), file(3, 300)}, 0);
    // Names are keyed by file id; each holds the other library records for that file and a count
    // of its names outside the library.
    g.names.insert(2, {{file(4, 300)}, 0}); // its second name is in the library too
    g.names.insert(3, {{}, 1});             // its second name is not
    auto ids = [](const QList<FileRecord>& files) {
        QList<int64_t> list;
        for (const FileRecord& f : files)
            list.append(f.id);
        return list;
    };
    EXPECT_EQ(ids(g.namesOf(g.files[1])), (QList<int64_t>{2, 4}));
    EXPECT_EQ(ids(g.namesOf(g.files[2])), (QList<int64_t>{3}));
    // File 2's names all go, so its 300 bytes are freed; file 3 keeps a name outside, so it frees
    // 0 and the waste is 300 + 0.
    EXPECT_EQ(g.freedBytes(g.files[1]), 300);
    EXPECT_EQ(g.freedBytes(g.files[2]), 0);
    EXPECT_EQ(g.wastedBytes(), 300);
    // The keeper's own names stay with it and change nothing.
    g.names.insert(1, {{file(5, 300)}, 2});
    EXPECT_EQ(g.wastedBytes(), 300);
    EXPECT_EQ(ids(g.duplicates()), (QList<int64_t>{2, 3}));
    // Names are part of the value.
    DuplicateGroup other = g;
    other.names.remove(3);
    // Equality compares names too, so removing one entry makes the groups unequal.
    EXPECT_NE(other, g);
}

TEST(DuplicateGroupTest, KindNamesRoundTrip)
{
    for (DuplicateGroup::Kind kind : {DuplicateGroup::Kind::Identical, DuplicateGroup::Kind::Similar})
        EXPECT_EQ(DuplicateGroup::kindFromName(DuplicateGroup::kindName(kind)), kind);
    // Names match by exact case, so the capitalised "Identical" yields no kind.
    EXPECT_EQ(DuplicateGroup::kindFromName(QStringLiteral("Identical")), std::nullopt);
}
