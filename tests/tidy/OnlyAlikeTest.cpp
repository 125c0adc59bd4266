// Pictures the copy check cannot tell from a copy: the check says so rather
// than confirm them, the groups show them beside the confirmed copies,
// unticked, and what a Move to Trash takes and frees counts only what is
// ticked.
#include "tidy/CopyCheck.h"
#include "tidy/CopyGroups.h"
#include "tidy/DuplicateScanner.h"
#include "tidy/DuplicatesModel.h"

#include "IndexedFolder.h"
#include "LookAlikePictures.h"
#include "index/IndexStore.h"
#include "platform/Photos.h"
#include "support/TempDir.h"
#include "support/TestRecords.h"

#include <QHash>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

namespace {
using Answer = CopyCheck::Answer;
using LookAlikePictures::Filter;

const char* named(Answer answer)
{
    switch (answer) {
    case Answer::Different:
        return "different";
    case Answer::Copy:
        return "copy";
    case Answer::CannotTell:
        return "cannot tell";
    case Answer::CopyByGrey:
        return "copy by grey";
    case Answer::OtherColour:
        return "other colour";
    }
    return "?";
}

using LookAlikePictures::described;
using LookAlikePictures::prepared;

FileRecord file(int64_t id, int64_t size)
{
    FileRecord r;
    r.id = id;
    r.path = QStringLiteral("/p/%1.jpg").arg(id);
    r.name = QStringLiteral("%1.jpg").arg(id);
    r.size = size;
    return r;
}
} // namespace

TEST(CopyAnswerTest, AnObjectOfOneColourOnAPlainGroundAgainstAGreyOrSepiaPictureCannotBeTold)
{
    // The ground alone fixes no tone map: any grey of the object could be a
    // copy's of its colour or of another. Where the rest of the picture
    // fixes one, or colour tells, the check still decides.
    struct Case {
        const char* name;
        QImage a;
        QByteArray b;
        Answer answer;
    };
    using namespace LookAlikePictures;
    const QColor red(220, 30, 30), blue(30, 60, 220);
    const QImage photo = Photos::photo(1);
    const QList<Case> cases{
        {"a red glyph and the grey copy of a blue one", glyph(red), Photos::jpeg(Photos::grey(glyph(blue))),
         Answer::CannotTell},
        {"a blue glyph and the sepia copy of a red one", glyph(blue),
         Photos::jpeg(filtered(glyph(red), Filter::Sepia)), Answer::CannotTell},
        {"a red glyph and its own grey copy", glyph(red), Photos::jpeg(Photos::grey(glyph(red))),
         Answer::CannotTell},
        {"a red glyph and its q40 copy", glyph(red), Photos::jpeg(glyph(red), 40), Answer::Copy},
        {"a red glyph and a blue one", glyph(red), Photos::png(glyph(blue)), Answer::OtherColour},
        {"a photo and its grey copy", photo, Photos::jpeg(Photos::grey(photo)), Answer::CopyByGrey},
        {"a photo's grey copy and its halved grey copy", Photos::grey(photo),
         Photos::jpeg(Photos::half(Photos::grey(photo))), Answer::Copy},
        {"two star fields", starField(1), Photos::png(starField(2)), Answer::Different},
    };
    for (const Case& c : cases) {
        const CopyCheck::Likeness likeness = CopyCheck::compare(prepared(Photos::png(c.a)), prepared(c.b));
        const Answer answer = CopyCheck::answer(likeness);
        EXPECT_EQ(answer, c.answer) << c.name << ": " << named(answer) << ", grey "
                                    << (likeness.placeGrey ? std::to_string(*likeness.placeGrey) : "none");
        // Only a copy is confirmed: what cannot be told never is.
        EXPECT_EQ(CopyCheck::isCopy(likeness), CopyCheck::confirms(c.answer)) << c.name;
    }
}

