/*
 * Checks ImageReading: pixelSize reads only the header, while thumbnail and greyThumbnail decode
 * within an edge limit and apply Exif orientation. All of them give no result for damaged,
 * oversized, linked or missing files. Fixtures draws the pictures. The local helpers build a block
 * pattern whose turns and mirrors can be told apart, compare two pictures on a sample grid, and
 * insert an Exif orientation segment into a JPEG.
 */
#include "platform/ImageReading.h"
#include "support/TempDir.h"

#include "Fixtures.h"

#include <QFile>
#include <QImageWriter>
#include <gtest/gtest.h>

TEST(ImageReading, ReadsSizeFromTheHeaderOnly)
{
    TempDir dir;
    const QString png = dir.file(QStringLiteral("a.png"));
    Fixtures::writePicture(png, Fixtures::textPicture(QStringLiteral("Hi"), QSize(320, 200)), "PNG");
    // The sizes read back must match what textPicture was asked for, for both PNG and JPEG.
    EXPECT_EQ(ImageReading::pixelSize(png), QSize(320, 200));
    const QString jpeg = dir.file(QStringLiteral("b.jpg"));
    Fixtures::writePicture(jpeg, Fixtures::textPicture(QStringLiteral("Hi"), QSize(64, 48)), "JPEG");
    EXPECT_EQ(ImageReading::pixelSize(jpeg), QSize(64, 48));

    // A huge claim costs nothing to read: the picture is never decoded.
    const QString huge = dir.write(QStringLiteral("huge.png"), Fixtures::pngClaiming(60000, 60000));
    // pngClaiming holds almost no pixel data, so this size can only come from the header.
    EXPECT_EQ(ImageReading::pixelSize(huge), QSize(60000, 60000));

    // Garbage, an empty file and a missing path all give no size.
    EXPECT_FALSE(ImageReading::pixelSize(dir.write(QStringLiteral("not.png"), "definitely not a picture")));
    EXPECT_FALSE(ImageReading::pixelSize(dir.write(QStringLiteral("empty.png"), "")));
    EXPECT_FALSE(ImageReading::pixelSize(dir.file(QStringLiteral("missing.png"))));
}

TEST(ImageReading, DecodesBoundedThumbnails)
{
    TempDir dir;
    const QString large = dir.file(QStringLiteral("large.jpg"));
    Fixtures::writePicture(large, Fixtures::textPicture(QStringLiteral("Big"), QSize(4000, 1000)), "JPEG");
    const std::optional<QImage> scaled = ImageReading::thumbnail(large, 3000);
    ASSERT_TRUE(scaled);
    // The longest edge is fitted to 3000, keeping the ratio: 4000 × 1000 becomes 3000 × 750.
    EXPECT_EQ(scaled->size(), QSize(3000, 750));

    const QString small = dir.file(QStringLiteral("small.png"));
    Fixtures::writePicture(small, Fixtures::textPicture(QStringLiteral("Small"), QSize(200, 100)), "PNG");
    EXPECT_EQ(ImageReading::thumbnail(small, 3000)->size(), QSize(200, 100)); // never enlarged

    QFile file(small);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The bytes overload with edge 50 turns 200 × 100 into 50 × 25.
    EXPECT_EQ(ImageReading::thumbnail(file.readAll(), 50)->size(), QSize(50, 25));

    // A header claiming 60,000 × 60,000 pixels is refused before decoding.
    EXPECT_FALSE(ImageReading::thumbnail(
        dir.write(QStringLiteral("huge.png"), Fixtures::pngClaiming(60000, 60000)), 3000));
    // The bytes overload refuses an oversized claim too, and 20000 × 20000 already counts as one.
    EXPECT_FALSE(ImageReading::thumbnail(Fixtures::pngClaiming(20000, 20000), 3000));
    // A truncated picture and garbage fail cleanly.
    QFile whole(large);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    // A third of the JPEG may still decode; the test accepts either no picture or one fitted to
    // the full width of 3000.
    const std::optional<QImage> cut = ImageReading::thumbnail(bytes.left(bytes.size() / 3), 3000);
    if (cut) {
        EXPECT_EQ(cut->width(), 3000);
    }
    EXPECT_FALSE(ImageReading::thumbnail(QByteArray("GIF89a\xff\xff\xff\xff garbage"), 3000));
}

