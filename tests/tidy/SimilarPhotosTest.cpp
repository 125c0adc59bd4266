// The similar-photo pass: prints, their distance, single-link clusters and
// the groups of an indexed folder of pictures.
#include "tidy/DuplicateScanner.h"

#include "IndexedFolder.h"
#include "index/IsolatedExtractor.h"
#include "index/ListingPlan.h"
#include "platform/Fixtures.h"
#include "platform/Photos.h"
#include "LookAlikePictures.h"

#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {
using Print = DuplicateScanner::Print;

// Runs the similar pass with the scanner's own image limit and threshold, on `threads` threads
// (three unless a test asks otherwise). Each progress fraction the pass reports is appended to
// `progress` when a list is given. With null the report is dropped, so callers that ignore
// progress still pass the pass a callable.
QList<DuplicateGroup> similarPass(IndexStore& store, const QSet<int64_t>& excluding = {},
                                  QList<double>* progress = nullptr, int threads = 3)
{
    DuplicateScanner::Options options;
    options.threads = threads;
    return DuplicateScanner::similarPhotoGroups(
        excluding, store, DuplicateScanner::imageLimit, DuplicateScanner::similarityThreshold,
        [&](double p) {
            if (progress)
                progress->append(p);
        },
        options);
}

// Gives the bare file names, not paths, in the group's own order, so a test can check that order
// against the library's listing. Two names in different folders, such as a/only.jpg and
// b/only.jpg, come out alike.
QStringList namesOf(const DuplicateGroup& group)
{
    QStringList names;
    for (const FileRecord& file : group.files)
        names.append(file.name);
    return names;
}

// Sorts the names so that a group compares equal whatever order the pass gave its files.
QStringList sortedNamesOf(const DuplicateGroup& group)
{
    QStringList names = namesOf(group);
    names.sort();
    return names;
}

// A table of distances between n items; missing pairs are far apart.
std::function<float(int, int)> table(const QHash<QPair<int, int>, float>& distances)
{
    // Looks up only the pair exactly as stored: {0, 1} in the table answers (0, 1) but not (1, 0).
    // Any pair not stored gives 10.0f. The hash is copied into the lambda, so the callable
    // outlives the caller's table.
    return [distances](int i, int j) { return distances.value({i, j}, 10.0f); };
}

// Writes in list order, so the tests can put originals first and rely on later files being younger
// copies.
void writeAll(IndexedFolder& folder, const QList<QPair<QString, QByteArray>>& files)
{
    for (const auto& [name, bytes] : files)
        folder.write(name, bytes);
}
// A note of a few lines of big dark words on white, the words set apart
// for each note, the layout the same.
QImage note(const QStringList& lines)
{
    // Every note shares one canvas of 800 × 600 white, one font and one near-black pen, so only
    // the words tell notes apart.
    QImage image(800, 600, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(44);
    painter.setFont(font);
    painter.setPen(QColor(20, 20, 20));
    for (qsizetype i = 0; i < lines.size(); ++i)
        painter.drawText(QPointF(60, 120 + 110 * double(i)), lines[i]);
    return image;
}

// Reads and stores the text of every picture in the folder, as the indexer
// does after its scan.
void readTexts(IndexedFolder& folder)
{
    // Only pictures are read, taken from the same Recent listing the library uses, capped at 100
    // rows; every folder in these tests holds fewer.
    FileFilter pictures;
    pictures.kinds = {FileKind::Image};
    IsolatedExtractor reader;
    for (const FileRecord& row : folder.store().fileRows().files(pictures, FileSort::Recent, 100)) {
        // Only a Text outcome with some text is stored. Any other outcome leaves the picture as if
        // recognition had not read it yet.
        const ExtractionOutcome outcome = reader.extract(row);
        if (outcome.status == ExtractionOutcome::Status::Text && !outcome.text.isEmpty())
            folder.store().passages().storeText(row.id, row, outcome.text, outcome.pages);
    }
}
} // namespace

