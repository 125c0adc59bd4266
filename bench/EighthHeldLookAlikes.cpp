// Kinds of pictures that look alike in outline, made only once the copy
// check took a closer look at the pictures it confirms, and run on it once:
// guitar chord charts, battleship grids, bowling pins, heart traces, egg
// boxes, backgammon boards and task boards that differ in their own random
// marks; hourglasses, spirit levels, arrow signs and activity rings that
// differ in a level, a place or an angle; word-game grids, four-in-a-row
// boards and puzzle-cube faces that differ in the colours of their tiles;
// neckties and glasses of wine that differ only in the colour of one part.
// Picture `i` of a kind draws the `i`th colour, level or place, or its own
// random marks, so that no two of a kind come out the same.
#include "LookAlikeParts.h"

#include <QPainterPath>

#include <array>
#include <cmath>

namespace {
using namespace LookAlikeParts;

// Six colours, picture `i` of a kind the `i`th.
QColor partColour(int i)
{
    // The palette wraps at six, so picture 7 takes the second colour and picture 6 takes the first
    // again.
    static const std::array<QColor, 6> palette{QColor(170, 30, 50), QColor(30, 70, 150), QColor(30, 120, 80),
                                               QColor(220, 150, 30), QColor(110, 50, 140), QColor(20, 140, 160)};
    return palette[size_t(i % 6)];
}

// There are six strings 80 px apart from x 200 to 600, and five fret spaces 120 px tall from y 220
// to 820.
QImage chordChart(Random& r)
{
    QImage image = canvas(800, 1000, Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    write(p, kSans, 60, QColor(20, 20, 20), 300, 140, QStringLiteral("Chord"), true);
    p.setPen(QPen(QColor(40, 40, 40), 4));
    for (int string = 0; string < 6; ++string)
        p.drawLine(200 + string * 80, 220, 200 + string * 80, 820);
    for (int fret = 0; fret <= 5; ++fret)
        p.drawLine(200, 220 + fret * 120, 600, 220 + fret * 120);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 20, 20));
    for (int string = 0; string < 6; ++string) {
        // A draw of 0 leaves the string open. Any other fret draws a dot half a fret above its
        // line, so fret 2 sits at y 220 + 240 − 60 = 400.
        const int fret = between(r, 0, 4);
        if (fret > 0)
            p.drawEllipse(QPointF(200 + string * 80, 220 + fret * 120 - 60), 24, 24);
    }
    return image;
}

// The ten-by-ten grid has 80 px cells starting at 100, and 140 + column × 80 puts a mark at the
// centre of its cell. The same cell can be drawn more than once.
QImage battleship(Random& r)
{
    QImage image = canvas(1000, 1000, QColor(225, 238, 250));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(120, 150, 190), 2));
    for (int line = 0; line <= 10; ++line) {
        p.drawLine(100 + line * 80, 100, 100 + line * 80, 900);
        p.drawLine(100, 100 + line * 80, 900, 100 + line * 80);
    }
    for (int shot = between(r, 10, 18); shot > 0; --shot) {
        const int cx = 140 + between(r, 0, 9) * 80, cy = 140 + between(r, 0, 9) * 80;
        // A draw of 0 marks a hit with a cross. Any other draw marks a miss with a small dot.
        if (between(r, 0, 2) == 0) {
            p.setPen(QPen(QColor(40, 40, 50), 6));
            p.drawLine(cx - 22, cy - 22, cx + 22, cy + 22);
            p.drawLine(cx + 22, cy - 22, cx - 22, cy + 22);
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(70, 90, 120));
            p.drawEllipse(QPointF(cx, cy), 8, 8);
        }
    }
    return image;
}

QImage bowlingPins(Random& r)
{
    QImage image = canvas(1200, 900, QColor(200, 160, 110));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(0, 0, 1200, 200), QColor(30, 30, 36));
    p.setPen(Qt::NoPen);
    int pin = 0;
    // Rows 0 to 3 hold one to four pins, ten in all. Row 0 stands at x 600, y 310, and row 3 spans
    // x 330 to 870 at y 700, with pins 180 px apart.
    for (int row = 0; row < 4; ++row)
        for (int place = 0; place <= row; ++place, ++pin) {
            const QPointF at(600 - row * 90 + place * 180, 700 - (3 - row) * 130);
            if (between(r, 0, 2) == 0) {
                // Knocked down: only a shadow on the lane where it stood.
                p.setBrush(QColor(170, 135, 95));
                p.drawEllipse(at, 30, 14);
                continue;
            }
            // The pin's body ends 10 px below its standing point, and its red stripe sits 80 px
            // above that point.
            p.setBrush(QColor(248, 248, 246));
            p.drawRoundedRect(QRectF(at.x() - 28, at.y() - 110, 56, 120), 26, 26);
            p.setBrush(QColor(200, 30, 30));
            p.drawRect(QRectF(at.x() - 20, at.y() - 80, 40, 8));
        }
    return image;
}

