// Kinds of pictures that look alike in outline, made only once the copy
// check compared the colour of places laid over each other, and run on it
// once: paint swatch strips, a device's status light, bead strings, pill
// boxes and laptop stickers that differ only in the colour of one place;
// ballots, targets, sliding-tile puzzles, speed signs, keyboards with a key
// lit, scoreboards, Petri dishes, combination padlocks and a point plotted
// on graph paper, that differ in a mark, a figure or a place.
#include "LookAlikeParts.h"

#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>

namespace {
using namespace LookAlikeParts;

// Six hues, picture `i` of a kind the `i`th; none of them the palette of
// the kinds made before.
QColor heldColour(int i)
{
    // Built once on first call. The index wraps with `% 6`, so i = 7 gives 7 % 6 = 1, which is
    // QColor(20, 120, 180), the same hue as picture 1.
    static const std::array<QColor, 6> palette{QColor(190, 30, 90),  QColor(20, 120, 180), QColor(90, 160, 30),
                                               QColor(240, 120, 20), QColor(100, 70, 200), QColor(200, 180, 20)};
    return palette[size_t(i % 6)];
}

// The Random is ignored, so pictures of this kind differ only through `i`. The chips are 180 high
// and 220 apart, so chip 4 spans y 940–1120 inside the 1300-high canvas. Each label sits 25 px
// below its chip, and the labels read "Shade 11" to "Shade 15" in every picture.
QImage swatchStrip(Random&, int i)
{
    QImage image = canvas(600, 1300, QColor(252, 252, 250));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    static const std::array<QColor, 5> chips{QColor(235, 225, 205), QColor(210, 190, 160), QColor(170, 140, 110),
                                             QColor(120, 95, 75), QColor(80, 60, 50)};
    for (int chip = 0; chip < 5; ++chip) {
        // Only the middle chip (chip 2) takes the index's hue. The other four keep fixed browns,
        // so two pictures differ in one 480×180 rectangle.
        p.fillRect(QRect(60, 60 + chip * 220, 480, 180), chip == 2 ? heldColour(i) : chips[size_t(chip)]);
        write(p, kSans, 24, QColor(60, 60, 60), 70, 265 + chip * 220, QStringLiteral("Shade %1").arg(chip + 11));
    }
    return image;
}

// The device body, its six ports and its label are the same in every picture. Only the lamp at
// (200, 300) changes colour, and with radius 9 it covers about π·81 ≈ 254 of the 700,000 pixels.
QImage statusLight(Random&, int i)
{
    QImage image = canvas(1400, 500, QColor(225, 227, 230));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 95, 100), 4));
    p.setBrush(QColor(245, 246, 248));
    p.drawRoundedRect(QRectF(100, 120, 1200, 260), 30, 30);
    for (int port = 0; port < 6; ++port)
        p.fillRect(QRect(360 + port * 140, 220, 100, 70), QColor(50, 52, 58));
    write(p, kSans, 26, QColor(80, 80, 80), 150, 190, QStringLiteral("NET-6"), true);
    // With no pen the lamp has no outline in the body's grey, so every pixel of it takes the held
    // hue.
    p.setPen(Qt::NoPen);
    p.setBrush(heldColour(i));
    p.drawEllipse(QPointF(200, 300), 9, 9);
    return image;
}

// There are 18 beads 76 apart from x = 100. The last is centred at 100 + 17·76 = 1392 and ends at
// 1422 with its radius of 30, inside the 1460 end of the string.
QImage beadString(Random&, int i)
{
    QImage image = canvas(1500, 400, QColor(240, 236, 228));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(120, 100, 80), 3));
    p.drawLine(40, 200, 1460, 200);
    p.setPen(Qt::NoPen);
    for (int bead = 0; bead < 18; ++bead) {
        // Bead 11 is odd, so it would otherwise be black. Painting it in the held hue breaks the
        // white/black alternation at one place only.
        p.setBrush(bead == 11 ? heldColour(i) : bead % 2 == 0 ? QColor(245, 245, 245) : QColor(40, 40, 45));
        p.drawEllipse(QPointF(100 + bead * 76, 200), 30, 30);
    }
    return image;
}