TEST(SimilarPhotosTest, ClustersJoinChainsAndLinkOnlyBelowTheThreshold)
{
    // Every threshold check below is relative to the scanner's own constant, so these cases keep
    // holding if its value moves.
    const float t = DuplicateScanner::similarityThreshold;
    // A–B and B–C close, A–C far: one group of three.
    EXPECT_EQ(DuplicateScanner::clusters(3, table({{{0, 1}, 0.3f}, {{1, 2}, 0.3f}, {{0, 2}, 0.6f}}), t),
              (QList<QList<int>>{{0, 1, 2}}));
    // Exactly the threshold, or not a number, never links.
    EXPECT_TRUE(DuplicateScanner::clusters(2, table({{{0, 1}, t}}), t).isEmpty());
    // A NaN distance is expected not to link, just as any `<` test against NaN is false.
    EXPECT_TRUE(DuplicateScanner::clusters(2, table({{{0, 1}, std::numeric_limits<float>::quiet_NaN()}}), t)
                    .isEmpty());
    // The largest float below `t` links, while `t` itself does not, so linking is strictly below
    // the threshold.
    EXPECT_EQ(DuplicateScanner::clusters(2, table({{{0, 1}, std::nextafter(t, 0.0f)}}), t),
              (QList<QList<int>>{{0, 1}}));
    // Lists in ascending order, ordered by their first item.
    EXPECT_EQ(DuplicateScanner::clusters(
                  7, table({{{1, 4}, 0.1f}, {{0, 3}, 0.1f}, {{2, 6}, 0.1f}, {{3, 5}, 0.1f}}), t),
              (QList<QList<int>>{{0, 3, 5}, {1, 4}, {2, 6}}));
    // No items and one lone item both give no clusters. A single picture never forms a group.
    EXPECT_TRUE(DuplicateScanner::clusters(0, table({}), t).isEmpty());
    EXPECT_TRUE(DuplicateScanner::clusters(1, table({}), t).isEmpty());
}

// The first case is the Euclidean distance: {3, 4} against {0, 0} gives sqrt(9 + 16) = 5. Empty
// prints, or prints of unequal length, count as infinitely far apart.
TEST(SimilarPhotosTest, DistanceOfPrints)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        Print a;
        Print b;
        float distance;
    };
    // The 63-float case gives sqrt(63), one unit per lane. A full-length print gives only
    // sqrt(shapeLength), so the colour part of a print adds nothing to this distance.
    const QList<Case> cases{
        {{3, 4}, {0, 0}, 5},
        {{1, 2, 3}, {1, 2, 3}, 0},
        {{}, {}, inf},
        {{}, {1}, inf},
        {{1}, {}, inf},
        {{1, 2}, {1, 2, 3}, inf},
        // Long enough for the vector lanes and a tail.
        {Print(63, 1.0f), Print(63, 0.0f), std::sqrt(63.0f)},
        // A whole print: its shape alone, colour compared apart from it.
        {Print(FeaturePrint::length, 1.0f), Print(FeaturePrint::length, 0.0f),
         std::sqrt(float(FeaturePrint::shapeLength))},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(DuplicateScanner::distance(c.a, c.b), c.distance);
}

TEST(SimilarPhotosTest, StoredPrintsAreLittleEndianFloatsBackToBack)
{
    // As IEEE floats, 1.0f is 0x3f800000 and -2.0f is 0xc0000000. Written little-endian, one after
    // the other, they give 00 00 80 3f then 00 00 00 c0.
    const QByteArray blob = DuplicateScanner::encodePrint({1.0f, -2.0f});
    EXPECT_EQ(blob.toHex(), QByteArrayLiteral("0000803f000000c0"));
    EXPECT_EQ(DuplicateScanner::decodePrint(blob), (Print{1.0f, -2.0f}));
    // Four bytes decode to one float. Three bytes make no whole float and decode to an empty
    // print.
    EXPECT_TRUE(DuplicateScanner::decodePrint(QByteArray::fromHex("0000803f")).size() == 1);
    EXPECT_TRUE(DuplicateScanner::decodePrint(QByteArray::fromHex("000080")).empty());
    // A trailing partial float is dropped: 9 bytes give 2 floats.
    EXPECT_EQ(DuplicateScanner::decodePrint(blob + QByteArray(1, 'x')).size(), 2u);
}

