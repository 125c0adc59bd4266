// Kinds of pictures that look alike as wholes, made once the copy check
// had met the ninth set, and run on it once: front doors, toy bricks and
// bicycles that differ only in the colour of the one thing they show, some
// of them in colours whose greys lie close or in near hues; paragliders
// small on a wide sky and fireworks on a dark one that differ only in
// colour; a pool table, an aquarium, a sunset, a music player and the moon
// that differ only in where one part stands or how much of it shows; dark
// and pale pictures of low contrast (scans of an ultrasound, trees in fog);
// mostly white pages that differ in a few lines (payslips, timesheets, a
// whiteboard), and line art (circuit diagrams, colouring pages). Picture
// `i` of a kind draws the `i`th colour or place, or its own random content,
// so that no two of a kind come out the same.
#include "LookAlikeParts.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>

namespace {
using namespace LookAlikeParts;

// The last colour of each palette carries the near-copies. A front door's
// dark green lies close in grey to its red, a bicycle's teal to its blue,
// so that a grey copy is as near to those in grey as to itself.
const Palette kDoor{QColor(30, 50, 100),  QColor(140, 160, 130), QColor(170, 30, 40),
                    QColor(230, 190, 60), QColor(35, 35, 38),    QColor(40, 105, 60)};
const Palette kFrame{QColor(200, 30, 40),  QColor(170, 174, 182), QColor(30, 30, 34),
                     QColor(250, 200, 30), QColor(60, 100, 200),  QColor(20, 140, 140)};
// Canopies and bursts whose neighbours a filter's cast leans towards:
// yellow towards orange, cyan towards green, magenta towards red.
const Palette kCanopy{QColor(240, 130, 20), QColor(30, 90, 210),  QColor(200, 30, 40),
                      QColor(40, 170, 80),  QColor(150, 60, 190), QColor(245, 215, 30)};
const Palette kBurst{QColor(250, 60, 60),  QColor(60, 230, 90),  QColor(80, 130, 255),
                     QColor(255, 180, 40), QColor(240, 80, 220), QColor(70, 220, 230)};

QColor nearHue(int first, int i, int saturation, int value)
{
    // The one with the copies lies between two.
    return LookAlikeParts::nearHue(first, i, saturation, value, {0, 1, 2, 4, 5, 3});
}

// Draws a fixed brick wall, white surround, step, fanlight and brass; only the door leaf and its
// four panel mouldings change with `i`, taking their colour from kDoor, with the mouldings a
// darker shade of the same paint.
QImage frontDoor(Random&, int i)
{
    QImage image = canvas(1000, 1400, QColor(165, 95, 75));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(200, 190, 175), 4));
    // 1400 / 40 gives 35 courses of brick. Vertical joints fall every 120 pixels, and on odd
    // courses they shift by 60, so the joints alternate from course to course like a running bond.
    for (int row = 0; row < 1400 / 40; ++row) {
        p.drawLine(0, row * 40, 1000, row * 40);
        for (int x = (row % 2) * 60; x < 1000; x += 120)
            p.drawLine(x, row * 40, x, row * 40 + 40);
    }
    // The surround is filled before the leaf. The leaf starts at y 330 and covers the middle,
    // which leaves a pale band on both sides and a pale head above the leaf where the fanlight
    // sits.
    p.fillRect(QRect(230, 170, 540, 1080), QColor(235, 232, 225));
    p.fillRect(QRect(180, 1250, 640, 150), QColor(150, 148, 145));
    const QColor paint = nth(kDoor, i);
    // The leaf is the only large area whose colour depends on `i`, so two doors differ by that
    // rectangle of 480 by 920 pixels.
    p.fillRect(QRect(260, 330, 480, 920), paint);
    p.setPen(QPen(paint.darker(140), 6));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(310, 390, 160, 330));
    p.drawRect(QRect(530, 390, 160, 330));
    p.drawRect(QRect(310, 800, 160, 380));
    p.drawRect(QRect(530, 800, 160, 380));
    // The fanlight and the brass stay the same on every door.
    p.setPen(QPen(QColor(235, 232, 225), 8));
    p.setBrush(QColor(60, 70, 80));
    // The chord's box runs from y 190 to 470. A sweep from 0 to 180 degrees, in Qt's sixteenths of
    // a degree, keeps the upper half of that ellipse, from y 190 down to its centre line at 330,
    // which is exactly where the leaf begins.
    p.drawChord(QRectF(260, 190, 480, 280), 0, 180 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 160, 60));
    p.drawEllipse(QPointF(690, 780), 16, 16);
    p.drawRoundedRect(QRectF(440, 740, 120, 24), 6, 6);
    p.drawRect(QRectF(470, 560, 60, 36));
    return image;
}

