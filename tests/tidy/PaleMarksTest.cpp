// Pale pictures told apart by a small mark of their own colour (a light on a
// white hub, a kettle's power light, a sticker on a page, a badge on a
// screen), and a large object on a pale wall: a warm or cool filter tints
// such a picture in one hue all over, as a sepia does, yet it only scales
// each channel, so a mark keeps its own colour, off the tint. The warm or
// cool copy of the picture with a light of another colour is not
// confirmed; the picture's own copies, sepia and grey ones too, still are.
#include "tidy/CopyCheck.h"

#include "LookAlikePictures.h"
#include "platform/Photos.h"

#include <QPainter>
#include <QPainterPath>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace {
using LookAlikePictures::Filter;
using LookAlikePictures::filtered;
using LookAlikePictures::prepared;

QImage kettle(const QColor& light)
{
    QImage image(1100, 900, QImage::Format_RGB32);
    image.fill(QColor(232, 230, 226));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(0, 700, 1100, 200), QColor(214, 212, 208));
    p.setPen(QPen(QColor(185, 185, 182), 5));
    p.setBrush(QColor(250, 250, 248));
    p.drawRoundedRect(QRectF(380, 250, 340, 440), 60, 60);
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(680, 320, 160, 260), -90 * 16, 180 * 16);
    p.setBrush(QColor(120, 120, 118));
    p.drawRect(QRectF(420, 690, 260, 20));
    p.setPen(Qt::NoPen);
    p.setBrush(light);
    p.drawEllipse(QPointF(550, 620), 9, 9);
    return image;
}

QImage page(const QColor& sticker)
{
    QImage image(900, 1200, QImage::Format_RGB32);
    image.fill(QColor(248, 248, 245));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int line = 0; line < 14; ++line)
        p.fillRect(QRectF(110, 220 + line * 60, 520 + (line * 53) % 160, 10), QColor(150, 150, 148));
    p.setPen(QPen(QColor(200, 200, 196), 3));
    p.drawLine(QPointF(80, 160), QPointF(820, 160));
    p.setPen(Qt::NoPen);
    p.setBrush(sticker);
    p.drawEllipse(QPointF(760, 100), 13, 13);
    return image;
}

QImage screen(const QColor& badge)
{
    QImage image(800, 1400, QImage::Format_RGB32);
    image.fill(QColor(244, 244, 246));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(190, 190, 194), 2));
    p.setBrush(QColor(226, 226, 230));
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 3; ++column)
            p.drawRoundedRect(QRectF(110 + column * 220, 260 + row * 240, 140, 140), 30, 30);
    p.fillRect(QRectF(0, 0, 800, 90), QColor(210, 210, 214));
    p.setPen(Qt::NoPen);
    p.setBrush(badge);
    p.drawEllipse(QPointF(470, 500), 14, 14);
    return image;
}

// A raincoat hung on a pale wall: an object of its own colour as large as a
// fifth of the picture.
QImage raincoat(const QColor& colour)
{
    QImage image(1000, 1000, QImage::Format_RGB32);
    image.fill(QColor(238, 236, 232));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(120, 100, 80), 8));
    p.drawLine(QPointF(380, 180), QPointF(620, 180));
    QPainterPath coat;
    coat.moveTo(450, 190);
    coat.lineTo(550, 190);
    coat.lineTo(680, 330);
    coat.lineTo(650, 800);
    coat.lineTo(350, 800);
    coat.lineTo(320, 330);
    coat.closeSubpath();
    p.setPen(QPen(QColor(60, 60, 60), 3));
    p.setBrush(colour);
    p.drawPath(coat);
    p.setPen(QPen(QColor(60, 60, 60), 2));
    p.drawLine(QPointF(500, 220), QPointF(500, 790));
    return image;
}

const QColor red(210, 40, 50), green(50, 160, 70), blue(40, 90, 210), teal(20, 160, 160), orange(235, 140, 20),
    purple(140, 60, 180);

