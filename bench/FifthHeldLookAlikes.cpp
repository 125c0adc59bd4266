// Kinds of pictures that look alike in outline, made only once the copy
// check weighed the grey of places where colour cannot tell, and run on it
// once: mugs, umbrellas, luggage tags, a router's indicator, cars, traffic
// cones and flowers that differ only in the colour of one object, large or
// tiny; stopwatches, lift panels, lottery tickets, bookshelves, phone
// keypads, avatars and calendar pages that differ in a figure, a mark or a
// place.
#include "LookAlikeParts.h"

#include <QPainterPath>

#include <array>
#include <cmath>

namespace {
using namespace LookAlikeParts;

// Six colours, picture `i` of a kind the `i`th; none of them a palette of
// the kinds made before.
QColor objectColour(int i)
{
    static const std::array<QColor, 6> palette{QColor(170, 40, 40),  QColor(40, 70, 160),
                                               QColor(230, 190, 40), QColor(60, 140, 110),
                                               QColor(150, 80, 170), QColor(220, 110, 150)};
    // Picture i and picture i + 6 get the same colour.
    return palette[size_t(i % 6)];
}

// The Random argument goes unused and only the colour changes with i. The handle ring is drawn
// before the body so the body hides its inner half.
QImage mug(Random&, int i)
{
    QImage image = canvas(1000, 800, QColor(214, 206, 196));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(0, 560, 1000, 240, QColor(150, 120, 90));
    p.setPen(QPen(objectColour(i).darker(130), 26));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(640, 400), 90, 110);
    p.setPen(Qt::NoPen);
    p.setBrush(objectColour(i));
    p.drawRoundedRect(QRectF(330, 230, 300, 360), 30, 30);
    p.setBrush(QColor(60, 40, 30));
    p.drawEllipse(QPointF(480, 240), 148, 22);
    return image;
}

// The canopy is the upper half of a 600 by 540 ellipse centred on (450, 420), with Qt angles in
// sixteenths of a degree. The five ribs run at 30, 60, 90, 120 and 150 degrees with half-axes 300
// and 270, so they end on the canopy's edge.
QImage umbrella(Random&, int i)
{
    QImage image = canvas(900, 900, QColor(200, 210, 220));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(50, 50, 50), 10));
    p.drawLine(450, 420, 450, 780);
    // The lower half of a small ellipse at the shaft's foot draws the hook.
    p.drawArc(QRectF(400, 740, 50, 70), 180 * 16, 180 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(objectColour(i));
    p.drawPie(QRectF(150, 150, 600, 540), 0, 180 * 16);
    p.setPen(QPen(QColor(40, 40, 40), 3));
    for (int rib = 1; rib < 6; ++rib)
        p.drawLine(QPointF(450, 420),
                   QPointF(450 - 300 * std::cos(rib * M_PI / 6), 420 - 270 * std::sin(rib * M_PI / 6)));
    return image;
}

// Only the coloured band changes between pictures; the text and the hole are the same on each.
QImage luggageTag(Random&, int i)
{
    QImage image = canvas(1200, 700, QColor(245, 243, 238));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(120, 110, 100), 4));
    p.setBrush(QColor(236, 226, 205));
    p.drawRoundedRect(QRectF(150, 150, 900, 400), 30, 30);
    p.drawEllipse(QPointF(230, 350), 30, 30);
    p.fillRect(QRect(320, 190, 680, 60), objectColour(i));
    write(p, kSans, 34, QColor(60, 60, 60), 330, 330, QStringLiteral("Name: M. Okafor"));
    write(p, kSans, 34, QColor(60, 60, 60), 330, 400, QStringLiteral("Flight LX 318"));
    return image;
}

// Only the indicator, a circle of radius 8 on a 1600 by 600 picture, changes colour: the tiny
// case.
QImage routerLight(Random&, int i)
{
    QImage image = canvas(1600, 600, QColor(236, 236, 232));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 42, 46));
    p.drawRoundedRect(QRectF(120, 220, 1360, 180), 24, 24);
    for (int port = 0; port < 5; ++port)
        p.fillRect(QRect(700 + port * 140, 270, 100, 80), QColor(20, 20, 22));
    write(p, kSans, 28, QColor(200, 200, 200), 170, 330, QStringLiteral("HUB-5"), true);
    p.setBrush(objectColour(i));
    p.drawEllipse(QPointF(420, 310), 8, 8);
    return image;
}