// Draws the same brick in the same pose on every picture. Only the plastic colour comes from the
// file's nearHue wrapper, with first hue 195, saturation 210 and value 200.
QImage toyBrick(Random&, int i)
{
    QImage image = canvas(1200, 900, QColor(248, 248, 246));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The shadow's gradient radius of 420 equals the ellipse's half-width, so the shadow fades
    // fully into the background colour (248, 248, 246) at its rim.
    QRadialGradient shadow(QPointF(600, 700), 420);
    shadow.setColorAt(0, QColor(215, 215, 212));
    shadow.setColorAt(1, QColor(248, 248, 246));
    p.setPen(Qt::NoPen);
    p.setBrush(shadow);
    p.drawEllipse(QPointF(600, 700), 420, 70);
    const QColor plastic = nearHue(195, i, 210, 200);
    // The top face is a parallelogram. Its front edge, from (250, 380) to (780, 380), is the same
    // edge as the top of the front rectangle drawn later, so the faces meet without a gap.
    QPainterPath top(QPointF(250, 380));
    top.lineTo(420, 280);
    top.lineTo(950, 280);
    top.lineTo(780, 380);
    top.closeSubpath();
    p.setBrush(plastic.lighter(120));
    p.drawPath(top);
    QPainterPath side(QPointF(780, 380));
    side.lineTo(950, 280);
    side.lineTo(950, 580);
    side.lineTo(780, 680);
    side.closeSubpath();
    // The top face is lighter and the side darker than the plain front colour, which reads as
    // light falling from above and the left.
    p.setBrush(plastic.darker(130));
    p.drawPath(side);
    p.setBrush(plastic);
    p.drawRect(QRectF(250, 380, 530, 300));
    // The eight studs sit in two rows of four: stud % 4 picks the column and stud / 4 the row. The
    // back row is shifted 70 to the right and 45 up to follow the top face's slant; for example,
    // stud 5 sits at (545, 315).
    for (int stud = 0; stud < 8; ++stud) {
        const QPointF at(350 + (stud % 4) * 125 + (stud / 4) * 70, 360 - (stud / 4) * 45);
        p.setBrush(plastic.darker(115));
        // Each stud is drawn as a darker side with a bottom ellipse, then a lighter top ellipse 26
        // pixels higher, so the cylinder's cap covers the top of its side.
        p.drawRect(QRectF(at.x() - 34, at.y() - 26, 68, 26));
        p.drawEllipse(QPointF(at.x(), at.y()), 34, 12);
        p.setBrush(plastic.lighter(125));
        p.drawEllipse(QPointF(at.x(), at.y() - 26), 34, 12);
    }
    return image;
}