TEST(SimilarPhotosTest, NearCopiesOfOnePhotoFormOneGroupThatKeepsTheLargest)
{
    IndexedFolder folder;
    const QImage photo = Photos::photo(1);
    // The original first: the copies made of it are younger.
    writeAll(folder, {
                         {QStringLiteral("camera/photo.jpg"), Photos::jpeg(photo, 95)},
                         {QStringLiteral("edited/brighter.jpg"), Photos::jpeg(Photos::brighter(photo))},
                         {QStringLiteral("web/small.png"), Photos::png(Photos::half(photo))},
                         {QStringLiteral("other/different.jpg"), Photos::jpeg(Photos::photo(2))},
                         {QStringLiteral("shared/q40.jpg"), Photos::jpeg(photo, 40)},
                         {QStringLiteral("shared/grey.jpg"), Photos::jpeg(Photos::grey(photo))},
                         {QStringLiteral("shared/crop.jpg"), Photos::jpeg(Photos::cropped(photo, 3))},
                         {QStringLiteral("other/another.png"), Photos::png(Photos::photo(3))},
                         // Never looked at: kinds of picture that are not photos, and screenshots.
                         {QStringLiteral("web/photo.gif"),
                          [&] {
                              // The GIF bytes are made in place through a QBuffer, to show that
                              // this kind of picture is skipped even when it shows the same photo.
                              QByteArray bytes;
                              QBuffer buffer(&bytes);
                              buffer.open(QIODevice::WriteOnly);
                              photo.save(&buffer, "gif");
                              return bytes;
                          }()},
                         {QStringLiteral("Screenshot 2024-05-01 at 10.00.00.png"), Photos::png(photo)},
                     });
    folder.index();

    QList<double> progress;
    // Runs on three threads, the helper's default, and records progress for the check further
    // down.
    const QList<DuplicateGroup> groups = similarPass(folder.store(), {}, &progress);
    // One group only: different.jpg and another.png are other photos, and the GIF and the
    // screenshot are never looked at.
    ASSERT_EQ(groups.size(), 1);
    const DuplicateGroup& group = groups.first();
    EXPECT_EQ(group.kind, DuplicateGroup::Kind::Similar);
    // Most recent first, as the library lists pictures.
    FileFilter pictures;
    pictures.kinds = {FileKind::Image};
    QStringList recentFirst;
    // Builds the expected order by filtering the store's Recent listing down to the group's
    // members.
    for (const FileRecord& file : folder.store().fileRows().files(pictures, FileSort::Recent, 100)) {
        if (namesOf(group).contains(file.name))
            recentFirst.append(file.name);
    }
    EXPECT_EQ(namesOf(group), recentFirst);
    QStringList members = namesOf(group);
    members.sort();
    EXPECT_EQ(members, (QStringList{QStringLiteral("brighter.jpg"), QStringLiteral("crop.jpg"),
                                    QStringLiteral("grey.jpg"), QStringLiteral("photo.jpg"),
                                    QStringLiteral("q40.jpg"), QStringLiteral("small.png")}));
    // The most pixels; of equal pixels, all of them JPEGs, the oldest.
    EXPECT_EQ(group.keeper.name, QStringLiteral("photo.jpg"));
    // In this run the pass reported only its start and its end.
    EXPECT_EQ(progress, (QList<double>{0.0, 1.0}));

    // The same groups whatever the number of threads making prints, and none from a stopped pass.
    for (int threads : {1, 6}) {
        // Adopting a new version drops every stored print, so each thread count really makes its
        // prints rather than reading the first run's.
        folder.store().duplicateFacts().adoptFeaturePrintVersion(FeaturePrint::version +
                                                                 1); // every print made again
        EXPECT_EQ(similarPass(folder.store(), {}, nullptr, threads), groups) << threads << " threads";
    }
    // A token cancelled before the pass starts gives an empty result, not partial groups.
    DuplicateScanner::Options stopped;
    stopped.token.cancel();
    EXPECT_TRUE(DuplicateScanner::similarPhotoGroups({}, folder.store(), DuplicateScanner::imageLimit,
                                                     DuplicateScanner::similarityThreshold, {}, stopped)
                    .isEmpty());

    // A file of an identical group is never a candidate.
    const QList<DuplicateGroup> without =
        similarPass(folder.store(), {folder.record(QStringLiteral("camera/photo.jpg")).id});
    ASSERT_EQ(without.size(), 1);
    EXPECT_FALSE(namesOf(without.first()).contains(QStringLiteral("photo.jpg")));
    EXPECT_EQ(without.first().keeper.name,
              QStringLiteral("brighter.jpg")); // 640 × 480, and older than the others
}