// Only the body colour changes; windows and wheels are painted over it in fixed colours.
QImage car(Random&, int i)
{
    QImage image = canvas(1200, 700, QColor(180, 200, 215));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(0, 470, 1200, 230, QColor(90, 90, 95));
    p.setPen(Qt::NoPen);
    p.setBrush(objectColour(i));
    QPainterPath body;
    body.moveTo(250, 470);
    body.lineTo(250, 380);
    body.lineTo(420, 370);
    body.lineTo(520, 280);
    body.lineTo(780, 280);
    body.lineTo(880, 370);
    body.lineTo(980, 390);
    body.lineTo(980, 470);
    body.closeSubpath();
    p.drawPath(body);
    p.setBrush(QColor(190, 215, 235));
    p.drawRect(QRectF(540, 300, 100, 70));
    p.drawRect(QRectF(660, 300, 100, 70));
    p.setBrush(QColor(25, 25, 25));
    p.drawEllipse(QPointF(380, 480), 60, 60);
    p.drawEllipse(QPointF(840, 480), 60, 60);
    return image;
}

// The base is painted before the body so the body's bottom edge sits on it. The white band is
// painted last, across the body.
QImage cone(Random&, int i)
{
    QImage image = canvas(700, 900, QColor(120, 120, 118));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 30, 30));
    p.drawRect(QRectF(170, 700, 360, 50));
    p.setBrush(objectColour(i));
    QPolygonF body;
    body << QPointF(350, 150) << QPointF(500, 700) << QPointF(200, 700);
    p.drawPolygon(body);
    p.setBrush(QColor(245, 245, 245));
    QPolygonF band;
    band << QPointF(300, 330) << QPointF(400, 330) << QPointF(430, 440) << QPointF(270, 440);
    p.drawPolygon(band);
    return image;
}

// Eight petals at 45 degree steps, 150 from the centre. The centre disc is painted last so it
// covers the petals' inner edges.
QImage flower(Random&, int i)
{
    QImage image = canvas(900, 900, QColor(70, 110, 60));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(objectColour(i));
    for (int petal = 0; petal < 8; ++petal) {
        const double angle = petal * M_PI / 4;
        p.drawEllipse(QPointF(450 + 150 * std::cos(angle), 450 + 150 * std::sin(angle)), 95, 95);
    }
    p.setBrush(QColor(240, 200, 60));
    p.drawEllipse(QPointF(450, 450), 90, 90);
    return image;
}

// Angles run clockwise from the top, hence sin for x and minus cos for y. Every fifth tick starts
// at 245 instead of 270 and so is longer. The hand's angle is a whole number of tick steps picked
// by r.
QImage stopwatch(Random& r)
{
    QImage image = canvas(800, 900, QColor(245, 245, 245));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 14));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(400, 500), 300, 300);
    p.fillRect(360, 140, 80, 60, QColor(40, 40, 40));
    p.setPen(QPen(QColor(40, 40, 40), 4));
    for (int tick = 0; tick < 60; ++tick) {
        const double angle = tick * M_PI / 30;
        const double inner = tick % 5 == 0 ? 245 : 270;
        p.drawLine(QPointF(400 + inner * std::sin(angle), 500 - inner * std::cos(angle)),
                   QPointF(400 + 290 * std::sin(angle), 500 - 290 * std::cos(angle)));
    }
    const double hand = between(r, 0, 59) * M_PI / 30;
    p.setPen(QPen(QColor(200, 30, 30), 8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(400, 500), QPointF(400 + 230 * std::sin(hand), 500 - 230 * std::cos(hand)));
    return image;
}

// Floors go two to a row, even floors on the left, from floor 0 at the bottom (y 1000) upward in
// steps of 150. Floor 11 sits at (400, 250). Labels move left by 12 for one digit and 24 for two
// to sit near the centre.
QImage liftPanel(Random& r)
{
    QImage image = canvas(600, 1100, QColor(190, 192, 196));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const int lit = between(r, 0, 11);
    for (int floor = 0; floor < 12; ++floor) {
        const QPointF centre(200 + (floor % 2) * 200, 1000 - (floor / 2) * 150);
        p.setPen(QPen(QColor(90, 90, 95), 4));
        p.setBrush(floor == lit ? QColor(250, 200, 80) : QColor(225, 226, 230));
        p.drawEllipse(centre, 55, 55);
        write(p, kSans, 40, QColor(40, 40, 40), int(centre.x()) - (floor < 10 ? 12 : 24),
              int(centre.y()) + 14, QString::number(floor), true);
    }
    return image;
}

