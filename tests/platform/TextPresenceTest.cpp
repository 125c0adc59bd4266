#include "platform/TextPresence.h"

#include "Fixtures.h"
#include "Photos.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QRandomGenerator>

#include <leptonica/allheaders.h>

#include <algorithm>
#include <memory>

namespace {
using PixOwner = std::unique_ptr<Pix, void (*)(Pix*)>;

PixOwner greyPix(const QImage& image)
{
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    Pix* pix = pixCreate(grey.width(), grey.height(), 8);
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x)
            pixSetPixel(pix, x, y, grey.constScanLine(y)[x]);
    return PixOwner(pix, [](Pix* p) { pixDestroy(&p); });
}

// A photo with a camera's grain, which cut at any threshold falls into
// shapes of many sizes, a small letter's too. Heavier grain may pass for
// text: the look errs on that side.
QImage grainy(int seed, QSize size)
{
    QImage photo = Photos::photo(seed, size);
    QRandomGenerator random(static_cast<quint32>(seed));
    for (int y = 0; y < photo.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            const int grain = random.bounded(-20, 21);
            const QColor c(row[x]);
            row[x] = qRgb(std::clamp(c.red() + grain, 0, 255), std::clamp(c.green() + grain, 0, 255),
                          std::clamp(c.blue() + grain, 0, 255));
        }
    }
    return photo;
}

// `text` drawn in `pixels` tall letters on `picture`, in `ink` on a patch of `ground`.
QImage withSign(QImage picture, const QString& text, int pixels, QColor ink, QColor ground)
{
    QPainter painter(&picture);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixels);
    painter.setFont(font);
    const QRect box =
        QFontMetrics(font).boundingRect(text).adjusted(-pixels / 2, -pixels / 3, pixels / 2, pixels / 3);
    const QPoint at(picture.width() / 3, picture.height() * 2 / 3);
    painter.fillRect(box.translated(at), ground);
    painter.setPen(ink);
    painter.drawText(at, text);
    painter.end();
    return picture;
}
} // namespace

TEST(TextPresence, FindsNoTextOnPhotosOrDrawingsWithout)
{
    for (int seed = 1; seed <= 6; ++seed) {
        EXPECT_FALSE(TextPresence::mayHoldText(greyPix(Photos::photo(seed, QSize(1024, 768))).get()))
            << "smooth photo " << seed;
        EXPECT_FALSE(TextPresence::mayHoldText(greyPix(grainy(seed, QSize(1024, 768))).get()))
            << "grainy photo " << seed;
    }
    // Boxes side by side, as a drawing or a chart has them.
    QImage boxes(800, 600, QImage::Format_RGB32);
    boxes.fill(QColor(244, 244, 236));
    QPainter painter(&boxes);
    painter.setPen(QColor(51, 51, 51));
    for (int i = 0; i < 6; ++i) {
        painter.setBrush(QColor::fromHsv(i * 50, 200, 120 + 20 * i));
        painter.drawRect(60 + i * 110, 300, 90, 60 + 10 * i);
    }
    painter.end();
    EXPECT_FALSE(TextPresence::mayHoldText(greyPix(boxes).get()));
    QImage blank(400, 200, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_FALSE(TextPresence::mayHoldText(greyPix(blank).get()));
}

TEST(TextPresence, FindsALittleTextDarkOnLightOrLightOnDark)
{
    for (const QString& sign : {QStringLiteral("OK"), QStringLiteral("42"), QStringLiteral("EXIT"),
                                QStringLiteral("Hi"), QStringLiteral("the quick brown fox")}) {
        for (const int pixels : {11, 16, 40}) {
            const QImage onPhoto = withSign(grainy(3, QSize(1024, 768)), sign, pixels, QColor(20, 20, 20),
                                            QColor(250, 250, 250));
            EXPECT_TRUE(TextPresence::mayHoldText(greyPix(onPhoto).get()))
                << sign.toStdString() << " " << pixels;
            const QImage lightOnDark = withSign(Photos::photo(4, QSize(1024, 768)), sign, pixels,
                                                QColor(235, 235, 235), QColor(30, 40, 90));
            EXPECT_TRUE(TextPresence::mayHoldText(greyPix(lightOnDark).get()))
                << sign.toStdString() << " " << pixels << " light on dark";
        }
    }
    // A page of print holds rows as long as its lines.
    const QImage page = Fixtures::textPicture(QStringLiteral("INVOICE 4521\nACME WIDGETS"), QSize(700, 260));
    EXPECT_GE(TextPresence::longestRow(greyPix(page).get()), 6);
}

TEST(TextPresence, ItsTextAreaHoldsTheRowsFoundAndLittleElse)
{
    // A caption on a photo: the area holds the caption whole, and is a
    // small part of the photo.
    const QImage photo = Photos::photo(5, QSize(1600, 1200));
    const QImage captioned =
        withSign(photo, QStringLiteral("HARBOUR LIGHTS 1987"), 30, QColor(20, 20, 20), QColor(250, 250, 250));
    const std::optional<TextPresence::Area> area = TextPresence::textArea(greyPix(captioned).get());
    ASSERT_TRUE(area);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(30);
    const QRect caption = QFontMetrics(font)
                              .boundingRect(QStringLiteral("HARBOUR LIGHTS 1987"))
                              .translated(photo.width() / 3, photo.height() * 2 / 3);
    EXPECT_LE(area->left, caption.left());
    EXPECT_LE(area->top, caption.top());
    EXPECT_GE(area->right, caption.right());
    EXPECT_GE(area->bottom, caption.bottom());
    EXPECT_LT(int64_t(area->right - area->left) * (area->bottom - area->top),
              int64_t(photo.width()) * photo.height() / 10);

    // Text far apart, dark on light and light on dark: one area holds both.
    const QImage twice =
        withSign(captioned, QStringLiteral("NORTH"), 24, QColor(235, 235, 235), QColor(30, 40, 90));
    QImage corner = twice;
    QPainter painter(&corner);
    painter.drawImage(QPoint(40, 40), Fixtures::textPicture(QStringLiteral("TOP NOTE"), QSize(300, 60)));
    painter.end();
    const std::optional<TextPresence::Area> both = TextPresence::textArea(greyPix(corner).get());
    ASSERT_TRUE(both);
    // The note's letters stand within its patch, which they fill.
    EXPECT_LE(both->left, 40 + 300 / 4);
    EXPECT_LE(both->top, 40 + 60 / 2);
    EXPECT_GE(both->right, caption.right());
    EXPECT_GE(both->bottom, caption.bottom());

    // No rows, no area.
    EXPECT_FALSE(TextPresence::textArea(greyPix(photo).get()));
    QImage blank(400, 200, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_FALSE(TextPresence::textArea(greyPix(blank).get()));
}