// There are seven boxes, 170 wide and 190 apart, so the last spans x 1180–1350 on the 1400-wide
// canvas. Only Friday's pill (day 4) carries the index's hue.
QImage pillBox(Random&, int i)
{
    QImage image = canvas(1400, 420, QColor(250, 250, 250));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    static const char* days[] = {"MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"};
    for (int day = 0; day < 7; ++day) {
        const QRectF box(40 + day * 190, 80, 170, 260);
        // The pen is set again on every pass because the end of the previous pass switched it to
        // NoPen for the pill. Without this, boxes after the first would lose their outline.
        p.setPen(QPen(QColor(150, 150, 160), 3));
        p.setBrush(QColor(225, 230, 240));
        p.drawRoundedRect(box, 18, 18);
        write(p, kSans, 28, QColor(70, 70, 90), int(box.x()) + 50, 130, QLatin1String(days[day]), true);
        p.setPen(Qt::NoPen);
        p.setBrush(day == 4 ? heldColour(i) : QColor(250, 250, 250));
        // The pill is an ellipse 34 by 20, centred 40 px below the box centre and so under the day
        // label.
        p.drawEllipse(box.center() + QPointF(0, 40), 34, 20);
    }
    return image;
}

// A grey lid with a pale circle at its centre stays fixed. The sticker is the circle of radius 32
// at (880, 560), in the index's hue.
QImage laptopSticker(Random&, int i)
{
    QImage image = canvas(1200, 800, QColor(205, 208, 212));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(160, 164, 170));
    p.drawRoundedRect(QRectF(150, 100, 900, 600), 30, 30);
    p.setBrush(QColor(235, 236, 238));
    p.drawEllipse(QPointF(600, 400), 60, 60);
    p.setBrush(heldColour(i));
    p.drawEllipse(QPointF(880, 560), 32, 32);
    p.setBrush(Qt::white);
    // The white 28×16 bar spans x 866–894 and y 552–568, centred on the sticker. Only the ring
    // around the bar shows the held hue.
    p.drawRect(QRectF(866, 552, 28, 16));
    return image;
}

// There are seven boxes, one per candidate, 130 px apart. One row, drawn from 0 to 6, gets a cross
// made of two diagonals inset 8 px inside its 60-px box.
QImage ballot(Random& r)
{
    QImage image = canvas(900, 1200, Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    write(p, kSerif, 40, Qt::black, 80, 110, QStringLiteral("Official ballot"), true);
    write(p, kSans, 22, QColor(60, 60, 60), 80, 160, QStringLiteral("Mark one box only"));
    const int chosen = between(r, 0, 6);
    for (int row = 0; row < 7; ++row) {
        const int y = 240 + row * 130;
        // The pen and brush are reset on each row because drawing the cross leaves a thick blue
        // pen that would otherwise outline the next box.
        p.setPen(QPen(Qt::black, 3));
        p.setBrush(Qt::NoBrush);
        p.drawRect(80, y, 60, 60);
        // Adding the row to 'A' labels the rows Candidate A to Candidate G.
        write(p, kSans, 30, Qt::black, 180, y + 42, QStringLiteral("Candidate %1").arg(QChar('A' + row)));
        if (row == chosen) {
            p.setPen(QPen(QColor(20, 30, 120), 7, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(88, y + 8, 132, y + 52);
            p.drawLine(132, y + 8, 88, y + 52);
        }
    }
    return image;
}

QImage target(Random& r)
{
    QImage image = canvas(900, 900, QColor(240, 235, 220));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The rings are painted from the largest (radius 400) down to the smallest (radius 40), so
    // each smaller disc covers the centre of the one before. In the opposite order only the outer
    // disc would show. Rings 7–10 are black with white edges; rings 1–6 are white with black
    // edges.
    for (int ring = 10; ring >= 1; --ring) {
        p.setPen(QPen(ring > 6 ? Qt::white : Qt::black, 2));
        p.setBrush(ring > 6 ? Qt::black : Qt::white);
        p.drawEllipse(QPointF(450, 450), ring * 40, ring * 40);
    }
    p.setPen(Qt::NoPen);
    // Three to six grey holes go anywhere in the square 120–780. A corner such as (120, 120) lies
    // 330·√2 ≈ 467 from the centre, beyond the 400 radius, so a hole can miss the target. Holes
    // can also overlap.
    for (int hole = between(r, 3, 6); hole > 0; --hole) {
        p.setBrush(QColor(140, 140, 140));
        p.drawEllipse(QPointF(between(r, 120, 780), between(r, 120, 780)), 8, 8);
    }
    return image;
}

QImage tilePuzzle(Random& r)
{
    QImage image = canvas(800, 800, QColor(60, 40, 30));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // `order` starts as 0–15 and is then shuffled with `r`, so Random must be usable as a uniform
    // random bit generator. The cell that receives 0 is left empty as the gap.
    std::array<int, 16> order{};
    for (int k = 0; k < 16; ++k)
        order[size_t(k)] = k;
    std::shuffle(order.begin(), order.end(), r);
    for (int k = 0; k < 16; ++k) {
        if (order[size_t(k)] == 0)
            continue;
        // Cell k sits in column k % 4 and row k / 4 at a 180-px pitch. Tiles are 170 wide, which
        // leaves 10-px gaps; for example k = 6 is at (400, 220).
        const QRectF tile(40 + (k % 4) * 180, 40 + (k / 4) * 180, 170, 170);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(230, 200, 150));
        p.drawRoundedRect(tile, 12, 12);
        // Two-digit numbers start 42 px in rather than 62, so that the wider text stays roughly
        // centred on the tile.
        write(p, kSans, 70, QColor(80, 50, 30), int(tile.x()) + (order[size_t(k)] < 10 ? 62 : 42), int(tile.y()) + 112,
              QString::number(order[size_t(k)]), true);
    }
    return image;
}

QImage speedSign(Random& r)
{
    QImage image = canvas(700, 900, QColor(170, 200, 230));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The pole is painted before the sign. It starts at y = 520 and the red disc reaches 340 + 260
    // = 600, so the disc covers the top of the pole.
    p.fillRect(335, 520, 30, 380, QColor(120, 120, 120));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 20, 30));
    p.drawEllipse(QPointF(350, 340), 260, 260);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(350, 340), 200, 200);
    static const int limits[] = {20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    // The draw from 0 to 10 indexes the eleven limits 20–120. Three-digit "100", "110" and "120"
    // start at x = 175 rather than 225 to stay roughly centred.
    const QString limit = QString::number(limits[between(r, 0, 10)]);
    write(p, kSans, 170, Qt::black, limit.size() > 2 ? 175 : 225, 400, limit, true);
    return image;
}