TEST(ImageReading, AppliesOrientation)
{
    TempDir dir;
    // A picture taller than wide, stored turned: Exif orientation 6.
    QImage image(80, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QString path = dir.file(QStringLiteral("turned.jpg"));
    QImageWriter writer(path, "jpeg");
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    ASSERT_TRUE(writer.write(image));
    const std::optional<QImage> read = ImageReading::thumbnail(path, 3000);
    ASSERT_TRUE(read);
    // The turned size, 80 × 40 read as 40 × 80, is expected only where Qt's JPEG writer can store
    // a transformation.
    if (writer.supportsOption(QImageIOHandler::ImageTransformation)) {
        EXPECT_EQ(read->size(), QSize(40, 80));
    }
}

namespace {
// Eight by four blocks of black and white in no symmetric order: any turn or
// mirror of it shows.
QImage blocks(QSize size)
{
    // Blocks are a twelfth of... width / 8 wide and height / 4 tall, numbered row by row from 0 to
    // 31. A block is black when (7 × block + block / 3) mod 3 is 0, so block 0 is black and blocks
    // 1 and 2 are white. Sizes should divide by 8 and 4, as 320 × 160, with 40-pixel blocks, does.
    QImage image(size, QImage::Format_RGB32);
    const int blockWidth = size.width() / 8;
    const int blockHeight = size.height() / 4;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const int block = (y / blockHeight) * 8 + x / blockWidth;
            image.setPixel(x, y, (block * 7 + block / 3) % 3 == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        }
    }
    return image;
}

// Whether two pictures of the same size show the same blocks.
bool sameBlocks(const QImage& grey, const QImage& reference)
{
    if (grey.size() != reference.size())
        return false;
    // Samples 64 points at the centres of an 8 × 8 grid, x = (2 × column + 1) × width / 16, which
    // is 20, 60, … 300 across 320 pixels. Only dark against light (grey below 128) is compared,
    // which tolerates JPEG noise.
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 8; ++column) {
            const int x = (2 * column + 1) * grey.width() / 16;
            const int y = (2 * row + 1) * grey.height() / 16;
            if ((qGray(grey.pixel(x, y)) < 128) != (qGray(reference.pixel(x, y)) < 128))
                return false;
        }
    }
    return true;
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    // An unreadable file yields empty bytes rather than an error.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// `jpeg` with an Exif segment saying how to turn it (1 to 8), put after its
// JFIF segment. Qt's writer turns the pixels instead of saying so.
QByteArray withOrientation(const QByteArray& jpeg, int orientation)
{
    // The orientation short sits in the first two bytes of its 4-byte value field, big-endian,
    // followed by zero padding.
    const QByteArray tiff = QByteArray("MM\x00\x2A\x00\x00\x00\x08", 8) + // big-endian, first folder at 8
                            QByteArray("\x00\x01", 2) +                   // one entry:
                            QByteArray("\x01\x12\x00\x03\x00\x00\x00\x01", 8) + // orientation, 1 short
                            QByteArray("\x00", 1) + char(orientation) + QByteArray(2, '\0') +
                            QByteArray(4, '\0'); // no next folder
    // The segment length is big-endian and counts its own two bytes, hence payload + 2.
    const QByteArray payload = QByteArray("Exif\x00\x00", 6) + tiff;
    QByteArray segment("\xFF\xE1", 2);
    segment += char((payload.size() + 2) >> 8);
    segment += char((payload.size() + 2) & 0xFF);
    segment += payload;
    // SOI, then APP0 with its length.
    const int jfifEnd = 4 + (uchar(jpeg[4]) << 8 | uchar(jpeg[5]));
    return jpeg.left(jfifEnd) + segment + jpeg.mid(jfifEnd);
}
} // namespace