std::string told(CopyCheck::Answer answer, const CopyCheck::Likeness& likeness)
{
    auto maybe = [](const std::optional<double>& value) { return value ? std::to_string(*value) : std::string("none"); };
    return "answer " + std::to_string(int(answer)) + ", colour " + maybe(likeness.colour) + ", places " +
           maybe(likeness.placeColour) + ", hue " + maybe(likeness.placeHue) + ", grey " + maybe(likeness.placeGrey) +
           (likeness.greyUntold ? ", grey untold" : "") + ", mark " + std::to_string(likeness.mark) +
           ", colour mark " + std::to_string(likeness.colourMark);
}

QByteArray warm(const QImage& picture)
{
    return Photos::jpeg(filtered(picture, Filter::Warm));
}

QByteArray cool(const QImage& picture)
{
    return Photos::jpeg(filtered(picture, Filter::Cool));
}
} // namespace

TEST(PaleMarksTest, TheWarmOrCoolCopyOfAWhiteHubWithALightOfAnotherColourIsNotConfirmed)
{
    using LookAlikePictures::whiteHub;
    struct Case {
        const char* name;
        QImage a;
        QByteArray b;
    };
    const QList<Case> cases{
        {"a green light and the warm copy of a teal one", whiteHub(green), warm(whiteHub(teal))},
        {"a green light and the cool copy of an orange one", whiteHub(green), cool(whiteHub(orange))},
        {"a teal light and the cool copy of an orange one", whiteHub(teal), cool(whiteHub(orange))},
    };
    for (const Case& c : cases) {
        const CopyCheck::Likeness likeness = CopyCheck::compare(prepared(Photos::png(c.a)), prepared(c.b));
        const CopyCheck::Answer said = CopyCheck::answer(likeness);
        EXPECT_FALSE(CopyCheck::confirms(said)) << c.name << ": " << told(said, likeness);
    }
}

TEST(PaleMarksTest, APalePicturesOwnCopiesAreConfirmed)
{
    struct Edit {
        const char* name;
        std::function<QByteArray(const QImage&)> make;
    };
    const Edit reEncoded{"re-encoded", [](const QImage& i) { return Photos::jpeg(i, 60); }};
    const Edit warmed{"warm", warm}, cooled{"cool", cool};
    const Edit sepia{"sepia", [](const QImage& i) { return Photos::jpeg(filtered(i, Filter::Sepia)); }};
    const Edit grey{"grey", [](const QImage& i) { return Photos::jpeg(Photos::grey(i)); }};
    struct Kind {
        const char* name;
        std::function<QImage(const QColor&)> draw;
        QList<QColor> colours;
        QList<Edit> edits;
    };
    // The copies a grey or a one-hue picture cannot tell (a sticker's or a
    // badge's grey copy, a page's warm one) only look alike, and are left out.
    const QList<Kind> kinds{
        {"hub", LookAlikePictures::whiteHub, {green, blue, teal, purple}, {reEncoded, warmed, cooled, sepia, grey}},
        {"kettle", kettle, {red, green, blue, teal, orange, purple}, {reEncoded, warmed, cooled, sepia, grey}},
        {"page", page, {red, green, blue, teal, orange, purple}, {reEncoded, sepia}},
        {"screen", screen, {red, green, blue, teal, orange, purple}, {reEncoded}},
        {"raincoat", raincoat, {QColor(205, 165, 40), QColor(40, 150, 160), QColor(190, 40, 40), QColor(40, 70, 170)},
         {reEncoded, warmed, cooled, grey}},
    };
    for (const Kind& kind : kinds) {
        for (const QColor& colour : kind.colours) {
            const QImage original = kind.draw(colour);
            const CopyCheck::Prepared mine = prepared(Photos::png(original));
            for (const Edit& edit : kind.edits) {
                const CopyCheck::Likeness likeness = CopyCheck::compare(mine, prepared(edit.make(original)));
                const CopyCheck::Answer said = CopyCheck::answer(likeness);
                EXPECT_TRUE(CopyCheck::confirms(said)) << kind.name << " " << colour.name().toStdString() << " and its "
                                                       << edit.name << " copy: " << told(said, likeness);
            }
        }
    }
}
