#include "views/Thumbnail.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cmath>

namespace {
QImage solid(QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

TEST(ThumbnailTest, FitsThePictureWithRoundedCornersInsideItsSquare)
{
    // 100 points at scale 2: a wide picture is letter-boxed, its own corners rounded.
    const QImage drawn = Thumbnail::compose(solid(QSize(400, 200), Qt::red), 100, 10, false, 2);
    const int margin = int(Thumbnail::kShadowMargin * 2);
    ASSERT_EQ(drawn.size(), QSize(200 + 2 * margin, 200 + 2 * margin));
    EXPECT_DOUBLE_EQ(drawn.devicePixelRatio(), 2);
    // The fitted picture spans the width and a centred half of the height.
    EXPECT_EQ(drawn.pixelColor(margin + 100, margin + 100), QColor(Qt::red));
    EXPECT_EQ(drawn.pixelColor(margin + 100, margin + 55).alpha(), 255);
    EXPECT_EQ(drawn.pixelColor(margin + 100, margin + 45).alpha(), 0) << "letter-boxed above";
    // Corners rounded with 0.6 × 10 points = 12 pixels: the very corner is clear.
    EXPECT_EQ(drawn.pixelColor(margin + 1, margin + 51).alpha(), 0);
    EXPECT_EQ(drawn.pixelColor(margin + 12, margin + 62).alpha(), 255);
}

TEST(ThumbnailTest, PicturesAndMoviesHaveAShadowOthersNone)
{
    const QImage flat = Thumbnail::compose(solid(QSize(50, 50), Qt::blue), 50, 10, false, 1);
    const QImage lifted = Thumbnail::compose(solid(QSize(50, 50), Qt::blue), 50, 10, true, 1);
    const int below = int(Thumbnail::kShadowMargin) + 50 + 1;
    const int middle = int(Thumbnail::kShadowMargin) + 25;
    EXPECT_EQ(flat.pixelColor(middle, below).alpha(), 0);
    const QColor shadow = lifted.pixelColor(middle, below);
    EXPECT_GT(shadow.alpha(), 5);
    EXPECT_LT(shadow.alpha(), 40) << "black at 0.12, blurred";
    EXPECT_EQ(shadow.red(), 0);
}

TEST(ThumbnailTest, NothingForSizesThatAreNotNumbersOrAnEmptyPicture)
{
    EXPECT_TRUE(Thumbnail::compose(QImage(), 64, 10, true, 1).isNull());
    EXPECT_TRUE(Thumbnail::compose(solid(QSize(4, 4), Qt::red), std::nan(""), 10, true, 1).isNull());
    EXPECT_TRUE(Thumbnail::compose(solid(QSize(4, 4), Qt::red), 1e12, 10, true, 1).isNull());
    // A scale or radius that is not a number falls back to 1 and square corners.
    EXPECT_EQ(Thumbnail::compose(solid(QSize(4, 4), Qt::red), 10, std::nan(""), false, std::nan("")).size(),
              QSize(22, 22));
}
} // namespace