// Draws fixed wheels, saddle, bars and crank; only the frame tubes take their colour from kFrame
// with `i`.
QImage bicycle(Random&, int i)
{
    QImage image = canvas(1600, 1000, QColor(236, 236, 234));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(0, 820, 1600, 180), QColor(205, 203, 198));
    p.setBrush(Qt::NoBrush);
    for (const QPointF hub : {QPointF(420, 620), QPointF(1180, 620)}) {
        p.setPen(QPen(QColor(25, 25, 28), 26));
        p.drawEllipse(hub, 200, 200);
        p.setPen(QPen(QColor(150, 150, 155), 2));
        // Sixteen spokes π/8 apart make one full turn. Their length of 188 stops them at the
        // tyre's inner edge, since 200 minus half of the 26-pixel pen is 187.
        for (int spoke = 0; spoke < 16; ++spoke) {
            const double angle = spoke * M_PI / 8;
            p.drawLine(hub, hub + QPointF(188 * std::cos(angle), 188 * std::sin(angle)));
        }
    }
    const QPointF rear(420, 620), front(1180, 620), crank(760, 640), seat(690, 330), head(1080, 340);
    p.setPen(QPen(nth(kFrame, i), 22, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // This polyline closes back on `rear`, tracing the rear triangle of stays and seat tube. The
    // next one adds the top tube and down tube, and drawLine adds the fork to the front hub.
    p.drawPolyline(QList<QPointF>{rear, seat, crank, rear});
    p.drawPolyline(QList<QPointF>{seat, head, crank});
    p.drawLine(head, front);
    p.setPen(QPen(QColor(25, 25, 28), 16, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(seat, seat + QPointF(-20, -60));
    p.drawLine(QPointF(620, 262), QPointF(760, 262));
    p.drawLine(head, head + QPointF(-20, -80));
    p.drawLine(QPointF(1000, 260), QPointF(1120, 260));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(80, 80, 84));
    p.drawEllipse(crank, 40, 40);
    return image;
}

// The canopy is about 80 pixels wide on a sky 1800 wide. Sky, hills, lines and pilot are the same
// on every picture, so the canopy colour from kCanopy is the only change.
QImage paraglider(Random&, int i)
{
    QImage image = canvas(1800, 700, Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(QPointF(0, 0), QPointF(0, 520));
    sky.setColorAt(0, QColor(90, 150, 215));
    sky.setColorAt(1, QColor(200, 222, 240));
    p.fillRect(image.rect(), sky);
    p.setPen(Qt::NoPen);
    QPainterPath hills(QPointF(0, 560));
    hills.cubicTo(QPointF(400, 440), QPointF(800, 600), QPointF(1200, 500));
    hills.cubicTo(QPointF(1450, 450), QPointF(1650, 520), QPointF(1800, 480));
    hills.lineTo(1800, 700);
    hills.lineTo(0, 700);
    hills.closeSubpath();
    p.setBrush(QColor(70, 110, 60));
    p.drawPath(hills);
    // Both quadratic curves join the same two tips. Their control points at y 120 and 140 put the
    // curves' middles at y 140 and 150, which leaves a crescent about 10 pixels thick.
    QPainterPath canopy(QPointF(1240, 160));
    canopy.quadTo(QPointF(1280, 120), QPointF(1320, 160));
    canopy.quadTo(QPointF(1280, 140), QPointF(1240, 160));
    p.setBrush(nth(kCanopy, i));
    p.drawPath(canopy);
    p.setPen(QPen(QColor(60, 60, 70), 1));
    // The two suspension lines run from just inside the canopy tips down to the pilot's ellipse at
    // (1280, 210).
    p.drawLine(QPointF(1242, 160), QPointF(1280, 206));
    p.drawLine(QPointF(1318, 160), QPointF(1280, 206));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 48));
    p.drawEllipse(QPointF(1280, 210), 5, 6);
    return image;
}

// Draws the same night sky, skyline and lit windows on every picture, and one burst of 28 rays
// whose colour comes from kBurst with `i`.
QImage fireworks(Random&, int i)
{
    QImage image = canvas(1600, 1000, QColor(8, 10, 24));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(QPointF(0, 0), QPointF(0, 1000));
    sky.setColorAt(0, QColor(6, 8, 20));
    sky.setColorAt(1, QColor(30, 28, 44));
    p.fillRect(image.rect(), sky);
    // The same town under every burst: one photo of a show a second apart.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(4, 4, 8));
    // There are 12 houses 134 wide, which comes to 1608 pixels and covers the full 1600-pixel
    // width. Each house's height comes from its entry in `roof`.
    static const std::array<int, 12> roof{60, 120, 90, 160, 70, 200, 110, 80, 140, 100, 180, 90};
    for (int house = 0; house < 12; ++house)
        p.drawRect(QRect(house * 134, 1000 - roof[size_t(house)], 134, roof[size_t(house)]));
    p.setBrush(QColor(230, 200, 120));
    for (int window = 0; window < 9; ++window)
        p.drawRect(QRect(40 + window * 170, 960 - (window % 3) * 20, 14, 18));
    const QColor spark = nth(kBurst, i);
    const QPointF centre(820, 380);
    for (int ray = 0; ray < 28; ++ray) {
        // 28 rays, each 2π/28 apart. The +20 on every end's y moves the whole ring 20 pixels down
        // from `centre`, so the burst sits slightly low.
        const double angle = ray * 2 * M_PI / 28;
        const QPointF end = centre + QPointF(230 * std::cos(angle), 230 * std::sin(angle) + 20);
        // The trail fades from alpha 40 at the centre to the full spark colour at the end. Because
        // the stroke starts a quarter of the way out, the core of the burst stays empty.
        QLinearGradient trail(centre, end);
        trail.setColorAt(0, QColor(spark.red(), spark.green(), spark.blue(), 40));
        trail.setColorAt(1, spark);
        p.setPen(QPen(QBrush(trail), 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(centre + (end - centre) * 0.25, end);
        p.setPen(Qt::NoPen);
        p.setBrush(spark.lighter(130));
        p.drawEllipse(end, 6, 6);
    }
    return image;
}

// Table, pockets, racked balls and cue are fixed on every picture; only the cue ball's place
// depends on `i`.
QImage poolTable(Random&, int i)
{
    QImage image = canvas(1600, 900, QColor(90, 55, 30));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(80, 80, 1440, 740), QColor(25, 110, 60));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(12, 12, 12));
    for (int pocket = 0; pocket < 6; ++pocket)
        p.drawEllipse(QPointF(90 + (pocket % 3) * 710, pocket < 3 ? 90 : 810), 34, 34);
    static const std::array<QColor, 10> ball{QColor(240, 200, 30), QColor(30, 60, 170),  QColor(200, 30, 30),
                                             QColor(100, 40, 140), QColor(240, 120, 20), QColor(20, 110, 50),
                                             QColor(120, 30, 30),  QColor(20, 20, 20),   QColor(250, 220, 90),
                                             QColor(70, 100, 200)};
    // Rows 0 to 3 hold 1, 2, 3 and 4 balls, 10 in all, so `b` runs exactly through the ten entries
    // of `ball`. The -row * 18 term centres each row on y 450.
    for (int row = 0, b = 0; row < 4; ++row)
        for (int place = 0; place <= row; ++place, ++b) {
            p.setBrush(ball[size_t(b)]);
            p.drawEllipse(QPointF(1100 + row * 31, 450 + place * 36 - row * 18), 17, 17);
        }
    // Only the cue ball moves, by picture; steps wider than the ball.
    p.setBrush(QColor(245, 245, 240));
    // Each step of `i` moves the cue ball 70 right and 22 up, farther than its 34-pixel diameter.
    // So i = 0 puts it at (320, 560) and i = 1 at (390, 538), and the two balls never overlap.
    p.drawEllipse(QPointF(320 + 70 * i, 560 - 22 * i), 17, 17);
    p.setPen(QPen(QColor(200, 170, 120), 12, Qt::SolidLine, Qt::RoundCap));
    // The cue starts off the canvas at x -40, so only its tip shows.
    p.drawLine(QPointF(-40, 700), QPointF(240, 610));
    return image;
}

// Water, sand, weed, rock and the blue fish are fixed on every picture; only the orange fish moves
// with `i`.
QImage aquarium(Random&, int i)
{
    QImage image = canvas(1600, 1000, QColor(30, 30, 30));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient water(QPointF(0, 60), QPointF(0, 880));
    water.setColorAt(0, QColor(90, 170, 200));
    water.setColorAt(1, QColor(20, 80, 120));
    p.fillRect(QRect(60, 60, 1480, 880), water);
    p.fillRect(QRect(60, 820, 1480, 120), QColor(200, 180, 130));
    p.setPen(QPen(QColor(40, 120, 60), 14, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Five weeds 300 apart. Odd-numbered weeds end their curve 80 pixels lower, at y 500 rather
    // than 420, so they stand shorter.
    for (int weed = 0; weed < 5; ++weed) {
        QPainterPath stem(QPointF(200 + weed * 300, 840));
        stem.cubicTo(QPointF(160 + weed * 300, 700), QPointF(250 + weed * 300, 600),
                     QPointF(210 + weed * 300, 420 + (weed % 2) * 80));
        p.drawPath(stem);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(110, 100, 95));
    p.drawEllipse(QPointF(1150, 820), 150, 70);
    // One orange fish swims across; the blue one stays by the rock.
    auto fish = [&](QPointF at, const QColor& colour) {
        p.setBrush(colour);
        p.drawEllipse(at, 34, 18);
        QPainterPath tail(at + QPointF(-28, 0));
        tail.lineTo(at + QPointF(-56, -18));
        tail.lineTo(at + QPointF(-56, 18));
        tail.closeSubpath();
        p.drawPath(tail);
        p.setBrush(Qt::black);
        p.drawEllipse(at + QPointF(20, -4), 4, 4);
    };
    fish(QPointF(1200, 700), QColor(40, 90, 200));
    // The orange fish moves 130 to the right per picture, and its height cycles with i % 3: i = 0
    // at (360, 300), i = 1 at (490, 330), i = 2 at (620, 360), i = 3 back up at (750, 300).
    fish(QPointF(360 + 130 * i, 300 + 30 * (i % 3)), QColor(250, 130, 30));
    return image;
}

// Draws the same sky, sea, glints and headland on every picture, with the sun's height set by `i`.
QImage sunset(Random&, int i)
{
    QImage image = canvas(1600, 1000, Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(QPointF(0, 0), QPointF(0, 640));
    sky.setColorAt(0, QColor(70, 60, 120));
    sky.setColorAt(0.6, QColor(230, 120, 80));
    sky.setColorAt(1, QColor(250, 190, 110));
    p.fillRect(QRect(0, 0, 1600, 640), sky);
    // Photos taken a few minutes apart: the sun sinks, the rest holds.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 225, 150));
    // The sun drops 55 pixels per picture. The sea is filled after it, from y 640, so once 330 +
    // 55i + 50 passes 640 (from i = 5 onwards) the horizon cuts off its lower part.
    p.drawEllipse(QPointF(900, 330 + 55 * i), 50, 50);
    QLinearGradient sea(QPointF(0, 640), QPointF(0, 1000));
    sea.setColorAt(0, QColor(120, 70, 80));
    sea.setColorAt(1, QColor(30, 25, 50));
    p.fillRect(QRect(0, 640, 1600, 360), sea);
    p.setBrush(QColor(250, 190, 120));
    for (int glint = 0; glint < 9; ++glint)
        p.drawRect(QRectF(900 - 60 + (glint % 3) * 20, 660 + glint * 34, 80 - (glint % 3) * 20, 6));
    p.setBrush(QColor(20, 15, 25));
    QPainterPath headland(QPointF(0, 560));
    headland.quadTo(QPointF(200, 520), QPointF(420, 600));
    headland.lineTo(420, 650);
    headland.lineTo(0, 650);
    headland.closeSubpath();
    p.drawPath(headland);
    return image;
}

// Draws fixed stars and a fixed disc; only the lit part of the disc changes with `i`, through the
// shadow circle's offset.
QImage moon(Random&, int i)
{
    QImage image = canvas(1400, 1000, QColor(8, 10, 18));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 125, 140));
    static const std::array<QPointF, 8> star{QPointF(180, 140),  QPointF(340, 760), QPointF(1220, 210),
                                             QPointF(1050, 860), QPointF(90, 520),  QPointF(1300, 600),
                                             QPointF(520, 90),   QPointF(880, 930)};
    for (const QPointF& at : star)
        p.drawEllipse(at, 2, 2);
    // A night apart each: the lit part of the disc shrinks, the disc stays.
    const QPointF centre(700, 480);
    // The unlit disc is painted first in a faint grey, so whatever the shadow removes still shows
    // as the dark side of the moon.
    p.setBrush(QColor(24, 26, 34));
    p.drawEllipse(centre, 150, 150);
    QPainterPath disc;
    disc.addEllipse(centre, 150, 150);
    QPainterPath shadow;
    // Both circles have radius 150. At i = 0 the offset of 300 makes them just touch, so the whole
    // disc stays lit. At i = 1 the offset of 248 cuts off a sliver, and each further picture cuts
    // 52 pixels deeper.
    shadow.addEllipse(centre + QPointF(300 - 52 * i, 0), 150, 150);
    QRadialGradient face(centre + QPointF(-30, -30), 170);
    face.setColorAt(0, QColor(235, 232, 220));
    face.setColorAt(1, QColor(180, 178, 170));
    p.setBrush(face);
    p.drawPath(disc.subtracted(shadow));
    return image;
}

// Draws a fixed player screen, cover art, titles and buttons; only the progress bar, its knob and
// the elapsed time change with `i`.
QImage musicPlayer(Random&, int i)
{
    QImage image = canvas(900, 1600, QColor(24, 24, 28));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(0, 0, 900, 60), QColor(18, 18, 20));
    QLinearGradient art(QPointF(120, 200), QPointF(780, 860));
    art.setColorAt(0, QColor(200, 90, 60));
    art.setColorAt(1, QColor(60, 40, 110));
    p.fillRect(QRect(120, 200, 660, 660), art);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 220, 170));
    p.drawEllipse(QPointF(450, 530), 150, 150);
    write(p, kSans, 44, QColor(240, 240, 240), 120, 960, QStringLiteral("Harbour Lights"), true);
    write(p, kSans, 32, QColor(160, 160, 168), 120, 1010, QStringLiteral("The Evening Tide"));
    // Screenshots of one song at other moments: only the time played moves.
    const double played = 0.08 + 0.14 * i;
    p.fillRect(QRectF(120, 1100, 660, 8), QColor(80, 80, 86));
    p.fillRect(QRectF(120, 1100, 660 * played, 8), QColor(240, 240, 240));
    p.setBrush(QColor(250, 250, 250));
    p.drawEllipse(QPointF(120 + 660 * played, 1104), 14, 14);
    // The elapsed time is the progress multiplied by the 245-second length shown as 4:05. For i =
    // 0, 0.08 × 245 = 19.6, which rounds to "0:20"; i = 1 gives "0:54" and i = 2 gives "1:28".
    const int seconds = int(std::lround(played * 245));
    write(p, kSans, 26, QColor(160, 160, 168), 120, 1160,
          QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0')));
    write(p, kSans, 26, QColor(160, 160, 168), 720, 1160, QStringLiteral("4:05"));
    p.setBrush(QColor(240, 240, 240));
    p.drawEllipse(QPointF(450, 1320), 70, 70);
    p.setBrush(QColor(24, 24, 28));
    p.drawRect(QRectF(428, 1290, 14, 60));
    p.drawRect(QRectF(458, 1290, 14, 60));
    p.setBrush(QColor(200, 200, 206));
    for (const double x : {250.0, 650.0}) {
        // `ahead` is -1 for the left button and 1 for the right, which mirrors the triangle so
        // that one points back and the other forward.
        const double ahead = x < 450 ? -1 : 1;
        QPainterPath skip(QPointF(x - 24 * ahead, 1296));
        skip.lineTo(x + 24 * ahead, 1320);
        skip.lineTo(x - 24 * ahead, 1344);
        skip.closeSubpath();
        p.drawPath(skip);
    }
    return image;
}