TEST(CopyGroupsTest, WhatTheCheckCannotTellOrCannotTrustIsShownBesideTheCopiesAndAGroupNeedsOneTicked)
{
    // Pictures of one layout, every print linked; the answers come from a
    // table, the keeper is the first of each set.
    const FeaturePrint::Described any = described(Photos::png(Photos::photo(8)));
    struct Case {
        const char* name;
        int pictures;
        std::map<CopyGroups::Pair, Answer> answers;
        // Members, keeper and only-alike members of the one group; none
        // when no group is made.
        std::optional<QList<int>> members;
        QList<int> onlyAlike;
    };
    const QList<Case> cases{
        {"a copy and one the check cannot tell from the keeper", 3,
         {{{0, 1}, Answer::Copy}, {{0, 2}, Answer::CannotTell}, {{1, 2}, Answer::CannotTell}},
         QList<int>{0, 1, 2}, {2}},
        {"one the check cannot tell from a copy, but refuses against the keeper", 3,
         {{{0, 1}, Answer::Copy}, {{0, 2}, Answer::OtherColour}, {{1, 2}, Answer::CannotTell}},
         QList<int>{0, 1}, {}},
        {"only one the check cannot tell: no copy, no group", 2, {{{0, 1}, Answer::CannotTell}}, std::nullopt, {}},
        {"two copies by grey of other colours from each other, and a copy", 4,
         {{{0, 1}, Answer::CopyByGrey},
          {{0, 2}, Answer::CopyByGrey},
          {{0, 3}, Answer::Copy},
          {{1, 2}, Answer::OtherColour}},
         QList<int>{0, 1, 2, 3}, {1, 2}},
        {"a copy by grey as much of a picture the keeper refuses for its colour", 4,
         {{{0, 1}, Answer::Copy},
          {{0, 2}, Answer::CopyByGrey},
          {{0, 3}, Answer::OtherColour},
          {{1, 3}, Answer::OtherColour},
          {{2, 3}, Answer::CopyByGrey}},
         QList<int>{0, 1, 2}, {2}},
        {"two copies by grey that are copies of each other", 3,
         {{{0, 1}, Answer::CopyByGrey}, {{0, 2}, Answer::CopyByGrey}, {{1, 2}, Answer::Copy}}, QList<int>{0, 1, 2},
         {}},
        {"two copies by grey of other colours and nothing else", 3,
         {{{0, 1}, Answer::CopyByGrey}, {{0, 2}, Answer::CopyByGrey}, {{1, 2}, Answer::OtherColour}},
         std::nullopt, {}},
        {"a keeper without colour that vouches for no copy it can be trusted on: the others without it", 4,
         {{{0, 1}, Answer::CopyByGrey},
          {{0, 2}, Answer::CopyByGrey},
          {{0, 3}, Answer::CopyByGrey},
          {{1, 2}, Answer::OtherColour},
          {{1, 3}, Answer::OtherColour},
          {{2, 3}, Answer::Copy}},
         QList<int>{2, 3}, {}},
        {"a refused picture stays out", 3,
         {{{0, 1}, Answer::Copy}, {{0, 2}, Answer::OtherColour}, {{1, 2}, Answer::Different}}, QList<int>{0, 1},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<FeaturePrint::Print> prints(size_t(c.pictures), any.print);
        const std::vector<CopyCheck::Layout> layouts(size_t(c.pictures), CopyCheck::Layout(any.detail));
        const CopyGroups::Judge judge = [&](const std::vector<CopyGroups::Pair>& pairs) {
            std::vector<Answer> said;
            for (const auto& [a, b] : pairs) {
                const auto found = c.answers.find({std::min(a, b), std::max(a, b)});
                said.push_back(found == c.answers.end() ? Answer::Different : found->second);
            }
            return std::optional(said);
        };
        const std::optional<QList<CopyGroups::Found>> found = CopyGroups::find(
            prints, layouts, 0.45f, [](const QList<int>&) { return qsizetype(0); }, judge, {});
        ASSERT_TRUE(found);
        if (!c.members) {
            EXPECT_TRUE(found->isEmpty());
            continue;
        }
        ASSERT_EQ(found->size(), 1);
        EXPECT_EQ(found->first().members, *c.members);
        EXPECT_EQ(found->first().keeper, c.members->first());
        EXPECT_EQ(found->first().onlyAlike, c.onlyAlike);
    }
}

TEST(SimilarPhotosTest, TheGreyCopyOfAnotherColoursGlyphIsShownBesideTheCopiesAsOnlyAlike)
{
    IndexedFolder folder;
    const QImage red = LookAlikePictures::glyph(QColor(220, 30, 30));
    folder.write(QStringLiteral("icons/red.png"), Photos::png(red));
    folder.write(QStringLiteral("icons/red q40.jpg"), Photos::jpeg(red, 40));
    folder.write(QStringLiteral("icons/blue grey.jpg"),
                 Photos::jpeg(Photos::grey(LookAlikePictures::glyph(QColor(30, 60, 220)))));
    folder.index();

    DuplicateScanner::Options options;
    options.threads = 2;
    const QList<DuplicateGroup> groups = DuplicateScanner::similarPhotoGroups(
        {}, folder.store(), DuplicateScanner::imageLimit, DuplicateScanner::similarityThreshold, {}, options);
    ASSERT_EQ(groups.size(), 1);
    const DuplicateGroup& group = groups.first();
    EXPECT_TRUE(group.keeper.name.startsWith(QStringLiteral("red"))) << group.keeper.name.toStdString();
    ASSERT_EQ(group.files.size(), 3);
    QStringList alike;
    for (const FileRecord& member : group.files) {
        if (group.onlyAlike.contains(member.id))
            alike.append(member.name);
    }
    EXPECT_EQ(alike, QStringList{QStringLiteral("blue grey.jpg")});
    // What the group frees is its one confirmed copy.
    for (const FileRecord& member : group.files) {
        if (member.name.startsWith(QStringLiteral("red")) && member.id != group.keeper.id) {
            EXPECT_EQ(group.wastedBytes(), member.size);
        }
    }
}

TEST(DuplicatesModelTest, AMemberThatOnlyLooksAlikeIsTickedOnlyByHandAndCountsOnlyThen)
{
    TempDir dir;
    IndexStore store(dir.file(QStringLiteral("lib.sqlite")));
    DuplicatesModel model(store);
    model.setMode(DuplicatesModel::Mode::Similar);
    // 1 kept, 2 and 3 its copies, 4 only looks alike.
    DuplicateGroup photos;
    photos.kind = DuplicateGroup::Kind::Similar;
    photos.files = {file(1, 1000), file(2, 300), file(3, 200), file(4, 4000)};
    photos.keeper = photos.files.first();
    photos.onlyAlike = {4};
    model.setSimilar({photos});
    const QString id = photos.id();

    struct Case {
        const char* what;
        std::function<void()> change;
        QList<int64_t> trashed;
        int64_t frees;
    };
    const QList<Case> cases{
        {"as scanned: the copies only", [] {}, {2, 3}, 500},
        {"the one alike ticked by hand", [&] { model.setTicked(id, 4, true); }, {2, 3, 4}, 4500},
        {"and unticked again", [&] { model.setTicked(id, 4, false); }, {2, 3}, 500},
        // Kept, it confirms none of the copies: nothing is ticked but by hand.
        {"the one alike kept", [&] { model.setKeeper(id, 4); }, {}, 0},
        {"a copy ticked by hand while the one alike is kept", [&] { model.setTicked(id, 2, true); }, {2}, 300},
        {"a copy kept again", [&] { model.setKeeper(id, 3); model.setTicked(id, 2, false); }, {1, 2}, 1300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        EXPECT_EQ(idsOf(model.filesToTrash()), c.trashed);
        EXPECT_EQ(model.filesToTrashCount(), c.trashed.size());
        EXPECT_EQ(model.selectedBytes(), c.frees);
        // The other figures of the photos (the header, Home) agree.
        EXPECT_EQ(model.similarBytes(), c.frees);
        EXPECT_EQ(model.freedBytes(photos), c.frees);
    }
    EXPECT_EQ(photos.wastedBytes(), 500);

    // Pruning: the one alike stays marked; a group left with no copy but
    // the ones alike is no group of copies.
    const QList<DuplicateGroup> lessOne = DuplicatesModel::pruned({photos}, {QStringLiteral("/p/2.jpg")});
    ASSERT_EQ(lessOne.size(), 1);
    EXPECT_EQ(lessOne.first().onlyAlike, (QSet<int64_t>{4}));
    EXPECT_EQ(lessOne.first().keeper.id, 1);
    EXPECT_TRUE(DuplicatesModel::pruned({photos}, {QStringLiteral("/p/2.jpg"), QStringLiteral("/p/3.jpg")})
                    .isEmpty());
    // The keeper gone: a new one among the confirmed copies, never the one alike.
    const QList<DuplicateGroup> keeperGone = DuplicatesModel::pruned({photos}, {QStringLiteral("/p/1.jpg")});
    ASSERT_EQ(keeperGone.size(), 1);
    EXPECT_NE(keeperGone.first().keeper.id, 4);
    EXPECT_EQ(keeperGone.first().onlyAlike, (QSet<int64_t>{4}));
}

TEST(SimilarPhotosTest, TheGreyCopyOfABottleOfAnotherColourBesideItsOriginalIsTickedNowhere)
{
    // The grey of the blue bottle's copy is what the red bottle's shades
    // could make too: it is no safer a copy of the red than of the blue,
    // and kept, it vouches for neither.
    IndexedFolder folder;
    const QImage red = Photos::objectOnWhite(QColor::fromHsl(0, 170, 110));
    const QImage blue = Photos::objectOnWhite(QColor::fromHsl(230, 170, 110));
    folder.write(QStringLiteral("shop/red.png"), Photos::png(red));
    folder.write(QStringLiteral("shop/red q40.jpg"), Photos::jpeg(red, 40));
    folder.write(QStringLiteral("shop/blue.png"), Photos::png(blue));
    folder.write(QStringLiteral("shop/blue grey.jpg"), Photos::jpeg(Photos::grey(blue)));
    folder.index();

    DuplicateScanner::Options options;
    options.threads = 2;
    const QList<DuplicateGroup> groups = DuplicateScanner::similarPhotoGroups(
        {}, folder.store(), DuplicateScanner::imageLimit, DuplicateScanner::similarityThreshold, {}, options);
    QStringList ticked, alike;
    for (const DuplicateGroup& group : groups) {
        for (const FileRecord& member : group.files) {
            if (group.onlyAlike.contains(member.id))
                alike.append(member.name);
            else if (member.id != group.keeper.id)
                ticked.append(member.name);
        }
    }
    // The red bottles are copies of each other; the grey one is ticked
    // nowhere, whether shown as only alike or left out.
    ASSERT_EQ(ticked.size(), 1) << ticked.join(", ").toStdString();
    EXPECT_TRUE(ticked.first().startsWith(QStringLiteral("red"))) << ticked.first().toStdString();
    EXPECT_TRUE(alike.isEmpty() || alike == QStringList{QStringLiteral("blue grey.jpg")})
        << alike.join(", ").toStdString();
}
