// Kinds of pictures that look alike in outline, made only once the copy
// check weighed the hue of a place that stands out in colour, and run on it
// once: smoke alarms, rings, highlighters, bookmark bars, dashboards and
// keys that differ only in the colour of one small mark or part; phone
// status bars, app icons with a count, a location on a map, shirt numbers,
// kitchen scales, birthday cakes, dental charts and bus fronts that differ
// in a figure, a count or a place. Picture `i` of a kind draws the `i`th
// colour, figure or place, so that no two of a kind come out the same.
#include "LookAlikeParts.h"

#include <QPainterPath>

#include <array>
#include <cmath>

namespace {
using namespace LookAlikeParts;

// Six colours, picture `i` of a kind the `i`th; none of them a palette of
// the kinds made before.
QColor markColour(int i)
{
    // Picture `i` of a colour kind draws the `i`th of these six colours, so at most six pictures
    // of a kind can differ in colour.
    static const std::array<QColor, 6> palette{QColor(210, 50, 60),  QColor(50, 120, 200),
                                               QColor(90, 170, 60),  QColor(240, 150, 30),
                                               QColor(130, 60, 190), QColor(30, 170, 170)};
    // Colours repeat after six pictures: i = 6 gives the colour of i = 0. `i` must not be
    // negative, or the negative remainder turns into a huge size_t index.
    return palette[size_t(i % 6)];
}

// None of the painters in this file reads its Random, so a picture depends only on `i` and the
// same `i` always gives the same image. Here the body, the rim and the eight slots are fixed, and
// only the small dot below the slots changes colour.
QImage smokeAlarm(Random&, int i)
{
    QImage image = canvas(1400, 1000, QColor(238, 236, 230));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(200, 200, 196), 6));
    p.setBrush(QColor(250, 250, 248));
    p.drawEllipse(QPointF(700, 500), 330, 330);
    p.setPen(QPen(QColor(180, 180, 176), 4));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(700, 500), 220, 220);
    // The eight slots run from x 560 to 826 (560 + 7 × 36 + 14), roughly centred on the body at x
    // 700.
    for (int slot = 0; slot < 8; ++slot)
        p.fillRect(QRect(560 + slot * 36, 470, 14, 60), QColor(150, 150, 146));
    p.setPen(Qt::NoPen);
    p.setBrush(markColour(i));
    p.drawEllipse(QPointF(700, 640), 9, 9);
    return image;
}

// The band's top edge reaches y 320 (560 − 220 − half of the 40-wide pen). The setting at y
// 300–340 sits on that top, and the coloured stone of radius 24 is drawn last so it covers the
// setting.
QImage ring(Random&, int i)
{
    QImage image = canvas(1000, 1000, QColor(40, 36, 44));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(212, 180, 90), 40));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(500, 560), 220, 220);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(220, 200, 130));
    p.drawRect(QRectF(470, 300, 60, 40));
    p.setBrush(markColour(i));
    p.drawEllipse(QPointF(500, 300), 24, 24);
    return image;
}

// The coloured cap is drawn after the body and starts at x 1300, where the body ends, so it reads
// as the marker's tip.
QImage highlighter(Random&, int i)
{
    QImage image = canvas(1600, 500, QColor(250, 248, 242));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 3));
    p.setBrush(QColor(70, 70, 74));
    p.drawRoundedRect(QRectF(200, 210, 1100, 80), 30, 30);
    write(p, kSans, 28, QColor(220, 220, 220), 420, 262, QStringLiteral("TEXT MARKER"), true);
    p.setPen(Qt::NoPen);
    p.setBrush(markColour(i));
    p.drawRoundedRect(QRectF(1300, 225, 60, 50), 10, 10);
    return image;
}