QImage keyboardKey(Random& r)
{
    QImage image = canvas(1500, 520, QColor(35, 36, 40));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // One key out of forty is lit. Its cap turns light and its letter dark, the reverse of every
    // other key.
    const int lit = between(r, 0, 39);
    for (int key = 0; key < 40; ++key) {
        // Rows of ten sit 120 px apart, and each row is shifted 20 px further right to give a
        // staggered layout. The row's ten characters of the 40-character string follow in order,
        // so key 10 is 'Q', key 20 is 'A' and key 39 is '/'.
        const QRectF cap(30 + (key % 10) * 145 + (key / 10) * 20, 30 + (key / 10) * 120, 130, 105);
        p.setPen(Qt::NoPen);
        p.setBrush(key == lit ? QColor(230, 230, 235) : QColor(70, 72, 78));
        p.drawRoundedRect(cap, 10, 10);
        write(p, kSans, 30, key == lit ? QColor(30, 30, 30) : QColor(200, 200, 205), int(cap.x()) + 50,
              int(cap.y()) + 65, QString(QChar("1234567890QWERTYUIOPASDFGHJKL;ZXCVBNM,./"[key])));
    }
    return image;
}

QImage scoreboard(Random& r)
{
    QImage image = canvas(1400, 600, QColor(15, 20, 25));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    write(p, kSans, 50, QColor(230, 230, 230), 160, 140, QStringLiteral("HOME"), true);
    write(p, kSans, 50, QColor(230, 230, 230), 960, 140, QStringLiteral("AWAY"), true);
    // Each score from 0 to 99 is padded with zeros to two digits, so 7 shows as "07". With the
    // mono font, both scores are always the same width.
    write(p, kMono, 220, QColor(250, 190, 40), 120, 420, QStringLiteral("%1").arg(between(r, 0, 99), 2, 10, QLatin1Char('0')),
          true);
    write(p, kMono, 220, QColor(250, 190, 40), 920, 420, QStringLiteral("%1").arg(between(r, 0, 99), 2, 10, QLatin1Char('0')),
          true);
    // The period runs from 1 to 4. The draws happen in a fixed order (home score, away score,
    // period), so a given stream always gives the same three values.
    write(p, kMono, 70, QColor(220, 60, 50), 620, 520, QString::number(between(r, 1, 4)), true);
    return image;
}

