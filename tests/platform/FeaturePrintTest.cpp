// Feature prints of pictures: near-copies close, different photos far, and
// no print for what is not a picture or has no shape.
#include "platform/FeaturePrint.h"

#include "Fixtures.h"
#include "Photos.h"
#include "support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cmath>
#include <sys/stat.h>

namespace {
// The distance below which the duplicate finder links two photos.
constexpr float kLinkDistance = 0.45f;

// The distance of the prints' shapes, as the duplicate finder measures it.
float distance(const FeaturePrint::Print& a, const FeaturePrint::Print& b)
{
    // Only the first shapeLength values are compared, so the colour part after them never affects
    // linking and is left to coloursTellApart.
    return std::sqrt(FeaturePrint::squaredDistance(a.data(), b.data(), size_t(FeaturePrint::shapeLength)));
}

// A missing print is reported as a non-fatal failure naming the path. In its place comes a print
// of length values all 1e6, so the calling test can still reach its comparisons.
FeaturePrint::Print printOf(const QString& path)
{
    const std::optional<FeaturePrint::Print> print = FeaturePrint::ofFile(path);
    EXPECT_TRUE(print) << path.toStdString();
    return print.value_or(FeaturePrint::Print(FeaturePrint::length, 1e6f));
}
} // namespace

TEST(FeaturePrintTest, NearCopiesLieWithinTheLinkDistanceAndOtherPhotosBeyondIt)
{
    TempDir dir;
    const QImage photo = Photos::photo(1);
    const QString original = dir.write(QStringLiteral("photo.jpg"), Photos::jpeg(photo));
    const FeaturePrint::Print print = printOf(original);
    ASSERT_EQ(print.size(), size_t(FeaturePrint::length));
    // The shape part must have Euclidean length scale: its squares are summed in double, and the
    // root is checked to within 1e-4.
    double squares = 0;
    for (size_t i = 0; i < size_t(FeaturePrint::shapeLength); ++i)
        squares += double(print[i]) * print[i];
    EXPECT_NEAR(std::sqrt(squares), FeaturePrint::scale, 1e-4);

    struct Copy {
        const char* name;
        QByteArray bytes;
    };
    // Each variant changes quality, size, brightness, colour or framing but keeps the content.
    // Every one must stay within the link distance and not be told apart by colour.
    const QList<Copy> copies{
        {"q40.jpg", Photos::jpeg(photo, 40)},
        {"half.png", Photos::png(Photos::half(photo))},
        {"brighter.jpg", Photos::jpeg(Photos::brighter(photo))},
        {"grey.jpg", Photos::jpeg(Photos::grey(photo))},
        {"crop.jpg", Photos::jpeg(Photos::cropped(photo, 3))},
    };
    for (const Copy& copy : copies) {
        const QString path = dir.write(QString::fromLatin1(copy.name), copy.bytes);
        const FeaturePrint::Print copied = printOf(path);
        EXPECT_LT(distance(print, copied), kLinkDistance) << copy.name;
        EXPECT_FALSE(FeaturePrint::coloursTellApart(print, copied)) << copy.name;
    }
    // Seeds 2 to 7 give six unrelated photos, each expected to lie beyond the link distance from
    // seed 1.
    for (int seed = 2; seed < 8; ++seed) {
        const QString path =
            dir.write(QStringLiteral("other%1.jpg").arg(seed), Photos::jpeg(Photos::photo(seed)));
        EXPECT_GT(distance(print, printOf(path)), kLinkDistance) << seed;
    }
}

TEST(FeaturePrintTest, ColoursTellApartObjectsOfOneOutlineButNeverTheirCopies)
{
    TempDir dir;
    auto printOfImage = [&](const char* name, const QByteArray& bytes) {
        return printOf(dir.write(QString::fromLatin1(name), bytes));
    };
    // Qt's HSL takes hue in degrees and saturation and lightness in 0 to 255. The other bottles
    // keep 170 and 110 and change only the hue.
    const QImage red = Photos::objectOnWhite(QColor::fromHsl(0, 170, 110));
    const FeaturePrint::Print original = printOfImage("red.jpg", Photos::jpeg(red));
    struct Picture {
        const char* name;
        QByteArray bytes;
        bool apart;
    };
    const QList<Picture> pictures{
        // Copies, however their colour was handled.
        {"red q40.jpg", Photos::jpeg(red, 40), false},
        {"red half.png", Photos::png(Photos::half(red)), false},
        {"red brighter.jpg", Photos::jpeg(Photos::brighter(red)), false},
        {"red darker.jpg", Photos::jpeg(Photos::darker(red)), false},
        {"red grey.jpg", Photos::jpeg(Photos::grey(red)), false},
        {"red cropped.jpg", Photos::jpeg(Photos::cropped(red, 3)), false},
        // The same bottle in other colours, the nearest a sixth of the way round.
        {"orange.jpg", Photos::jpeg(Photos::objectOnWhite(QColor::fromHsl(60, 170, 110))), true},
        {"green.jpg", Photos::jpeg(Photos::objectOnWhite(QColor::fromHsl(120, 170, 110))), true},
        {"blue.jpg", Photos::jpeg(Photos::objectOnWhite(QColor::fromHsl(230, 170, 110))), true},
        {"purple.jpg", Photos::jpeg(Photos::objectOnWhite(QColor::fromHsl(300, 170, 110))), true},
        // A grey one says nothing of its colour, as a grey copy would not.
        {"grey bottle.jpg", Photos::jpeg(Photos::objectOnWhite(QColor(110, 110, 110))), false},
    };
    for (const Picture& picture : pictures) {
        const FeaturePrint::Print print = printOfImage(picture.name, picture.bytes);
        // The outline alone links every one of them.
        EXPECT_LT(distance(original, print), kLinkDistance) << picture.name;
        // Both orders are checked, so coloursTellApart must answer the same whichever print comes
        // first.
        EXPECT_EQ(FeaturePrint::coloursTellApart(original, print), picture.apart) << picture.name;
        EXPECT_EQ(FeaturePrint::coloursTellApart(print, original), picture.apart) << picture.name;
    }
    // A print without colour, as stored before colour was part of it, tells nothing.
    const FeaturePrint::Print shapeOnly(original.begin(), original.begin() + FeaturePrint::shapeLength);
    // With the colour part missing, colourLikeness gives a false value, and coloursTellApart
    // refuses to separate even two shape-only prints.
    EXPECT_FALSE(FeaturePrint::colourLikeness(original, shapeOnly));
    EXPECT_FALSE(FeaturePrint::coloursTellApart(shapeOnly, shapeOnly));
}