// Unlike the indexed kinds above, every part here comes from draws on `r`: speckle, sac, head,
// body and the label's numbers. The result is a dim, low-contrast scan.
QImage ultrasound(Random& r)
{
    QImage image = canvas(1200, 900, Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath fan(QPointF(600, 110));
    // The arc is centred on the apex (600, 110) with radius 700. It sweeps 70 degrees from 235,
    // which is centred on 270 (straight down in Qt's angles), so the fan opens downwards.
    fan.arcTo(QRectF(600 - 700, 110 - 700, 1400, 1400), 235, 70);
    fan.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(52, 52, 52));
    p.drawPath(fan);
    // Clipping to the fan keeps the speckle, sac and baby inside the beam shape even where their
    // random places reach past its edge.
    p.setClipPath(fan);
    // Speckle, then the sac and the baby: dim grey on near black, each
    // scan of its own.
    for (int dot = 0; dot < 2500; ++dot) {
        const int grey = between(r, 35, 85);
        p.setBrush(QColor(grey, grey, grey));
        p.drawEllipse(QPointF(between(r, 150, 1050), between(r, 110, 820)), between(r, 2, 5),
                      between(r, 1, 3));
    }
    const QPointF sac(600 + between(r, -60, 60), 470 + between(r, -40, 40));
    p.setBrush(QColor(14, 14, 14));
    p.drawEllipse(sac, between(r, 220, 270), between(r, 150, 190));
    p.setBrush(QColor(120, 120, 118));
    // The head is placed relative to the sac, and the body relative to the head, so the three
    // parts move together wherever the sac lands.
    const QPointF head = sac + QPointF(between(r, -90, -40), between(r, -30, 30));
    p.drawEllipse(head, between(r, 55, 75), between(r, 50, 65));
    // Save and restore wrap the translate and rotate, so the text drawn afterwards uses the
    // painter's earlier transform.
    p.save();
    p.translate(head + QPointF(between(r, 100, 130), between(r, 0, 30)));
    p.rotate(between(r, -25, 25));
    p.drawEllipse(QPointF(0, 0), between(r, 70, 95), between(r, 38, 50));
    p.restore();
    // Clipping is turned off before the labels because they sit at the top corners, outside the
    // fan.
    p.setClipping(false);
    write(p, kSans, 22, QColor(200, 200, 200), 30, 40, QStringLiteral("St Mary's Maternity"));
    write(p, kSans, 22, QColor(200, 200, 200), 30, 74,
          QStringLiteral("GA %1w%2d").arg(between(r, 8, 14)).arg(between(r, 0, 6)));
    write(p, kSans, 22, QColor(200, 200, 200), 960, 40, QStringLiteral("C5-1 OB"));
    return image;
}