QImage bookmarkBar(Random&, int i)
{
    QImage image = canvas(1600, 900, Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(0, 0, 1600, 70, QColor(222, 225, 230));
    p.fillRect(0, 70, 1600, 44, QColor(242, 243, 245));
    static const QStringList names{QStringLiteral("News"), QStringLiteral("Mail"), QStringLiteral("Bank"),
                                   QStringLiteral("Maps"), QStringLiteral("Docs")};
    for (int b = 0; b < names.size(); ++b) {
        p.setPen(Qt::NoPen);
        // Only the third bookmark (b == 2, "Bank") takes the mark colour; the other four icons
        // stay grey.
        p.setBrush(b == 2 ? markColour(i) : QColor(120, 124, 130));
        p.drawEllipse(QPointF(40 + b * 170, 92), 9, 9);
        write(p, kSans, 18, QColor(50, 50, 50), 56 + b * 170, 99, names[b]);
    }
    write(p, kSerif, 40, QColor(30, 30, 30), 120, 240, QStringLiteral("Welcome back"), true);
    for (int line = 0; line < 8; ++line)
        p.fillRect(120, 300 + line * 60, 1200 - (line % 3) * 150, 18, QColor(210, 210, 210));
    return image;
}

QImage dashboard(Random&, int i)
{
    QImage image = canvas(1600, 700, QColor(24, 24, 28));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(200, 200, 200), 6));
    p.setBrush(Qt::NoBrush);
    for (const double x : {450.0, 1150.0}) {
        p.drawEllipse(QPointF(x, 350), 230, 230);
        for (int tick = 0; tick <= 10; ++tick) {
            // Eleven ticks, 24° apart, span −120° to +120°. With x from sin and y from −cos, 0°
            // points straight up from each dial's centre.
            const double angle = (-120 + tick * 24) * M_PI / 180;
            p.drawLine(QPointF(x + 190 * std::sin(angle), 350 - 190 * std::cos(angle)),
                       QPointF(x + 220 * std::sin(angle), 350 - 220 * std::cos(angle)));
        }
    }
    p.setPen(QPen(QColor(230, 80, 40), 8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(450, 350), QPointF(350, 220));
    p.drawLine(QPointF(1150, 350), QPointF(1270, 250));
    // The needles are the same in every picture; only the small lamp between the dials, centred at
    // x 800, changes colour.
    p.setPen(Qt::NoPen);
    p.setBrush(markColour(i));
    p.drawRoundedRect(QRectF(785, 520, 30, 22), 5, 5);
    return image;
}

QImage key(Random&, int i)
{
    QImage image = canvas(1200, 700, QColor(200, 190, 170));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(190, 190, 195));
    p.drawRect(QRectF(420, 320, 600, 60));
    for (int tooth = 0; tooth < 5; ++tooth)
        p.drawRect(QRectF(700 + tooth * 60, 380, 30, 30 + (tooth % 3) * 15));
    p.setBrush(markColour(i));
    p.drawRoundedRect(QRectF(180, 240, 260, 220), 60, 60);
    // The hole is filled with the background colour, so it reads as a hole through the coloured
    // bow.
    p.setBrush(QColor(200, 190, 170));
    p.drawEllipse(QPointF(260, 350), 35, 35);
    return image;
}

QImage statusBar(Random&, int i)
{
    QImage image = canvas(1200, 400, QColor(250, 250, 250));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    write(p, kSans, 40, QColor(20, 20, 20), 60, 120, QStringLiteral("9:41"), true);
    // The bars alone repeat every four pictures (i = 4 gives 1 + 0 = 1 bar, as i = 0 does). The
    // battery fill, 20 + 12·i wide, keeps those pictures apart, for example 20 at i = 0 and 68 at
    // i = 4.
    const int bars = 1 + i % 4;
    for (int bar = 0; bar < 4; ++bar)
        p.fillRect(QRectF(900 + bar * 22, 120 - 12 * (bar + 1), 14, 12 * (bar + 1)),
                   bar < bars ? QColor(20, 20, 20) : QColor(200, 200, 200));
    p.setPen(QPen(QColor(20, 20, 20), 3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(1020, 78, 90, 42), 8, 8);
    p.fillRect(QRectF(1026, 84, 20 + 12 * i, 30), QColor(20, 20, 20));
    return image;
}

QImage appBadge(Random&, int i)
{
    QImage image = canvas(800, 800, QColor(230, 236, 244));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 140, 220));
    p.drawRoundedRect(QRectF(200, 200, 400, 400), 90, 90);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(290, 330, 220, 150));
    p.setBrush(QColor(220, 40, 40));
    p.drawEllipse(QPointF(590, 210), 60, 60);
    // The count is i + 1, so the first picture shows 1, drawn on the red disc at the icon's top
    // right corner.
    write(p, kSans, 56, Qt::white, 560, 232, QString::number(i + 1), true);
    return image;
}

QImage locationDot(Random&, int i)
{
    QImage image = canvas(1200, 900, QColor(236, 232, 222));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 26));
    p.drawLine(0, 300, 1200, 340);
    p.drawLine(0, 650, 1200, 600);
    p.drawLine(400, 0, 430, 900);
    p.drawLine(850, 0, 820, 900);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(170, 210, 160));
    p.drawRect(QRectF(480, 400, 300, 160));
    // The dot moves 170 to the right per picture, from x 60 at i = 0 to 910 at i = 5. It stays on
    // the 1200-wide canvas only while i ≤ 6.
    const QPointF at(60 + i * 170, 320);
    p.setBrush(Qt::white);
    p.drawEllipse(at, 18, 18);
    p.setBrush(QColor(30, 120, 240));
    p.drawEllipse(at, 12, 12);
    return image;
}

QImage shirtNumber(Random&, int i)
{
    QImage image = canvas(900, 1000, QColor(235, 235, 235));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 60, 130));
    QPolygonF shirt;
    // The ten points trace the collar, the two sleeves and the hem in order. The number starts at
    // 2, so picture 0 shows 2.
    shirt << QPointF(300, 120) << QPointF(600, 120) << QPointF(780, 260) << QPointF(700, 360)
          << QPointF(640, 320) << QPointF(640, 880) << QPointF(260, 880) << QPointF(260, 320)
          << QPointF(200, 360) << QPointF(120, 260);
    p.drawPolygon(shirt);
    write(p, kSans, 260, Qt::white, 320, 640, QString::number(2 + i), true);
    return image;
}