TEST(ImageReading, GreyThumbnailsAreTurnedAsTheirOrientationSays)
{
    TempDir dir;
    const QString plain = dir.file(QStringLiteral("plain.jpg"));
    Fixtures::writePicture(plain, blocks(QSize(320, 160)), "JPEG");
    const QByteArray stored = contents(plain);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const QString path =
            dir.write(QStringLiteral("turned-%1.jpg").arg(orientation), withOrientation(stored, orientation));
        // Qt's own reader, turning the picture as it reads it, is the reference.
        const std::optional<QImage> reference = ImageReading::thumbnail(path, 3000);
        ASSERT_TRUE(reference);
        // Orientations 5 to 8 swap the axes, so 320 × 160 is shown as 160 × 320.
        EXPECT_EQ(reference->size(), orientation >= 5 ? QSize(160, 320) : QSize(320, 160));
        const std::optional<ImageReading::GreyPicture> grey = ImageReading::greyThumbnail(path, 3000);
        ASSERT_TRUE(grey);
        EXPECT_EQ(grey->image.format(), QImage::Format_Grayscale8);
        // fullSize is the upright size of the whole picture, not the thumbnail's size.
        EXPECT_EQ(grey->fullSize, reference->size());
        EXPECT_TRUE(sameBlocks(grey->image, *reference));
    }

    // Stored 1600 wide, shown 1600 tall: halved by its upright height as often
    // as 768 rows allow, and still turned.
    const QString wide = dir.file(QStringLiteral("wide.jpg"));
    Fixtures::writePicture(wide, blocks(QSize(1600, 1200)), "JPEG");
    const QString large = dir.write(QStringLiteral("large.jpg"), withOrientation(contents(wide), 6));
    // Upright, the picture is 1200 × 1600. Halving once gives 800 rows, still at least 768, while
    // halving again would give 400, so it stops at 600 × 800.
    const std::optional<ImageReading::GreyPicture> shrunk = ImageReading::greyThumbnail(large, 3000, 768);
    ASSERT_TRUE(shrunk);
    EXPECT_EQ(shrunk->image.size(), QSize(600, 800));
    EXPECT_EQ(shrunk->fullSize, QSize(1200, 1600));
    // The reference is fitted to 800 and scaled to exactly 600 × 800, so both pictures are sampled
    // at the same points.
    EXPECT_TRUE(sameBlocks(shrunk->image, ImageReading::thumbnail(large, 800)->scaled(600, 800)));
}

TEST(ImageReading, GreyThumbnailsWeighColoursTheSameWhateverTheFormat)
{
    TempDir dir;
    struct Case {
        const char* format;
        QImage::Format pixels;
        QSize size;
        int maxEdge;
        int shrinkableToHeight;
        QSize expected;
    };
    // Halving happens only while the result keeps at least shrinkableToHeight rows: 1536 → 768 is
    // allowed, but 960 → 480 is not. With 0, only maxEdge limits the size, fitting 4000 × 1000 to
    // 3000 × 750 and 400 × 300 to 200 × 150.
    const Case cases[] = {
        {"JPEG", QImage::Format_RGB32, {640, 480}, 3000, 768, {640, 480}},    // short enough already
        {"JPEG", QImage::Format_RGB32, {1024, 1536}, 3000, 768, {512, 768}},  // half its size
        {"JPEG", QImage::Format_RGB32, {1280, 960}, 3000, 768, {1280, 960}},  // half would be too short
        {"JPEG", QImage::Format_RGB32, {4000, 1000}, 3000, 0, {3000, 750}},   // fitted to the edge
        {"PNG", QImage::Format_RGB32, {1200, 1600}, 3000, 768, {1200, 1600}}, // never shrunk
        {"PNG", QImage::Format_RGBA64, {400, 300}, 200, 0, {200, 150}},       // 16 bits with alpha
        {"PNG", QImage::Format_Indexed8, {300, 200}, 3000, 0, {300, 200}},    // a palette
        {"BMP", QImage::Format_RGB32, {300, 200}, 3000, 0, {300, 200}},       // through Qt's readers
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1 %2x%3").arg(c.format).arg(c.size.width()).arg(c.size.height()).toStdString());
        QImage red(c.size, QImage::Format_RGB32);
        red.fill(QColor(255, 0, 0));
        const QString path = dir.file(QStringLiteral("red-%1-%2.%3")
                                          .arg(c.size.width())
                                          .arg(int(c.pixels))
                                          .arg(QString::fromLatin1(c.format).toLower()));
        // The same red fill is converted into each case's pixel format before saving, so only
        // format and size differ between cases.
        Fixtures::writePicture(path, red.convertToFormat(c.pixels), c.format);
        const std::optional<ImageReading::GreyPicture> grey =
            ImageReading::greyThumbnail(path, c.maxEdge, c.shrinkableToHeight);
        ASSERT_TRUE(grey);
        EXPECT_EQ(grey->image.format(), QImage::Format_Grayscale8);
        EXPECT_EQ(grey->image.size(), c.expected);
        // Red weighs 0.299 of white: 76.
        const int middle = grey->image.constScanLine(c.expected.height() / 2)[c.expected.width() / 2];
        EXPECT_NEAR(middle, 76, 3);
    }
}