// A pale, low-contrast misty field with trees drawn from `r`; their number, places, sizes and
// greys differ from picture to picture.
QImage fogTrees(Random& r)
{
    QImage image = canvas(1600, 1000, Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient mist(QPointF(0, 0), QPointF(0, 1000));
    mist.setColorAt(0, QColor(212, 214, 216));
    mist.setColorAt(0.65, QColor(200, 202, 200));
    mist.setColorAt(1, QColor(182, 186, 178));
    p.fillRect(image.rect(), mist);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(188, 191, 186));
    QPainterPath field(QPointF(0, 700));
    field.quadTo(QPointF(800, 660), QPointF(1600, 710));
    field.lineTo(1600, 1000);
    field.lineTo(0, 1000);
    field.closeSubpath();
    p.drawPath(field);
    // Each morning's trees of their own, the nearer ones a little darker.
    const int trees = between(r, 2, 4);
    for (int tree = 0; tree < trees; ++tree) {
        const int shade = between(r, 150, 178);
        const double x = between(r, 100, 1500);
        const double height = between(r, 180, 360);
        const double foot = 690 + between(r, 0, 60);
        // Each tree's colour adds 2 to the green channel of its grey, so the trees lean very
        // slightly green, still within about 30 levels of the mist.
        p.setBrush(QColor(shade, shade + 2, shade));
        // The trunk is 40% of the tree's height. The crown's centre sits 62% up with a vertical
        // radius of 36%, so its lower edge at 26% overlaps the trunk's top.
        p.drawRect(QRectF(x - 6, foot - height * 0.4, 12, height * 0.4));
        p.drawEllipse(QPointF(x, foot - height * 0.62), height * 0.3, height * 0.36);
    }
    return image;
}