QImage heartTrace(Random& r)
{
    QImage image = canvas(1600, 600, QColor(255, 238, 238));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The pale grid has 40 px squares, and the trace is drawn over it afterwards.
    p.setPen(QPen(QColor(240, 180, 180), 1));
    for (int x = 0; x < 1600; x += 40)
        p.drawLine(x, 0, x, 600);
    for (int y = 0; y < 600; y += 40)
        p.drawLine(0, y, 1600, y);
    QPainterPath trace(QPointF(0, 320));
    double x = between(r, 40, 160);
    // Each beat is a small bump, a spike whose peak falls randomly between y 120 and 180, a dip to
    // 380 and a low wave. Beats start 200 to 340 px apart, and after the last one the line runs
    // flat to the right edge.
    while (x < 1500) {
        trace.lineTo(x, 320);
        trace.lineTo(x + 12, 290);
        trace.lineTo(x + 24, 320);
        trace.lineTo(x + 40, 320);
        trace.lineTo(x + 50, 120 + between(r, 0, 60));
        trace.lineTo(x + 62, 380);
        trace.lineTo(x + 72, 320);
        trace.lineTo(x + 110, 300);
        trace.lineTo(x + 140, 320);
        x += 140 + between(r, 60, 200);
    }
    trace.lineTo(1600, 320);
    p.setPen(QPen(QColor(20, 20, 20), 3));
    p.drawPath(trace);
    return image;
}

QImage eggBox(Random& r)
{
    QImage image = canvas(1400, 800, QColor(90, 110, 130));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(190, 180, 160));
    p.drawRoundedRect(QRectF(100, 150, 1200, 500), 30, 30);
    // The twelve cups sit in two rows of six, 196 px apart. A draw of 0 leaves a cup showing only
    // its hollow, with no egg.
    for (int cup = 0; cup < 12; ++cup) {
        const QPointF at(210 + (cup % 6) * 196, 290 + (cup / 6) * 220);
        p.setBrush(QColor(160, 150, 130));
        p.drawEllipse(at, 80, 80);
        if (between(r, 0, 3) == 0)
            continue;
        p.setBrush(QColor(240, 230, 210));
        p.drawEllipse(at, 60, 72);
    }
    return image;
}

QImage backgammon(Random& r)
{
    QImage image = canvas(1400, 1000, QColor(110, 70, 40));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(80, 80, 1240, 840), QColor(230, 215, 180));
    p.fillRect(QRect(680, 80, 40, 840), QColor(110, 70, 40));
    p.setPen(Qt::NoPen);
    for (int point = 0; point < 24; ++point) {
        const bool top = point < 12;
        // Points 6 to 11 of each half shift 20 px right to clear the bar at x 680 to 720, so point
        // 6 starts at 100 + 600 + 20 = 720.
        const double x = 100 + (point % 12) * 100 + (point % 12 >= 6 ? 20 : 0);
        QPainterPath spike(QPointF(x, top ? 80 : 920));
        spike.lineTo(x + 80, top ? 80 : 920);
        // Spikes run from the board's edge toward the middle, to y 440 on top and y 560 below.
        spike.lineTo(x + 40, top ? 440 : 560);
        spike.closeSubpath();
        p.setBrush(point % 2 == 0 ? QColor(150, 60, 40) : QColor(60, 60, 60));
        p.drawPath(spike);
        // Subtracting 1 means draws of 0 and 1 both leave the point empty, and a draw of 5 stacks
        // four stones. One colour is chosen per point.
        const int stones = between(r, 0, 5) - 1;
        const QColor stone = between(r, 0, 1) == 1 ? QColor(250, 250, 245) : QColor(25, 25, 25);
        for (int s = 0; s < stones; ++s) {
            p.setBrush(stone);
            // Stones stack 76 px apart, starting at the point's outer edge.
            p.drawEllipse(QPointF(x + 40, top ? 120 + s * 76 : 880 - s * 76), 36, 36);
        }
    }
    return image;
}

