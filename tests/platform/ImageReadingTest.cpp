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
    EXPECT_EQ(ImageReading::pixelSize(png), QSize(320, 200));
    const QString jpeg = dir.file(QStringLiteral("b.jpg"));
    Fixtures::writePicture(jpeg, Fixtures::textPicture(QStringLiteral("Hi"), QSize(64, 48)), "JPEG");
    EXPECT_EQ(ImageReading::pixelSize(jpeg), QSize(64, 48));

    // A huge claim costs nothing to read: the picture is never decoded.
    const QString huge = dir.write(QStringLiteral("huge.png"), Fixtures::pngClaiming(60000, 60000));
    EXPECT_EQ(ImageReading::pixelSize(huge), QSize(60000, 60000));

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
    EXPECT_EQ(scaled->size(), QSize(3000, 750));

    const QString small = dir.file(QStringLiteral("small.png"));
    Fixtures::writePicture(small, Fixtures::textPicture(QStringLiteral("Small"), QSize(200, 100)), "PNG");
    EXPECT_EQ(ImageReading::thumbnail(small, 3000)->size(), QSize(200, 100)); // never enlarged

    QFile file(small);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(ImageReading::thumbnail(file.readAll(), 50)->size(), QSize(50, 25));

    // A header claiming 60,000 × 60,000 pixels is refused before decoding.
    EXPECT_FALSE(ImageReading::thumbnail(
        dir.write(QStringLiteral("huge.png"), Fixtures::pngClaiming(60000, 60000)), 3000));
    EXPECT_FALSE(ImageReading::thumbnail(Fixtures::pngClaiming(20000, 20000), 3000));
    // A truncated picture and garbage fail cleanly.
    QFile whole(large);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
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
    if (writer.supportsOption(QImageIOHandler::ImageTransformation)) {
        EXPECT_EQ(read->size(), QSize(40, 80));
    }
}