TEST(SimilarPhotosTest, PrintsAreMadeOnceAndAgainWhenTheDescriptorChanges)
{
    IndexedFolder folder;
    const QImage photo = Photos::photo(4);
    writeAll(folder, {{QStringLiteral("a.jpg"), Photos::jpeg(photo)},
                      {QStringLiteral("b.jpg"), Photos::jpeg(photo, 50)},
                      {QStringLiteral("c.jpg"), Photos::jpeg(Photos::photo(5))}});
    folder.index();
    // a.jpg and b.jpg are one photo at two qualities, and c.jpg is another photo, so one group is
    // expected.
    ASSERT_EQ(similarPass(folder.store()).size(), 1);
    const QList<int64_t> ids{folder.record(QStringLiteral("a.jpg")).id,
                             folder.record(QStringLiteral("b.jpg")).id,
                             folder.record(QStringLiteral("c.jpg")).id};
    const QHash<int64_t, QByteArray> stored = folder.store().duplicateFacts().featurePrints(ids);
    ASSERT_EQ(stored.size(), 3);
    // Each stored blob is a print with its detail, at the fixed size the scanner writes.
    for (const QByteArray& blob : stored)
        EXPECT_EQ(blob.size(), DuplicateScanner::storedDescriptionSize);

    // Gone from the disk, yet still grouped by its stored print: it was not read again.
    ASSERT_TRUE(QFile::remove(folder.path(QStringLiteral("b.jpg"))));
    // b.jpg is gone from disk, so it can only stay grouped if its stored print was used.
    ASSERT_EQ(similarPass(folder.store()).size(), 1);

    // Prints of another descriptor version are all made again, once.
    EXPECT_TRUE(folder.store().duplicateFacts().adoptFeaturePrintVersion(FeaturePrint::version + 1));
    // After the version change, b.jpg cannot be read again and has no print, so a.jpg is left
    // alone.
    EXPECT_TRUE(similarPass(folder.store()).isEmpty());
    // Only a.jpg and c.jpg get new prints; b.jpg, unreadable, gets none.
    EXPECT_EQ(folder.store().duplicateFacts().featurePrints(ids).size(), 2);
    // False is expected, as the pass above has already brought the store to the current version.
    EXPECT_FALSE(folder.store().duplicateFacts().adoptFeaturePrintVersion(FeaturePrint::version));
}

TEST(SimilarPhotosTest, TheRowsAListingReadsLeaveTheStoredPrintsOut)
{
    // A print with its detail is some 17 KB: a listing that sorts its rows
    // would carry them all through the sort, for every picture listed.
    IndexedFolder folder;
    writeAll(folder, {{QStringLiteral("a.jpg"), Photos::jpeg(Photos::photo(8))},
                      {QStringLiteral("b.png"), Photos::png(Photos::photo(9))}});
    folder.index();
    // Two different photos make no group, but the pass still stores a print for each.
    ASSERT_TRUE(similarPass(folder.store()).isEmpty());
    for (const char* name : {"a.jpg", "b.png"}) {
        const FileRecord record = folder.record(QString::fromLatin1(name));
        ASSERT_EQ(folder.store().duplicateFacts().featurePrints({record.id}).value(record.id).size(),
                  DuplicateScanner::storedDescriptionSize);
    }
    FileFilter pictures;
    pictures.kinds = {FileKind::Image};
    const FileFilter::Condition condition = pictures.whereClause();
    for (const FileSort sort : {FileSort::Recent, FileSort::Name}) {
        for (const int64_t limit : {1, 4000}) {
            QList<SQLValue> binds = condition.binds;
            // The listing's binds are the filter's own binds, then the limit and an offset of 0,
            // in that order.
            binds << SQLValue::integer(limit) << SQLValue::integer(0);
            SQLiteDatabase& db = folder.store().db();
            const QList<SQLRow> rows = db.query(ListingPlan::statement(db, condition, sort, limit, 0), binds);
            // A limit of 1 gives one row, and a limit of 4000 gives both files.
            ASSERT_EQ(rows.size(), std::min<int64_t>(limit, 2));
            for (const SQLRow& row : rows) {
                // The listing row must not carry the print column at all.
                EXPECT_LT(row.indexOf(QStringLiteral("feature_print")), 0);
                // Every column a record reads is there.
                const FileRecord record = FileRecord::fromRow(row);
                // Reading the whole row back and comparing records shows that leaving the print
                // out cost no field a record needs.
                const QList<SQLRow> whole =
                    db.query(QStringLiteral("SELECT f.* FROM files f WHERE id = ?"), {SQLValue::integer(record.id)});
                ASSERT_EQ(whole.size(), 1);
                EXPECT_EQ(record, FileRecord::fromRow(whole.first()));
            }
        }
    }
}

