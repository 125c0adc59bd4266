// A small part of its own colour on a wide ground tinted one hue (a sail far
// off under a blue sky, over a blue sea) is a few places of the colour map,
// which a cell of the whole's colours pales into the ground's tint: such a
// picture is no picture tinted one hue all over, as a sepia is, and its
// colours tell. Two pictures of one outline whose sails are of other
// colours are no copies; the picture's own copies still are.
#include "tidy/CopyCheck.h"

#include "LookAlikePictures.h"
#include "platform/Photos.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <gtest/gtest.h>

#include <string>

namespace {
using LookAlikePictures::prepared;

// A wide bay under a pale sky with one small boat, its sail in `sail`.
QImage bay(const QColor& sail)
{
    QImage image(1800, 720, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(QPointF(0, 0), QPointF(0, 400));
    sky.setColorAt(0, QColor(175, 200, 230));
    sky.setColorAt(1, QColor(210, 225, 240));
    p.fillRect(QRect(0, 0, 1800, 400), sky);
    QLinearGradient sea(QPointF(0, 400), QPointF(0, 720));
    sea.setColorAt(0, QColor(60, 105, 150));
    sea.setColorAt(1, QColor(35, 75, 115));
    p.fillRect(QRect(0, 400, 1800, 320), sea);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(240, 238, 232));
    p.drawRect(QRectF(1180, 390, 60, 12));
    p.setPen(QPen(QColor(60, 50, 40), 2));
    p.drawLine(1210, 316, 1210, 390);
    p.setPen(Qt::NoPen);
    QPainterPath canvas(QPointF(1213, 318));
    canvas.lineTo(1213, 384);
    canvas.lineTo(1252, 384);
    canvas.closeSubpath();
    p.setBrush(sail);
    p.drawPath(canvas);
    return image;
}

std::string told(CopyCheck::Answer answer)
{
    return "answer " + std::to_string(int(answer));
}
} // namespace

TEST(TintedGroundTest, PicturesWhoseSmallPartOnATintedGroundDiffersInColourAreNoCopiesAndTheirCopiesAre)
{
    const QImage red = bay(QColor(210, 30, 30)), green = bay(QColor(40, 150, 70)), purple = bay(QColor(150, 60, 200));
    struct Case {
        const char* name;
        QByteArray a;
        QByteArray b;
    };
    const QList<Case> different{
        {"a red and a green sail", Photos::jpeg(red), Photos::jpeg(green)},
        {"a red and a purple sail", Photos::png(red), Photos::jpeg(purple)},
        {"a green and a purple sail", Photos::png(green), Photos::png(purple)},
    };
    for (const Case& c : different) {
        const CopyCheck::Answer answer = CopyCheck::answer(prepared(c.a), prepared(c.b));
        EXPECT_FALSE(CopyCheck::confirms(answer)) << c.name << ": " << told(answer);
    }
    const QList<Case> copies{
        {"re-encoded", Photos::png(red), Photos::jpeg(red, 40)},
        {"halved", Photos::png(red), Photos::jpeg(Photos::half(red))},
        {"darker", Photos::png(red), Photos::jpeg(Photos::darker(red))},
        {"cut at two sides", Photos::png(red), Photos::jpeg(red.copy(0, 0, red.width() * 98 / 100, red.height() * 98 / 100))},
    };
    for (const Case& c : copies) {
        const CopyCheck::Answer answer = CopyCheck::answer(prepared(c.a), prepared(c.b));
        EXPECT_TRUE(CopyCheck::confirms(answer)) << "the red sail " << c.name << ": " << told(answer);
    }
}
