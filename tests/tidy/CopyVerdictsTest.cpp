// What the copy check says of a pair of pictures is kept in the library: a
// pass over pictures that did not change checks none again, a changed
// picture is checked again, a verdict goes with its rows, and a cancel
// amid the checks keeps what was checked and finds nothing.
#include "tidy/DuplicateScanner.h"

#include "IndexedFolder.h"
#include "LookAlikePictures.h"
#include "platform/Photos.h"

#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

namespace {
// A similar pass that counts the checks it runs; `onCheck` is called with
// each check's number, from 1.
QList<DuplicateGroup> countedPass(IndexStore& store, std::atomic<int>& checks,
                                  const std::function<void(int)>& onCheck = {}, int threads = 3,
                                  const CancellationToken& token = {})
{
    checks = 0;
    DuplicateScanner::Options options;
    options.threads = threads;
    options.token = token;
    options.copyCheck = [&](const CopyCheck::Prepared& a, const CopyCheck::Prepared& b) {
        const int made = ++checks;
        if (onCheck)
            onCheck(made);
        return CopyCheck::answer(a, b);
    };
    return DuplicateScanner::similarPhotoGroups({}, store, DuplicateScanner::imageLimit,
                                                DuplicateScanner::similarityThreshold, {}, options);
}

QList<QStringList> namesOf(const QList<DuplicateGroup>& groups)
{
    QList<QStringList> found;
    for (const DuplicateGroup& group : groups) {
        QStringList names;
        for (const FileRecord& file : group.files)
            names.append(file.name);
        names.sort();
        found.append(names);
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Copies of a photo and of the same photo under a caption, which looks like
// it and is none of its copies, and a photo of its own with a copy.
void writePictures(IndexedFolder& folder)
{
    const QImage photo = Photos::photo(41);
    const QImage captioned =
        LookAlikePictures::captioned(photo, QStringLiteral("SUNDAY WALK"), QStringLiteral("BY THE LAKE"));
    const QImage other = Photos::photo(42);
    folder.write(QStringLiteral("photo.png"), Photos::png(photo));
    folder.write(QStringLiteral("captioned.png"), Photos::png(captioned));
    folder.write(QStringLiteral("other.png"), Photos::png(other));
    folder.write(QStringLiteral("copies/photo q40.jpg"), Photos::jpeg(photo, 40));
    folder.write(QStringLiteral("copies/photo small.png"), Photos::png(Photos::half(photo)));
    folder.write(QStringLiteral("copies/captioned q40.jpg"), Photos::jpeg(captioned, 40));
    folder.write(QStringLiteral("copies/other grey.jpg"), Photos::jpeg(Photos::grey(other)));
    folder.index();
}

const QList<QStringList> kGroups{
    {QStringLiteral("captioned q40.jpg"), QStringLiteral("captioned.png")},
    {QStringLiteral("other grey.jpg"), QStringLiteral("other.png")},
    {QStringLiteral("photo q40.jpg"), QStringLiteral("photo small.png"), QStringLiteral("photo.png")},
};

QList<int64_t> idsOf(IndexedFolder& folder)
{
    QList<int64_t> ids;
    for (const char* name : {"photo.png", "captioned.png", "other.png", "copies/photo q40.jpg",
                             "copies/photo small.png", "copies/captioned q40.jpg", "copies/other grey.jpg"})
        ids.append(folder.record(QString::fromLatin1(name)).id);
    return ids;
}
} // namespace

TEST(CopyVerdictsTest, AnUnchangedLibraryIsCheckedOnceAndAChangedPictureAgain)
{
    IndexedFolder folder;
    writePictures(folder);
    std::atomic<int> checks{0};
    ASSERT_EQ(namesOf(countedPass(folder.store(), checks)), kGroups);
    const int everyPair = checks;
    ASSERT_GT(everyPair, 0);

    // Again: every verdict is known, whatever the number of threads.
    for (int threads : {3, 1}) {
        EXPECT_EQ(namesOf(countedPass(folder.store(), checks, {}, threads)), kGroups) << threads << " threads";
        EXPECT_EQ(checks, 0) << threads << " threads";
    }

    // One picture written again with other contents: only its own pairs are checked.
    const QImage photo = Photos::photo(41);
    folder.write(QStringLiteral("copies/photo q40.jpg"), Photos::jpeg(photo, 60));
    folder.index();
    EXPECT_EQ(namesOf(countedPass(folder.store(), checks)), kGroups);
    EXPECT_GT(checks, 0);
    EXPECT_LT(checks, everyPair);
    EXPECT_EQ(namesOf(countedPass(folder.store(), checks)), kGroups);
    EXPECT_EQ(checks, 0);

    // Another version of the check, or of the prints, makes every verdict anew.
    EXPECT_TRUE(folder.store().duplicateFacts().adoptCopyCheckVersion(CopyCheck::version + 1));
    EXPECT_EQ(namesOf(countedPass(folder.store(), checks)), kGroups);
    EXPECT_EQ(checks, everyPair);
    EXPECT_FALSE(folder.store().duplicateFacts().adoptCopyCheckVersion(CopyCheck::version));
    EXPECT_TRUE(folder.store().duplicateFacts().adoptFeaturePrintVersion(FeaturePrint::version + 1));
    EXPECT_EQ(namesOf(countedPass(folder.store(), checks)), kGroups);
    EXPECT_EQ(checks, everyPair);
}

TEST(CopyVerdictsTest, AVerdictGoesWithEitherOfItsRows)
{
    IndexedFolder folder;
    writePictures(folder);
    std::atomic<int> checks{0};
    ASSERT_EQ(namesOf(countedPass(folder.store(), checks)), kGroups);
    const QList<int64_t> ids = idsOf(folder);
    const QList<CopyVerdict> kept = folder.store().duplicateFacts().copyVerdicts(ids);
    ASSERT_EQ(kept.size(), checks);

    const int64_t gone = folder.record(QStringLiteral("photo.png")).id;
    auto mentions = [](const QList<CopyVerdict>& verdicts, int64_t id) {
        return std::count_if(verdicts.begin(), verdicts.end(),
                             [id](const CopyVerdict& v) { return v.first == id || v.second == id; });
    };
    ASSERT_GT(mentions(kept, gone), 0);
    ASSERT_TRUE(QFile::remove(folder.path(QStringLiteral("photo.png"))));
    folder.index();
    const QList<CopyVerdict> left = folder.store().duplicateFacts().copyVerdicts(ids);
    EXPECT_EQ(mentions(left, gone), 0);
    EXPECT_EQ(left.size(), kept.size() - mentions(kept, gone));

    // A verdict on a row that has gone is not kept.
    const int64_t other = folder.record(QStringLiteral("other.png")).id;
    folder.store().duplicateFacts().storeCopyVerdicts({{std::min(gone, other), std::max(gone, other), 1, 2, true}});
    EXPECT_EQ(folder.store().duplicateFacts().copyVerdicts(ids), left);
}

TEST(CopyVerdictsTest, ACancelAmidTheChecksFindsNothingAndKeepsWhatWasChecked)
{
    IndexedFolder folder;
    writePictures(folder);
    std::atomic<int> checks{0};
    CancellationToken token;
    // One thread: the third check's verdict is made as the cancel comes, and is not taken.
    const QList<DuplicateGroup> stopped =
        countedPass(folder.store(), checks, [&](int made) { if (made == 3) token.cancel(); }, 1, token);
    EXPECT_TRUE(stopped.isEmpty());
    EXPECT_EQ(checks, 3);
    EXPECT_EQ(folder.store().duplicateFacts().copyVerdicts(idsOf(folder)).size(), 2);

    // The next pass finds every group, checking only what was not checked before.
    ASSERT_EQ(namesOf(countedPass(folder.store(), checks)), kGroups);
    const int rest = checks;
    folder.store().duplicateFacts().adoptCopyCheckVersion(CopyCheck::version + 1);
    ASSERT_EQ(namesOf(countedPass(folder.store(), checks)), kGroups);
    EXPECT_EQ(rest, checks - 2);
}