// Each ball's number is drawn from r on its own, so a ticket may repeat a number.
QImage lotteryTicket(Random& r)
{
    QImage image = canvas(1200, 600, QColor(255, 250, 230));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    write(p, kSerif, 44, QColor(120, 30, 30), 60, 90, QStringLiteral("Saturday Draw"), true);
    for (int ball = 0; ball < 6; ++ball) {
        const QPointF centre(130 + ball * 180, 330);
        p.setPen(QPen(QColor(120, 30, 30), 5));
        p.setBrush(Qt::white);
        p.drawEllipse(centre, 70, 70);
        const QString number = QString::number(between(r, 1, 49));
        write(p, kSans, 56, Qt::black, int(centre.x()) - (number.size() > 1 ? 32 : 16), int(centre.y()) + 20,
              number, true);
    }
    return image;
}

// Spine heights step with book % 3. The last spine ends at 80 + 19 * 62 + 54 = 1312, inside the
// 1400 width.
QImage bookshelf(Random& r)
{
    QImage image = canvas(1400, 700, QColor(120, 85, 55));
    QPainter p(&image);
    const int odd = between(r, 0, 19);
    for (int book = 0; book < 20; ++book) {
        const QColor spine = book == odd ? QColor(30, 90, 60) : QColor(200, 190, 170);
        p.fillRect(QRect(80 + book * 62, 150 + (book % 3) * 20, 54, 450 - (book % 3) * 20), spine);
    }
    p.fillRect(0, 600, 1400, 40, QColor(70, 45, 25));
    return image;
}

// Three columns by four rows, in the order of the keys array. The pressed key turns light and its
// label dark.
QImage keypad(Random& r)
{
    QImage image = canvas(700, 1000, QColor(28, 28, 32));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const int pressed = between(r, 0, 11);
    static const char* keys[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "*", "0", "#"};
    for (int key = 0; key < 12; ++key) {
        const QPointF centre(150 + (key % 3) * 200, 220 + (key / 3) * 200);
        p.setPen(Qt::NoPen);
        p.setBrush(key == pressed ? QColor(200, 200, 205) : QColor(70, 70, 76));
        p.drawEllipse(centre, 80, 80);
        write(p, kSans, 64, key == pressed ? QColor(20, 20, 20) : QColor(235, 235, 235), int(centre.x()) - 20,
              int(centre.y()) + 24, QLatin1String(keys[key]));
    }
    return image;
}

// Each of the two initials is drawn from r on its own, so both can be the same letter.
QImage avatar(Random& r)
{
    QImage image = canvas(800, 800, QColor(250, 250, 250));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 110, 140));
    p.drawEllipse(QPointF(400, 400), 300, 300);
    const QString initials = QString(QChar('A' + between(r, 0, 25))) + QChar('A' + between(r, 0, 25));
    write(p, kSans, 220, Qt::white, 255, 480, initials, true);
    return image;
}

QImage calendarDay(Random& r)
{
    QImage image = canvas(1100, 900, Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    write(p, kSans, 48, QColor(40, 40, 40), 60, 90, QStringLiteral("March"), true);
    const int marked = between(r, 1, 31);
    for (int day = 1; day <= 31; ++day) {
        // cell = day + 2 puts day 1 in the fourth column (x 530) of the first row, and day 31 in
        // cell 33, column 5 of row 4.
        const int cell = day + 2;
        const QPointF centre(110 + (cell % 7) * 140, 200 + (cell / 7) * 130);
        if (day == marked) {
            p.setPen(QPen(QColor(30, 120, 200), 6));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(centre, 50, 50);
        }
        write(p, kSans, 40, QColor(50, 50, 50), int(centre.x()) - (day < 10 ? 12 : 24), int(centre.y()) + 14,
              QString::number(day));
    }
    return image;
}

// Built once. The first seven kinds fill the third slot with a painter taking the picture index,
// and the rest fill the second with a painter taking only Random.
const QList<PaintedKind>& fifthHeldKinds()
{
    static const QList<PaintedKind> kinds{
        {"mug", nullptr, &mug},        {"umbrella", nullptr, &umbrella},
        {"tag", nullptr, &luggageTag}, {"router", nullptr, &routerLight},
        {"car", nullptr, &car},        {"cone", nullptr, &cone},
        {"flower", nullptr, &flower},  {"stopwatch", &stopwatch},
        {"lift", &liftPanel},          {"lottery", &lotteryTicket},
        {"shelf", &bookshelf},         {"keypad", &keypad},
        {"avatar", &avatar},           {"calday", &calendarDay},
    };
    return kinds;
}
} // namespace

namespace LookAlikes {

PaintedSet fifthHeldSet()
{
    // The three names given are kinds listed in fifthHeldKinds, and all are ones whose pictures
    // differ only in the colour of one object.
    return {fifthHeldKinds(),
            {QStringLiteral("mug"), QStringLiteral("flower"), QStringLiteral("car")},
            Edits::NearCopiesThenFilters,
            4,
            {3266489917u, 2654435761u, 2246822519u, 43u}};
}

} // namespace LookAlikes