QImage petriDish(Random& r)
{
    QImage image = canvas(900, 900, QColor(30, 30, 34));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(200, 200, 210), 6));
    p.setBrush(QColor(225, 210, 160));
    p.drawEllipse(QPointF(450, 450), 380, 380);
    p.setPen(Qt::NoPen);
    for (int colony = between(r, 8, 20); colony > 0; --colony) {
        // Colonies are placed by a whole-degree angle and a distance of at most 330. With a colony
        // radius of at most 18, no colony reaches past 348 from the centre, inside the 380-radius
        // dish.
        const double angle = between(r, 0, 359) * M_PI / 180, radius = between(r, 0, 330);
        p.setBrush(QColor(245, 240, 225));
        p.drawEllipse(QPointF(450 + radius * std::cos(angle), 450 + radius * std::sin(angle)), between(r, 6, 18),
                      between(r, 6, 18));
    }
    return image;
}

QImage padlock(Random& r)
{
    QImage image = canvas(700, 900, QColor(235, 235, 238));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(150, 150, 155), 40));
    p.setBrush(Qt::NoBrush);
    // Qt arc angles are in sixteenths of a degree, so 0 to 180·16 draws the upper half of the
    // ellipse as the shackle, with a 40-px pen.
    p.drawArc(QRectF(170, 80, 360, 400), 0, 180 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 80, 120));
    // The body is painted after the shackle and lies over its lower part. The four wheel windows
    // then sit on the body, each showing its own digit from 0 to 9.
    p.drawRoundedRect(QRectF(110, 320, 480, 480), 40, 40);
    for (int wheel = 0; wheel < 4; ++wheel) {
        const QRectF window(160 + wheel * 100, 500, 80, 120);
        p.setBrush(QColor(240, 240, 240));
        p.drawRect(window);
        write(p, kMono, 70, Qt::black, int(window.x()) + 17, int(window.y()) + 85, QString::number(between(r, 0, 9)),
              true);
    }
    return image;
}

QImage graphPoint(Random& r)
{
    QImage image = canvas(1000, 1000, Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // There are 41 lines each way, 20 px apart, running from 100 to 900. Every fifth line is drawn
    // 2 px wide as a major line.
    for (int line = 0; line <= 40; ++line) {
        p.setPen(QPen(QColor(150, 200, 220), line % 5 == 0 ? 2 : 1));
        p.drawLine(100 + line * 20, 100, 100 + line * 20, 900);
        p.drawLine(100, 100 + line * 20, 900, 100 + line * 20);
    }
    p.setPen(QPen(Qt::black, 4));
    p.drawLine(100, 900, 900, 900);
    p.drawLine(100, 100, 100, 900);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // The point lies on a grid crossing 1–39 steps from each axis, so its centre is between 120
    // and 880 and never on an axis or the border.
    p.drawEllipse(QPointF(100 + between(r, 1, 39) * 20, 100 + between(r, 1, 39) * 20), 9, 9);
    return image;
}

const QList<PaintedKind>& fourthHeldKinds()
{
    // The first five entries have nullptr in the second slot and their painter third; these
    // painters take the picture index and ignore the Random. The other nine give only a painter
    // driven by Random. The static list is built once, and every call returns the same object.
    static const QList<PaintedKind> kinds{
        {"swatch", nullptr, &swatchStrip}, {"led", nullptr, &statusLight}, {"beads", nullptr, &beadString},
        {"pillbox", nullptr, &pillBox},    {"sticker", nullptr, &laptopSticker}, {"ballot", &ballot},
        {"target", &target},               {"tiles", &tilePuzzle},          {"speedsign", &speedSign},
        {"keyboard", &keyboardKey},        {"scoreboard", &scoreboard},     {"petri", &petriDish},
        {"padlock", &padlock},             {"graphpoint", &graphPoint},
    };
    return kinds;
}
} // namespace

namespace LookAlikes {

PaintedSet fourthHeldSet()
{
    // The three names listed, "sticker", "petri" and "speedsign", are all names of kinds in
    // fourthHeldKinds(). The count and the four numbers are passed on as they stand.
    return {fourthHeldKinds(),
            {QStringLiteral("sticker"), QStringLiteral("petri"), QStringLiteral("speedsign")},
            Edits::NearCopiesThenFilters,
            4,
            {2654435761u, 2246822519u, 3266489917u, 29u}};
}

} // namespace LookAlikes