TEST(SimilarPhotosTest, StoredPrintsWithoutTheirDetailGroupNothing)
{
    IndexedFolder folder;
    QList<QPair<QString, QByteArray>> files;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "short.jpg", "long.jpg", "tiny.jpg"})
        files.append({QString::fromLatin1(name), Photos::jpeg(Photos::photo(int(files.size()) + 10))});
    writeAll(folder, files);
    folder.index();
    // Adopting the current version makes the hand-stored prints below count as current, so the
    // pass does not make them again.
    folder.store().duplicateFacts().adoptFeaturePrintVersion(FeaturePrint::version);
    auto id = [&](const char* name) { return folder.record(QString::fromLatin1(name)).id; };
    // A 63-float print that is zero except its first value, so the distance between at(x) and
    // at(y) is |x − y|.
    auto at = [](float x) {
        Print print(63, 0.0f);
        print[0] = x;
        return print;
    };
    // A–B and B–C closer than the threshold, A–C farther: they look alike,
    // but nothing shows them to be copies.
    folder.store().duplicateFacts().storeFeaturePrint(id("a.jpg"), DuplicateScanner::encodePrint(at(0.0f)));
    folder.store().duplicateFacts().storeFeaturePrint(id("b.jpg"), DuplicateScanner::encodePrint(at(0.0f)));
    folder.store().duplicateFacts().storeFeaturePrint(id("c.jpg"), DuplicateScanner::encodePrint(at(0.3f)));
    // Prints of other lengths never link, and a print of 3 bytes is empty.
    Print shorter(10, 0.0f);
    folder.store().duplicateFacts().storeFeaturePrint(id("short.jpg"),
                                                      DuplicateScanner::encodePrint(shorter));
    folder.store().duplicateFacts().storeFeaturePrint(id("long.jpg"),
                                                      DuplicateScanner::encodePrint(Print(200, 0.0f)));
    // Three bytes are not a whole float, so this blob decodes to an empty print.
    folder.store().duplicateFacts().storeFeaturePrint(id("tiny.jpg"), QByteArray("abc"));

    // Close prints alone group nothing: with no detail stored, the expected result is that no pair
    // is confirmed as a copy.
    EXPECT_TRUE(similarPass(folder.store()).isEmpty());
    // Cached, so not made again.
    EXPECT_EQ(folder.store().duplicateFacts().featurePrints({id("tiny.jpg")}).value(id("tiny.jpg")),
              QByteArray("abc"));

    // A print stored with its detail reads back whole; any other blob is a print alone.
    const std::optional<FeaturePrint::Described> made = FeaturePrint::describeImage(Photos::photo(1));
    ASSERT_TRUE(made);
    const QByteArray blob = DuplicateScanner::encodeDescribed(*made);
    ASSERT_EQ(blob.size(), DuplicateScanner::storedDescriptionSize);
    const FeaturePrint::Described back = DuplicateScanner::decodeDescribed(blob);
    EXPECT_EQ(back.print, made->print);
    EXPECT_EQ(back.detail, made->detail);
    // A bare print blob decodes to that print with no detail.
    EXPECT_EQ(DuplicateScanner::decodeDescribed(DuplicateScanner::encodePrint(at(0.5f))).print, at(0.5f));
    // One byte short of the full size, the blob is not read as a print with detail, so its detail
    // comes back empty.
    EXPECT_TRUE(DuplicateScanner::decodeDescribed(blob.chopped(1)).detail.grey.empty());
}