QImage taskBoard(Random& r)
{
    QImage image = canvas(1600, 1000, QColor(244, 245, 247));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    static const std::array<const char*, 3> columns{"To do", "Doing", "Done"};
    for (int column = 0; column < 3; ++column) {
        // The three columns are 500 px apart and each is 440 px wide, leaving 60 px gaps between
        // them.
        const double x = 80 + column * 500;
        p.fillRect(QRectF(x, 80, 440, 840), QColor(226, 228, 233));
        write(p, kSans, 30, QColor(60, 60, 70), int(x) + 24, 130, QLatin1String(columns[size_t(column)]), true);
        double y = 170;
        // Each column gets its own random number of cards, 60, 90 or 120 px tall and 20 px apart.
        // A grey bar of random width stands in for each card's text.
        for (int card = between(r, 1, 5); card > 0; --card) {
            const double height = 60 + between(r, 0, 2) * 30;
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawRoundedRect(QRectF(x + 20, y, 400, height), 8, 8);
            p.fillRect(QRectF(x + 40, y + 22, 120 + between(r, 0, 220), 12), QColor(150, 150, 160));
            y += height + 20;
        }
    }
    return image;
}

QImage hourglass(Random&, int i)
{
    QImage image = canvas(800, 1200, QColor(236, 230, 220));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 80, 50));
    p.drawRect(QRectF(180, 120, 440, 50));
    p.drawRect(QRectF(180, 1030, 440, 50));
    // The sand left above and fallen below, by picture.
    const double fallen = 0.1 + 0.15 * i;
    // The top edge of the upper sand lies on the glass walls, which run from (240, 170) down to
    // (390, 590). At a share of 0.1 that edge is at y 212, from x 255 to 545, so the sand shrinks
    // toward the neck as more falls.
    QPainterPath upper(QPointF(240 + 150 * fallen, 170 + 420 * fallen));
    upper.lineTo(560 - 150 * fallen, 170 + 420 * fallen);
    upper.lineTo(410, 590);
    upper.lineTo(390, 590);
    upper.closeSubpath();
    p.setBrush(QColor(220, 180, 100));
    p.drawPath(upper);
    // The heap below widens by 150 × share and rises by 300 × share about the bottom rim's centre.
    p.drawEllipse(QPointF(400, 1030), 40 + 150 * fallen, 40 + 300 * fallen);
    p.setPen(QPen(QColor(80, 80, 90), 5));
    p.setBrush(Qt::NoBrush);
    // The glass outline is drawn last, over the sand, as two wall paths that pinch to a 20 px
    // neck.
    QPainterPath glass(QPointF(240, 170));
    glass.lineTo(390, 590);
    glass.lineTo(390, 610);
    glass.lineTo(240, 1030);
    glass.moveTo(560, 170);
    glass.lineTo(410, 590);
    glass.lineTo(410, 610);
    glass.lineTo(560, 1030);
    p.drawPath(glass);
    return image;
}

QImage spiritLevel(Random&, int i)
{
    QImage image = canvas(1600, 500, QColor(70, 70, 76));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(240, 200, 40));
    p.drawRect(QRectF(60, 150, 1480, 200));
    p.setBrush(QColor(190, 230, 120));
    p.drawRoundedRect(QRectF(620, 210, 360, 80), 40, 40);
    p.setBrush(QColor(245, 250, 235));
    // The bubble moves 48 px right with each picture: it sits at x 680 for picture 0 and at 824
    // for picture 3, against marks at 760 and 840.
    p.drawEllipse(QPointF(680 + i * 48, 250), 34, 26);
    p.setPen(QPen(QColor(40, 40, 40), 3));
    p.drawLine(760, 205, 760, 295);
    p.drawLine(840, 205, 840, 295);
    return image;
}