// A mostly white page with fixed headings and rules; only the period, the line amounts and the net
// pay come from `r`.
QImage payslip(Random& r)
{
    QImage image = canvas(1240, 1754, Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(40, 40, 44);
    write(p, kSans, 40, ink, 90, 140, QStringLiteral("Calder & Finch Ltd"), true);
    write(p, kSans, 22, QColor(110, 110, 116), 90, 180, QStringLiteral("14 Quay Street, Bristol"));
    write(p, kSans, 34, ink, 860, 140, QStringLiteral("PAYSLIP"), true);
    static const QStringList months{
        QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
        QStringLiteral("April"),   QStringLiteral("May"),      QStringLiteral("June"),
        QStringLiteral("July"),    QStringLiteral("August"),   QStringLiteral("September"),
        QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December")};
    write(p, kSans, 24, ink, 90, 260, QStringLiteral("Employee: Iris Lindqvist   No. 0417"));
    write(p, kSans, 24, ink, 90, 300,
          QStringLiteral("Period: %1 %2").arg(months[between(r, 0, 11)]).arg(between(r, 2019, 2025)));
    p.setPen(QPen(QColor(150, 150, 156), 2));
    p.drawLine(90, 340, 1150, 340);
    static const QStringList items{QStringLiteral("Basic pay"),  QStringLiteral("Overtime"),
                                   QStringLiteral("Income tax"), QStringLiteral("National Insurance"),
                                   QStringLiteral("Pension"),    QStringLiteral("Student loan")};
    for (int line = 0; line < int(items.size()); ++line) {
        const int y = 410 + line * 56;
        write(p, kSans, 24, ink, 110, y, items[line]);
        // Basic pay always reads "2," followed by a number from `r` and ".00". Overtime is a
        // positive `money` value, and lines from index 2 on (tax, insurance, pension, loan) get a
        // leading minus.
        const QString amount = line == 0 ? QStringLiteral("2,%1.00").arg(between(r, 100, 899))
                                         : QStringLiteral("%1%2").arg(line >= 2 ? "-" : "").arg(money(r));
        write(p, kMono, 24, ink, 900, y, amount);
    }
    p.setPen(QPen(QColor(150, 150, 156), 2));
    p.drawLine(90, 780, 1150, 780);
    write(p, kSans, 30, ink, 110, 850, QStringLiteral("Net pay"), true);
    write(p, kMono, 30, ink, 880, 850,
          QStringLiteral("1,%1.%2").arg(between(r, 400, 999)).arg(between(r, 10, 99)), true);
    write(p, kSans, 20, QColor(130, 130, 136), 90, 1650,
          QStringLiteral("Paid by bank transfer. Keep for your records."));
    return image;
}

// A white grid with fixed headings, names and days; the week number and which cells hold hours
// come from `r`.
QImage timesheet(Random& r)
{
    QImage image = canvas(1400, 1000, Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(50, 50, 56);
    write(p, kSans, 34, ink, 60, 80, QStringLiteral("Weekly timesheet"), true);
    write(p, kSans, 22, QColor(120, 120, 126), 60, 120,
          QStringLiteral("Week %1   Site: Northgate depot").arg(between(r, 1, 52)));
    static const QStringList days{QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed"),
                                  QStringLiteral("Thu"), QStringLiteral("Fri"), QStringLiteral("Sat"),
                                  QStringLiteral("Sun")};
    p.setPen(QPen(QColor(190, 190, 196), 2));
    // Ten horizontal rules 80 apart run from y 180 to 900. The eight column rules start at x 320
    // and go 145 apart, the last at 1335, where the horizontal rules end.
    for (int line = 0; line <= 9; ++line)
        p.drawLine(60, 180 + line * 80, 1335, 180 + line * 80);
    p.drawLine(60, 180, 60, 900);
    for (int column = 0; column <= 7; ++column)
        p.drawLine(320 + column * 145, 180, 320 + column * 145, 900);
    for (int d = 0; d < 7; ++d)
        write(p, kSans, 22, ink, 360 + d * 145, 232, days[d], true);
    static const QStringList people{QStringLiteral("A. Novak"),  QStringLiteral("B. Okafor"),
                                    QStringLiteral("C. Moreau"), QStringLiteral("D. Tanaka"),
                                    QStringLiteral("E. Silva"),  QStringLiteral("F. Brandt"),
                                    QStringLiteral("G. Haddad"), QStringLiteral("H. Reyes")};
    for (int row = 0; row < 8; ++row) {
        const int y = 312 + row * 80;
        write(p, kSans, 22, ink, 80, y, people[row]);
        for (int d = 0; d < 7; ++d) {
            const int hours = between(r, 0, 9);
            // Draws below 4 leave the cell blank, so the page stays sparse. A draw of 9 is written
            // as "7.5".
            if (hours < 4)
                continue;
            write(p, kMono, 24, QColor(30, 60, 150), 370 + d * 145, y,
                  hours == 9 ? QStringLiteral("7.5") : QString::number(hours));
        }
    }
    return image;
}

// A pale board on a grey wall, with a few random marker lines, a box and an arrow drawn from `r`.
QImage whiteboard(Random& r)
{
    QImage image = canvas(1600, 1100, QColor(120, 118, 112));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient board(QPointF(800, 520), 900);
    board.setColorAt(0, QColor(246, 247, 245));
    board.setColorAt(1, QColor(222, 224, 222));
    p.fillRect(QRect(60, 50, 1480, 960), board);
    p.fillRect(QRect(60, 1010, 1480, 30), QColor(185, 185, 188));
    p.fillRect(QRect(60, 50, 1480, 10), QColor(190, 190, 194));
    // A meeting's scrawl: a few lines of marker, a box and an arrow.
    static const std::array<QColor, 3> marker{QColor(30, 50, 140), QColor(30, 30, 34), QColor(180, 30, 30)};
    const int lines = between(r, 3, 6);
    for (int line = 0; line < lines; ++line) {
        // Each line picks its own marker colour from the three in `marker`, by a draw on `r`.
        p.setPen(QPen(marker[size_t(between(r, 0, 2))], 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const double y = 160 + line * 130 + between(r, -15, 15);
        double x = 140 + between(r, 0, 80);
        const double end = x + between(r, 400, 1100);
        QPainterPath scrawl(QPointF(x, y));
        // Each step adds one small arch between 14 and 30 wide. The end point's y jitters by a few
        // pixels, so the line wobbles like handwriting.
        while (x < end) {
            const double step = between(r, 14, 30);
            scrawl.quadTo(QPointF(x + step / 2, y - between(r, 10, 34)),
                          QPointF(x + step, y + between(r, -4, 4)));
            x += step;
            // When this draw gives 0, the pen jumps 26 pixels with moveTo and leaves a gap, which
            // reads as a space between words.
            if (between(r, 0, 5) == 0) {
                x += 26;
                scrawl.moveTo(x, y);
            }
        }
        p.drawPath(scrawl);
    }
    p.setPen(QPen(marker[size_t(between(r, 0, 2))], 6));
    p.setBrush(Qt::NoBrush);
    const QRectF box(between(r, 900, 1200), between(r, 650, 780), 240, 150);
    p.drawRect(box);
    // The arrow's shaft runs from 200 to the left of the box to the box's left edge, 60 below its
    // top.
    p.drawLine(box.topLeft() + QPointF(-200, 40), box.topLeft() + QPointF(0, 60));
    return image;
}

// Five rungs between two vertical rails 1000 apart, each with a part type and position drawn from
// `r`, plus a figure number.
QImage schematic(Random& r)
{
    QImage image = canvas(1400, 1000, Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 4, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    // A ladder of wires, and on each rung a part of the circuit's own.
    p.drawLine(200, 150, 200, 850);
    p.drawLine(1200, 150, 1200, 850);
    for (int rung = 0; rung < 5; ++rung) {
        const double y = 150 + rung * 175;
        const int part = between(r, 0, 3);
        // The part's centre falls on a multiple of 100 between 400 and 900. The two lead wires
        // stop 40 either side of it, leaving an 80-pixel gap that each part fills.
        const double at = between(r, 4, 9) * 100;
        p.drawLine(QPointF(200, y), QPointF(at - 40, y));
        p.drawLine(QPointF(at + 40, y), QPointF(1200, y));
        if (part == 0) { // resistor
            QPainterPath zig(QPointF(at - 40, y));
            for (int k = 0; k < 6; ++k)
                zig.lineTo(at - 33 + k * 13.3, y + (k % 2 == 0 ? -18 : 18));
            zig.lineTo(at + 40, y);
            p.drawPath(zig);
        } else if (part == 1) { // capacitor
            p.drawLine(QPointF(at - 40, y), QPointF(at - 10, y));
            p.drawLine(QPointF(at + 10, y), QPointF(at + 40, y));
            p.drawLine(QPointF(at - 10, y - 30), QPointF(at - 10, y + 30));
            p.drawLine(QPointF(at + 10, y - 30), QPointF(at + 10, y + 30));
        } else if (part == 2) { // lamp
            p.drawLine(QPointF(at - 40, y), QPointF(at - 28, y));
            p.drawLine(QPointF(at + 28, y), QPointF(at + 40, y));
            p.drawEllipse(QPointF(at, y), 28, 28);
            p.drawLine(QPointF(at - 20, y - 20), QPointF(at + 20, y + 20));
            p.drawLine(QPointF(at - 20, y + 20), QPointF(at + 20, y - 20));
        } else { // switch
            p.drawLine(QPointF(at - 40, y), QPointF(at - 20, y));
            // The blade rises from the left contact at at - 20 to 26 above the right contact at at
            // + 20, leaving the switch drawn open.
            p.drawLine(QPointF(at - 20, y), QPointF(at + 20, y - 26));
            p.drawLine(QPointF(at + 20, y), QPointF(at + 40, y));
        }
        // The dots mark where each rung joins the rails. The brush goes back to none afterwards,
        // so the next rung's lamp circle is drawn as an outline.
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(200, y), 6, 6);
        p.drawEllipse(QPointF(1200, y), 6, 6);
        p.setBrush(Qt::NoBrush);
    }
    write(p, kSans, 26, Qt::black, 200, 940, QStringLiteral("Fig. %1").arg(between(r, 1, 40)));
    return image;
}

// A bordered page with a name line, and four to seven shapes whose places, sizes and types come
// from `r`.
QImage colouringPage(Random& r)
{
    QImage image = canvas(1240, 1754, Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(60, 60, 1120, 1634));
    p.drawLine(60, 1400, 1180, 1400);
    // A page of its own from one book: flowers, stars and hearts where the
    // page puts them, drawn in the same black line.
    const int shapes = between(r, 4, 7);
    for (int shape = 0; shape < shapes; ++shape) {
        const QPointF at(between(r, 220, 1020), between(r, 220, 1260));
        const double size = between(r, 70, 160);
        switch (between(r, 0, 2)) {
        case 0:
            // Six petals, each rotated 60 degrees around `at`. Each is an ellipse whose centre
            // sits 0.55 of `size` out, with save and restore so the rotations do not add up.
            for (int petal = 0; petal < 6; ++petal) {
                p.save();
                p.translate(at);
                p.rotate(petal * 60);
                p.drawEllipse(QPointF(size * 0.55, 0), size * 0.45, size * 0.22);
                p.restore();
            }
            p.drawEllipse(at, size * 0.2, size * 0.2);
            break;
        // The braces give `star` its own scope inside the switch case.
        case 1: {
            QPainterPath star;
            for (int point = 0; point < 10; ++point) {
                // Ten points alternate between the full `size` and 0.42 of it, starting at -π/2
                // (straight up), which makes a five-pointed star.
                const double angle = point * M_PI / 5 - M_PI / 2;
                const double radius = point % 2 == 0 ? size : size * 0.42;
                const QPointF to(at.x() + radius * std::cos(angle), at.y() + radius * std::sin(angle));
                point == 0 ? star.moveTo(to) : star.lineTo(to);
            }
            star.closeSubpath();
            p.drawPath(star);
            break;
        }
        default: {
            // Both cubic curves start and end at the bottom tip, 0.7 × size below `at`. They meet
            // at the top notch 0.3 × size above `at`, one curve for each lobe.
            QPainterPath heart(at + QPointF(0, size * 0.7));
            heart.cubicTo(at + QPointF(-size * 1.2, 0), at + QPointF(-size * 0.5, -size),
                          at + QPointF(0, -size * 0.3));
            heart.cubicTo(at + QPointF(size * 0.5, -size), at + QPointF(size * 1.2, 0),
                          at + QPointF(0, size * 0.7));
            p.drawPath(heart);
        }
        }
    }
    write(p, kSans, 40, Qt::black, 120, 1520, QStringLiteral("Name: ______________"));
    return image;
}

// In an order that gives each kind the edits it is meant to meet: the
// edits are taken in turn, four a kind, so that the colour kinds meet grey
// copies and filters, the dark kinds brighter and darker copies and the
// kinds with a moved part the cropped and shifted copies.
const QList<PaintedKind>& tenthHeldKinds()
{
    // Indexed painters, which take a picture number, go in the entry's third slot and have nullptr
    // in the second. Random-only painters take the second slot alone. The list is a function-level
    // static, built once and returned by reference.
    static const QList<PaintedKind> kinds{
        {"frontdoor", nullptr, &frontDoor},
        {"pooltable", nullptr, &poolTable},
        {"payslip", &payslip},
        {"brick", nullptr, &toyBrick},
        {"fireworks", nullptr, &fireworks},
        {"paraglider", nullptr, &paraglider},
        {"aquarium", nullptr, &aquarium},
        {"ultrasound", &ultrasound},
        {"sunset", nullptr, &sunset},
        {"bicycle", nullptr, &bicycle},
        {"moon", nullptr, &moon},
        {"player", nullptr, &musicPlayer},
        {"timesheet", &timesheet},
        {"schematic", &schematic},
        {"whiteboard", &whiteboard},
        {"fogtrees", &fogTrees},
        {"colouring", &colouringPage},
    };
    return kinds;
}
} // namespace

namespace LookAlikes {

PaintedSet tenthHeldSet()
{
    // The set holds every kind in tenthHeldKinds' order, then a second list naming nine of those
    // kinds, the NearCopiesThenFilters edits, the count 4, and four fixed numbers.
    return {tenthHeldKinds(),
            {QStringLiteral("frontdoor"), QStringLiteral("pooltable"), QStringLiteral("fireworks"),
             QStringLiteral("aquarium"), QStringLiteral("ultrasound"), QStringLiteral("sunset"),
             QStringLiteral("moon"), QStringLiteral("whiteboard"), QStringLiteral("fogtrees")},
            Edits::NearCopiesThenFilters,
            4,
            {2246822519u, 3266489917u, 668265263u, 1013u}};
}

} // namespace LookAlikes