TEST(SimilarPhotosTest, BadPicturesAreLeftOutQuietly)
{
    IndexedFolder folder;
    const QImage photo = Photos::photo(20);
    const QByteArray jpeg = Photos::jpeg(photo);
    folder.write(QStringLiteral("photo.jpg"), jpeg);
    // The first third of a valid JPEG, which decoders may partly render.
    folder.write(QStringLiteral("truncated.jpg"), jpeg.left(jpeg.size() / 3));
    // A flat grey picture: its expected outcome, checked below, is that no print is stored.
    QImage grey(400, 300, QImage::Format_RGB32);
    grey.fill(QColor(128, 128, 128));
    folder.write(QStringLiteral("grey.png"), Photos::png(grey));
    // A PNG whose header claims 20000 × 20000, well past the image limit.
    folder.write(QStringLiteral("huge.png"), Fixtures::pngClaiming(20000, 20000));
    folder.write(QStringLiteral("text.jpg"), QByteArray("not a picture at all"));
    folder.write(QStringLiteral("empty.jpg"), QByteArray());
    // Written as a real JPEG so that indexing records it, then swapped below for a FIFO. Opening a
    // FIFO for reading blocks until a writer appears, so the pass must not stall on it.
    folder.write(QStringLiteral("pipe.jpg"), jpeg);
    // HEIC writing needs an HEVC encoder. Without one the test records a failure but still checks
    // the other files.
    const bool heic = Photos::writeHeic(folder.path(QStringLiteral("phone.heic")), Photos::cropped(photo, 2));
    if (!heic)
        ADD_FAILURE() << "libheif has no HEVC encoder here: HEIC pictures went untested";
    folder.index();
    const QString pipe = folder.path(QStringLiteral("pipe.jpg"));
    ASSERT_TRUE(QFile::remove(pipe));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);

    const QList<DuplicateGroup> groups = similarPass(folder.store());
    // A truncated picture decodes as far as it goes, and may or may not look like the photo.
    if (heic) {
        ASSERT_FALSE(groups.isEmpty());
        QStringList names = namesOf(groups.first());
        // The truncated picture may or may not join, so it is removed before the names are
        // compared.
        names.removeAll(QStringLiteral("truncated.jpg"));
        names.sort();
        EXPECT_EQ(names, (QStringList{QStringLiteral("phone.heic"), QStringLiteral("photo.jpg")}));
    }
    // None of these files gets a stored print, and none of them stopped the pass.
    for (const char* name : {"grey.png", "huge.png", "text.jpg", "empty.jpg", "pipe.jpg"}) {
        const int64_t id = folder.record(QString::fromLatin1(name)).id;
        EXPECT_FALSE(folder.store().duplicateFacts().featurePrints({id}).contains(id)) << name;
    }
}

TEST(SimilarPhotosTest, NamesOfOnePictureAreOnePicture)
{
    IndexedFolder folder;
    const QImage photo = Photos::photo(91);
    const QString only = folder.write(QStringLiteral("a/only.jpg"), Photos::jpeg(photo));
    folder.dir().mkdir(QStringLiteral("root/b"));
    // A hard link: b/only.jpg is a second name for the same file, not a copy.
    ASSERT_EQ(::link(QFile::encodeName(only).constData(),
                     QFile::encodeName(folder.path(QStringLiteral("b/only.jpg"))).constData()),
              0);
    const QImage other = Photos::photo(92);
    const QString kept = folder.write(QStringLiteral("c/other.jpg"), Photos::jpeg(other));
    // A hard link to other.jpg, again one picture under two names.
    ASSERT_EQ(::link(QFile::encodeName(kept).constData(),
                     QFile::encodeName(folder.path(QStringLiteral("c/other link.jpg"))).constData()),
              0);
    // A real copy at half size, stored as its own file.
    folder.write(QStringLiteral("c/other small.jpg"), Photos::jpeg(Photos::half(other)));
    folder.index();

    // A picture and its second name: no group. A picture with a second name
    // and a real smaller copy: one group of two, one name each.
    const QList<DuplicateGroup> groups = similarPass(folder.store());
    ASSERT_EQ(groups.size(), 1);
    ASSERT_EQ(groups.first().files.size(), 2);
    EXPECT_TRUE(namesOf(groups.first()).contains(QStringLiteral("other small.jpg")));
    // The group holds one name of other.jpg and the small copy, so the wasted bytes are just the
    // small copy's size.
    EXPECT_EQ(groups.first().wastedBytes(), folder.record(QStringLiteral("c/other small.jpg")).size);

    // A name excluded (it is in an identical group) takes its other names along.
    const QList<DuplicateGroup> without =
        similarPass(folder.store(), {folder.record(QStringLiteral("c/other.jpg")).id});
    EXPECT_TRUE(without.isEmpty());
}