QImage arrowSign(Random&, int i)
{
    QImage image = canvas(1000, 1000, QColor(170, 190, 200));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRectF(480, 600, 40, 400), QColor(120, 120, 125));
    p.setPen(QPen(Qt::white, 12));
    p.setBrush(QColor(20, 70, 170));
    p.drawEllipse(QPointF(500, 420), 300, 300);
    // The painter turns about the sign's centre, 45° more for each picture. Since the arrow points
    // up, picture 2 points right, and picture 8 would repeat picture 0.
    p.translate(500, 420);
    p.rotate(i * 45);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    QPainterPath arrow(QPointF(-40, 180));
    arrow.lineTo(-40, -40);
    arrow.lineTo(-120, -40);
    arrow.lineTo(0, -190);
    arrow.lineTo(120, -40);
    arrow.lineTo(40, -40);
    arrow.lineTo(40, 180);
    arrow.closeSubpath();
    p.drawPath(arrow);
    return image;
}

QImage activityRings(Random&, int i)
{
    QImage image = canvas(1000, 1000, QColor(12, 12, 14));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    static const std::array<QColor, 3> ring{QColor(250, 40, 80), QColor(150, 250, 40), QColor(40, 220, 240)};
    for (int band = 0; band < 3; ++band) {
        // The bands have radii 360, 270 and 180. Each is first drawn as a full dark track, and its
        // coloured arc is drawn over it.
        const double radius = 360 - band * 90;
        const QRectF box(500 - radius, 500 - radius, 2 * radius, 2 * radius);
        p.setPen(QPen(ring[size_t(band)].darker(350), 70, Qt::SolidLine, Qt::RoundCap));
        p.drawEllipse(box);
        // Only the outer ring's share of its goal changes, by picture.
        const double share = band == 0 ? 0.2 + 0.13 * i : 0.55 + 0.15 * band;
        p.setPen(QPen(ring[size_t(band)], 70, Qt::SolidLine, Qt::RoundCap));
        // The arc starts at twelve o'clock because Qt counts angles in sixteenths of a degree, and
        // its negative span runs clockwise. The outer ring covers 0.2 of a turn (72°) for picture
        // 0 and 0.85 for picture 5, while the inner rings stay at 0.7 and 0.85.
        p.drawArc(box, 90 * 16, -int(share * 360 * 16));
    }
    return image;
}

QImage wordGrid(Random& r)
{
    QImage image = canvas(900, 1100, QColor(250, 250, 250));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    static const std::array<QColor, 3> verdict{QColor(106, 170, 100), QColor(201, 180, 88), QColor(120, 124, 126)};
    const int tried = between(r, 3, 6);
    for (int row = 0; row < 6; ++row)
        for (int column = 0; column < 5; ++column) {
            const QRectF tile(130 + column * 130, 130 + row * 140, 118, 118);
            // Rows from `tried` onward are outlined blanks, so a board shows three to six guessed
            // rows.
            if (row >= tried) {
                p.setPen(QPen(QColor(210, 212, 214), 4));
                p.setBrush(Qt::NoBrush);
                p.drawRect(tile);
                continue;
            }
            // The last guessed row is always filled in the first verdict colour, and earlier rows
            // take a random verdict colour per tile, each with a random letter.
            p.fillRect(tile, row == tried - 1 ? verdict[0] : verdict[size_t(between(r, 0, 2))]);
            write(p, kSans, 64, Qt::white, int(tile.x()) + 38, int(tile.y()) + 84,
                  QString(QChar(u'A' + between(r, 0, 25))), true);
        }
    return image;
}

QImage fourInARow(Random& r)
{
    QImage image = canvas(1200, 1000, QColor(235, 240, 245));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 80, 190));
    p.drawRoundedRect(QRectF(130, 150, 940, 800), 30, 30);
    std::array<int, 7> height{};
    // Random drops fill columns from the bottom, and a drop into a column already holding six is
    // lost.
    for (int drop = between(r, 8, 20); drop > 0; --drop) {
        const int column = between(r, 0, 6);
        if (height[size_t(column)] < 6)
            ++height[size_t(column)];
    }
    for (int column = 0; column < 7; ++column)
        for (int row = 0; row < 6; ++row) {
            // Row 5 is the bottom, so a column of height 1 fills only row 5. Each filled hole gets
            // a random colour of its own.
            const bool filled = 5 - row < height[size_t(column)];
            p.setBrush(!filled ? QColor(235, 240, 245)
                               : between(r, 0, 1) == 1 ? QColor(220, 40, 40) : QColor(245, 210, 40));
            p.drawEllipse(QPointF(205 + column * 132, 225 + row * 130), 52, 52);
        }
    return image;
}