TEST(ImageReading, GreyThumbnailsOfDamagedFilesAreNone)
{
    TempDir dir;
    const QString jpeg = dir.file(QStringLiteral("good.jpg"));
    Fixtures::writePicture(jpeg, blocks(QSize(800, 600)), "JPEG");
    const QString png = dir.file(QStringLiteral("good.png"));
    Fixtures::writePicture(png, blocks(QSize(800, 600)), "PNG");
    ASSERT_TRUE(ImageReading::greyThumbnail(jpeg, 3000));
    ASSERT_TRUE(ImageReading::greyThumbnail(png, 3000));
    const QByteArray jpegBytes = contents(jpeg);
    const QByteArray pngBytes = contents(png);

    // A JPEG whose frame header claims 60,000 × 60,000 pixels.
    QByteArray huge = jpegBytes;
    // Finds the baseline frame header. After the marker (2 bytes), length (2) and precision (1),
    // the height sits at +5 and the width at +7, each big-endian.
    const qsizetype frame = huge.indexOf(QByteArray("\xFF\xC0", 2));
    ASSERT_GT(frame, 0);
    for (const qsizetype at : {frame + 5, frame + 7}) {
        // 60000 is written as high byte 234 and low byte 96.
        huge[at] = char(60000 >> 8);
        huge[at + 1] = char(60000 & 0xFF);
    }

    // Each damaged input must give none under the same limits a good file passes with: garbage
    // after a start marker, an empty file, the header alone, half a JPEG, half a PNG and the two
    // oversized claims.
    const QList<QPair<QString, QByteArray>> damaged = {
        {QStringLiteral("garbage.jpg"), QByteArray("\xFF\xD8\xFF garbage, not a picture")},
        {QStringLiteral("empty.png"), QByteArray()},
        {QStringLiteral("header.jpg"), jpegBytes.left(300)},
        {QStringLiteral("cut.jpg"), jpegBytes.left(jpegBytes.size() / 2)},
        {QStringLiteral("cut.png"), pngBytes.left(pngBytes.size() / 2)},
        {QStringLiteral("huge.jpg"), huge},
        {QStringLiteral("huge.png"), Fixtures::pngClaiming(60000, 60000)},
    };
    for (const auto& [name, bytes] : damaged) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(ImageReading::greyThumbnail(dir.write(name, bytes), 3000, 768));
    }
    // Never read through a link, nor a missing file.
    const QString link = dir.file(QStringLiteral("link.jpg"));
    // A symbolic link to the good JPEG, which reads fine on its own, must still give none.
    ASSERT_TRUE(QFile::link(jpeg, link));
    EXPECT_FALSE(ImageReading::greyThumbnail(link, 3000));
    EXPECT_FALSE(ImageReading::greyThumbnail(dir.file(QStringLiteral("missing.jpg")), 3000));
}