TEST(SimilarPhotosTest, PicturesOfOneLayoutWithOtherWordsAreNotSimilarBeforeOrAfterTheirTextIsRead)
{
    IndexedFolder folder;
    const QList<QStringList> notes{
        {QStringLiteral("Buy fresh bread"), QStringLiteral("Call the plumber"),
         QStringLiteral("Water the garden")},
        {QStringLiteral("Return library books"), QStringLiteral("Paint the fence"),
         QStringLiteral("Feed the cat")},
        {QStringLiteral("Book dentist visit"), QStringLiteral("Wash winter coats"),
         QStringLiteral("Pay the rent")},
        {QStringLiteral("Order printer paper"), QStringLiteral("Mend the bicycle"),
         QStringLiteral("Phone grandma")},
    };
    // Four notes with the same layout and different words.
    for (qsizetype i = 0; i < notes.size(); ++i)
        folder.write(QStringLiteral("notes/note-%1.png").arg(i), Photos::png(note(notes[i])));
    // Near-copies of the first note still belong together.
    const QImage first = note(notes.first());
    // A low-quality copy and a grey half-size copy of the first note.
    folder.write(QStringLiteral("copies/q40.jpg"), Photos::jpeg(first, 40));
    folder.write(QStringLiteral("copies/grey-small.jpg"), Photos::jpeg(Photos::grey(Photos::half(first))));
    folder.index();

    const QStringList expected{QStringLiteral("grey-small.jpg"), QStringLiteral("note-0.png"),
                               QStringLiteral("q40.jpg")};
    // As on a first run, while recognition has read nothing yet.
    QList<DuplicateGroup> groups = similarPass(folder.store());
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(sortedNamesOf(groups.first()), expected);
    // And once every text is read, and a copy's recognition read other words.
    readTexts(folder);
    const FileRecord copy = folder.record(QStringLiteral("copies/q40.jpg"));
    // Gives the q40 copy a misread text, to show that a copy whose words read differently still
    // groups with its original.
    ASSERT_TRUE(folder.store().passages().storeText(copy.id, copy, QStringLiteral("Bvy fnesh hread\nCall"),
                                                    std::nullopt));
    groups = similarPass(folder.store());
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(sortedNamesOf(groups.first()), expected);
}

TEST(SimilarPhotosTest, ObjectsOfOneOutlineInOtherColoursAreNotSimilar)
{
    IndexedFolder folder;
    // The red bottle. The others below keep the same saturation and lightness and change only the
    // hue: 60, 120 and 230.
    const QImage red = Photos::objectOnWhite(QColor::fromHsl(0, 170, 110));
    folder.write(QStringLiteral("shop/red.jpg"), Photos::jpeg(red));
    for (const auto& [name, hue] : QList<QPair<QString, int>>{
             {QStringLiteral("orange"), 60}, {QStringLiteral("green"), 120}, {QStringLiteral("blue"), 230}})
        folder.write(QStringLiteral("shop/%1.jpg").arg(name),
                     Photos::jpeg(Photos::objectOnWhite(QColor::fromHsl(hue, 170, 110))));
    // Its copies, a grey one too, still go with the red bottle; the grey
    // copy, which links to every bottle, joins none of the others to it.
    folder.write(QStringLiteral("copies/red q40.jpg"), Photos::jpeg(red, 40));
    // A grey half-size copy, which carries no hue to tell it from the other bottles.
    folder.write(QStringLiteral("copies/red grey.jpg"), Photos::jpeg(Photos::grey(Photos::half(red))));
    folder.index();

    // Only the red bottle and its two copies group; the other colours stay apart.
    const QList<DuplicateGroup> groups = similarPass(folder.store());
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(sortedNamesOf(groups.first()),
              (QStringList{QStringLiteral("red grey.jpg"), QStringLiteral("red q40.jpg"),
                           QStringLiteral("red.jpg")}));
}