TEST(FeaturePrintTest, AHeicPictureIsReadThroughLibheif)
{
    TempDir dir;
    const QImage photo = Photos::photo(9);
    const QString heic = dir.file(QStringLiteral("phone.heic"));
    // Without an encoder the test records a failure and stops, so HEIC support is never passed
    // over silently.
    if (!Photos::writeHeic(heic, photo)) {
        ADD_FAILURE() << "libheif has no HEVC encoder here: HEIC pictures went untested";
        return;
    }
    const QString png = dir.write(QStringLiteral("phone.png"), Photos::png(photo));
    // Both files hold the same photo, so they must lie within a quarter of the link distance (0.45
    // / 4 = 0.1125), far closer than the near-copies above.
    EXPECT_LT(distance(printOf(heic), printOf(png)), kLinkDistance / 4);
}

TEST(FeaturePrintTest, PicturesWithoutShapeOrThatAreNoPicturesGetNoPrint)
{
    TempDir dir;
    // A uniform grey has no shape. The near-flat copy differs by one step of red in a single pixel
    // and must count as shapeless too.
    QImage flat(300, 200, QImage::Format_RGB32);
    flat.fill(QColor(128, 128, 128));
    QImage nearlyFlat = flat;
    nearlyFlat.setPixelColor(10, 10, QColor(129, 128, 128));
    const QByteArray jpeg = Photos::jpeg(Photos::photo(3));
    // Opening a FIFO for reading blocks until a writer appears, so ofFile must give up on it
    // rather than hang.
    const QString fifo = dir.file(QStringLiteral("pipe.jpg"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const QString zero = dir.file(QStringLiteral("zero.jpg"));
    // /dev/zero supplies bytes without end, behind a picture's file name.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    // The list covers a flat and a near-flat picture, text, an empty file, a PNG claiming 20000 by
    // 20000 pixels (400 million), the pipe, the endless file and a missing path. Each must give no
    // print.
    const QList<QString> paths{
        dir.write(QStringLiteral("grey.png"), Photos::png(flat)),
        dir.write(QStringLiteral("nearly grey.png"), Photos::png(nearlyFlat)),
        dir.write(QStringLiteral("text.jpg"), QByteArray("not a picture")),
        dir.write(QStringLiteral("empty.jpg"), QByteArray()),
        dir.write(QStringLiteral("huge.png"), Fixtures::pngClaiming(20000, 20000)),
        fifo,
        zero,
        dir.file(QStringLiteral("missing.jpg")),
    };
    for (const QString& path : paths)
        EXPECT_FALSE(FeaturePrint::ofFile(path)) << path.toStdString();
    // A null QImage gives no print either.
    EXPECT_FALSE(FeaturePrint::ofImage(QImage()));
    // A cut-off file decodes as far as it goes, or not at all; either way it returns.
    const QString truncated = dir.write(QStringLiteral("truncated.jpg"), jpeg.left(jpeg.size() / 2));
    const std::optional<FeaturePrint::Print> partial = FeaturePrint::ofFile(truncated);
    // Whether anything decodes depends on where the cut falls, so only the length of a partial
    // print is checked.
    if (partial) {
        EXPECT_EQ(partial->size(), size_t(FeaturePrint::length));
    }
}

TEST(FeaturePrintTest, TinyAndOddlyShapedPicturesStillGetAPrint)
{
    const QImage photo = Photos::photo(11);
    // A one-pixel-wide strip, a 7 by 5 picture, a 2000 by 30 strip and an odd size must each give
    // a print whose values are all finite.
    for (const QSize size : {QSize(1, 40), QSize(7, 5), QSize(2000, 30), QSize(31, 33)}) {
        const std::optional<FeaturePrint::Print> print =
            FeaturePrint::ofImage(photo.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        ASSERT_TRUE(print) << size.width() << "x" << size.height();
        for (float v : *print)
            EXPECT_TRUE(std::isfinite(v));
    }
}

TEST(FeaturePrintTest, SquaredDistanceOfAnyLength)
{
    // Lengths 0 to 19 include an empty input, which must give 0. For n = 2, a = {0, 0.5} and b =
    // {2, 1}, so the expected sum is 4 + 0.25 = 4.25.
    for (size_t n = 0; n < 20; ++n) {
        std::vector<float> a(n), b(n);
        float expected = 0;
        for (size_t i = 0; i < n; ++i) {
            a[i] = float(i) * 0.5f;
            b[i] = float(n - i);
            expected += (a[i] - b[i]) * (a[i] - b[i]);
        }
        EXPECT_FLOAT_EQ(FeaturePrint::squaredDistance(a.data(), b.data(), n), expected) << n;
    }
}