QImage cubeFace(Random& r)
{
    QImage image = canvas(1000, 1000, QColor(200, 200, 204));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    static const std::array<QColor, 6> sticker{QColor(250, 250, 250), QColor(250, 210, 0), QColor(200, 20, 30),
                                               QColor(250, 120, 0),   QColor(0, 70, 170),  QColor(0, 150, 70)};
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 20, 20));
    p.drawRoundedRect(QRectF(200, 200, 600, 600), 30, 30);
    // Nine stickers in a three-by-three grid, 195 px apart, each take one of the six colours at
    // random.
    for (int cell = 0; cell < 9; ++cell) {
        p.setBrush(sticker[size_t(between(r, 0, 5))]);
        p.drawRoundedRect(QRectF(220 + (cell % 3) * 195, 220 + (cell / 3) * 195, 175, 175), 16, 16);
    }
    return image;
}

QImage necktie(Random&, int i)
{
    QImage image = canvas(800, 1300, QColor(240, 238, 234));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QPainterPath tie(QPointF(340, 150));
    tie.lineTo(460, 150);
    tie.lineTo(430, 260);
    tie.lineTo(540, 1050);
    tie.lineTo(400, 1200);
    tie.lineTo(260, 1050);
    tie.lineTo(370, 260);
    tie.closeSubpath();
    p.setBrush(QColor(40, 45, 60));
    p.drawPath(tie);
    // One narrow stripe across the blade takes the colour.
    p.setClipPath(tie);
    p.fillRect(QRectF(200, 700, 400, 40), partColour(i));
    return image;
}

QImage wineGlass(Random&, int i)
{
    QImage image = canvas(900, 1200, QColor(30, 28, 32));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(200, 200, 210), 4));
    p.setBrush(Qt::NoBrush);
    QPainterPath bowl(QPointF(250, 200));
    bowl.cubicTo(QPointF(220, 500), QPointF(330, 640), QPointF(450, 640));
    bowl.cubicTo(QPointF(570, 640), QPointF(680, 500), QPointF(650, 200));
    p.drawPath(bowl);
    p.drawLine(450, 640, 450, 980);
    p.drawEllipse(QPointF(450, 1000), 150, 24);
    QPainterPath wine(QPointF(236, 420));
    wine.cubicTo(QPointF(260, 560), QPointF(350, 636), QPointF(450, 636));
    wine.cubicTo(QPointF(550, 636), QPointF(640, 560), QPointF(664, 420));
    wine.closeSubpath();
    p.setPen(Qt::NoPen);
    static const std::array<QColor, 6> pour{QColor(110, 10, 30),  QColor(230, 200, 110), QColor(240, 150, 150),
                                            QColor(160, 40, 60),  QColor(200, 170, 60),  QColor(200, 90, 40)};
    // The glass outline is the same in every picture, and only the colour of the pour changes,
    // wrapping at six.
    p.setBrush(pour[size_t(i % 6)]);
    p.drawPath(wine);
    return image;
}

const QList<PaintedKind>& eighthHeldKinds()
{
    // Kinds given a single painter draw only from the random stream. Those listing nullptr first
    // supply, in the next slot, a painter that also takes the picture's index.
    static const QList<PaintedKind> kinds{
        {"chord", &chordChart},                {"battleship", &battleship},
        {"bowling", &bowlingPins},             {"heartbeat", &heartTrace},
        {"eggs", &eggBox},                     {"backgammon", &backgammon},
        {"taskboard", &taskBoard},             {"hourglass", nullptr, &hourglass},
        {"spiritlevel", nullptr, &spiritLevel}, {"arrowsign", nullptr, &arrowSign},
        {"activity", nullptr, &activityRings}, {"wordgrid", &wordGrid},
        {"fourinarow", &fourInARow},           {"cubeface", &cubeFace},
        {"necktie", nullptr, &necktie},        {"wine", nullptr, &wineGlass},
    };
    return kinds;
}
} // namespace

namespace LookAlikes {

PaintedSet eighthHeldSet()
{
    // The four names listed are all among the sixteen kinds above.
    return {eighthHeldKinds(),
            {QStringLiteral("bowling"), QStringLiteral("eggs"), QStringLiteral("necktie"), QStringLiteral("wine")},
            Edits::NearCopiesThenFilters,
            4,
            {3266489917u, 668265263u, 2654435761u, 83u}};
}

} // namespace LookAlikes