TEST(SimilarPhotosTest, PicturesOnlyTheirDetailOrColourTellsApartGoOnlyWithTheirOwnCopies)
{
    IndexedFolder folder;
    using LookAlikePictures::Filter;
    const QImage photo = Photos::photo(31);
    const QImage meme =
        LookAlikePictures::captioned(photo, QStringLiteral("MONDAY MORNING"), QStringLiteral("EVERY WEEK"));
    // A star field whose half-size copy is expected to group with it; starField(2) must stay apart
    // from both.
    const QImage stars = LookAlikePictures::starField(1);
    // Originals first: copies are younger.
    writeAll(folder, {
                         {QStringLiteral("icons/red.png"), Photos::png(LookAlikePictures::glyph(QColor(220, 30, 30)))},
                         {QStringLiteral("icons/blue.png"), Photos::png(LookAlikePictures::glyph(QColor(30, 60, 220)))},
                         {QStringLiteral("icons/green.png"), Photos::png(LookAlikePictures::glyph(QColor(20, 160, 40)))},
                         {QStringLiteral("sky/one.jpg"), Photos::jpeg(stars)},
                         {QStringLiteral("sky/two.jpg"), Photos::jpeg(LookAlikePictures::starField(2))},
                         {QStringLiteral("codes/one.png"), Photos::png(LookAlikePictures::code(1))},
                         {QStringLiteral("codes/two.png"), Photos::png(LookAlikePictures::code(2))},
                         {QStringLiteral("memes/monday.jpg"), Photos::jpeg(meme)},
                         {QStringLiteral("memes/cat.jpg"),
                          Photos::jpeg(LookAlikePictures::captioned(photo, QStringLiteral("MY CAT WHEN"),
                                                                    QStringLiteral("THE BOX ARRIVES")))},
                         {QStringLiteral("photos/photo.jpg"), Photos::jpeg(photo)},
                         {QStringLiteral("copies/one small.jpg"), Photos::jpeg(Photos::half(stars))},
                         {QStringLiteral("copies/monday sepia.jpg"),
                          Photos::jpeg(LookAlikePictures::filtered(meme, Filter::Sepia))},
                         {QStringLiteral("copies/photo sepia.jpg"),
                          Photos::jpeg(LookAlikePictures::filtered(photo, Filter::Sepia))},
                         {QStringLiteral("copies/photo warm.jpg"),
                          Photos::jpeg(LookAlikePictures::filtered(photo, Filter::Warm))},
                         {QStringLiteral("copies/photo cool.jpg"),
                          Photos::jpeg(LookAlikePictures::filtered(photo, Filter::Cool))},
                     });
    folder.index();

    // Three groups: the meme with its sepia copy, the stars with their small copy, and the photo
    // with its three filtered copies. The icons, the codes and the cat meme stay alone.
    const QList<QStringList> expected{
        {QStringLiteral("monday sepia.jpg"), QStringLiteral("monday.jpg")},
        {QStringLiteral("one small.jpg"), QStringLiteral("one.jpg")},
        {QStringLiteral("photo cool.jpg"), QStringLiteral("photo sepia.jpg"), QStringLiteral("photo warm.jpg"),
         QStringLiteral("photo.jpg")},
    };
    // The same groups are expected before and after every picture's text is read.
    for (const bool read : {false, true}) {
        if (read)
            readTexts(folder);
        QList<QStringList> found;
        for (const DuplicateGroup& group : similarPass(folder.store()))
            found.append(sortedNamesOf(group));
        // Sorting the sorted name lists makes the check independent of the order in which the pass
        // returns its groups.
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, expected) << (read ? "text read" : "no text read");
    }
}