QImage kitchenScale(Random&, int i)
{
    QImage image = canvas(1000, 800, QColor(210, 205, 200));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(245, 245, 245));
    p.drawRoundedRect(QRectF(150, 150, 700, 500), 40, 40);
    p.setBrush(QColor(40, 50, 45));
    p.drawRect(QRectF(300, 450, 400, 130));
    // The weight steps by 137: 180 g, 317 g, 454 g, 591 g for i = 0 to 3.
    write(p, kMono, 80, QColor(150, 230, 170), 340, 545, QStringLiteral("%1 g").arg(180 + i * 137), true);
    return image;
}

QImage birthdayCake(Random&, int i)
{
    QImage image = canvas(1000, 900, QColor(250, 240, 235));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 70, 50));
    p.drawRect(QRectF(200, 450, 600, 250));
    p.setBrush(QColor(250, 250, 250));
    p.drawRect(QRectF(200, 430, 600, 50));
    // There are 2 + i candles, 70 apart from x 250. At i = 5 the seventh candle ends at x 690,
    // still on the cake, which ends at x 800.
    const int candles = 2 + i;
    for (int c = 0; c < candles; ++c) {
        const double x = 250 + c * 70;
        p.setBrush(QColor(90, 150, 220));
        p.drawRect(QRectF(x, 320, 20, 110));
        p.setBrush(QColor(250, 200, 60));
        p.drawEllipse(QPointF(x + 10, 300), 10, 18);
    }
    return image;
}

QImage toothChart(Random&, int i)
{
    QImage image = canvas(1400, 700, Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    write(p, kSans, 30, QColor(40, 40, 40), 60, 70, QStringLiteral("Upper and lower jaw"), true);
    // Five and 28 share no factor, so the marked tooth differs for 28 pictures in a row: 3, 8, 13,
    // 18, 23, then 0 at i = 5.
    const int marked = (3 + i * 5) % 28;
    for (int tooth = 0; tooth < 28; ++tooth) {
        // There are 14 teeth to a row, and tooth 14 starts the second row, 250 lower.
        const QRectF box(80 + (tooth % 14) * 90, 180 + (tooth / 14) * 250, 70, 160);
        p.setPen(QPen(QColor(60, 60, 60), 3));
        p.setBrush(tooth == marked ? QColor(60, 60, 60) : Qt::white);
        p.drawRoundedRect(box, 20, 20);
    }
    return image;
}

QImage busFront(Random&, int i)
{
    QImage image = canvas(900, 1000, QColor(150, 170, 190));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(230, 200, 40));
    p.drawRoundedRect(QRectF(150, 120, 600, 800), 50, 50);
    p.setBrush(QColor(30, 30, 30));
    p.drawRect(QRectF(220, 160, 460, 110));
    p.setBrush(QColor(120, 150, 170));
    p.drawRect(QRectF(200, 300, 500, 300));
    // The route number steps by 13: 12, 25, 38, and so on.
    write(p, kMono, 72, QColor(250, 160, 40), 260, 245, QString::number(12 + i * 13), true);
    p.setBrush(QColor(250, 250, 220));
    p.drawEllipse(QPointF(240, 780), 45, 45);
    p.drawEllipse(QPointF(660, 780), 45, 45);
    return image;
}

// Fourteen kinds, each a name, a null second member and its painter. The static list is built on
// the first call, and the returned reference stays valid for the whole run.
const QList<PaintedKind>& sixthHeldKinds()
{
    static const QList<PaintedKind> kinds{
        {"smoke", nullptr, &smokeAlarm},     {"ring", nullptr, &ring},
        {"marker", nullptr, &highlighter},   {"bookmarks", nullptr, &bookmarkBar},
        {"dashboard", nullptr, &dashboard},  {"key", nullptr, &key},
        {"statusbar", nullptr, &statusBar},  {"appbadge", nullptr, &appBadge},
        {"location", nullptr, &locationDot}, {"shirtnumber", nullptr, &shirtNumber},
        {"scale", nullptr, &kitchenScale},   {"cake", nullptr, &birthdayCake},
        {"teeth", nullptr, &toothChart},     {"bus", nullptr, &busFront},
    };
    return kinds;
}
} // namespace

namespace LookAlikes {

PaintedSet sixthHeldSet()
{
    // Each of the three names listed here appears as a kind name in the list above.
    return {sixthHeldKinds(),
            {QStringLiteral("ring"), QStringLiteral("key"), QStringLiteral("bus")},
            Edits::FiltersThenNearCopies,
            4,
            {2654435769u, 40503u, 2246822507u, 59u}};
}

} // namespace LookAlikes
