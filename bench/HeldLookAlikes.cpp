// Kinds of pictures that look alike in outline, made only once the copy
// check that weighs small patches was settled, and run on it once: traffic
// lights, star ratings, battery levels, noughts and crosses, bingo cards,
// cinema seat maps, settings switches, to-do lists, abacuses, car parks seen
// from above, heat maps, letter racks, signal bars and network diagrams.
// What tells two apart is a lamp, a star, a tick, a bead, a car, a letter
// or a link.
#include "LookAlikeParts.h"
#include "tidy/LookAlikePictures.h"

#include <cmath>

namespace {
using namespace LookAlikeParts;

QImage trafficLight(Random& r)
{
    // Passes an index from 0 to 2 straight to `LookAlikePictures::trafficLight`.
    return LookAlikePictures::trafficLight(between(r, 0, 2));
}

QImage starRating(Random& r)
{
    QImage image = canvas(900, 300, Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    write(p, kSans, 30, Qt::black, 40, 60, wordsOf(r, 2, 3), true);
    // From 0 to 5 of the stars are filled from the left, and the rest stay white.
    const int stars = between(r, 0, 5);
    for (int s = 0; s < 5; ++s) {
        QPolygonF star;
        for (int k = 0; k < 10; ++k) {
            // There are ten points, 36° apart, alternating between radius 60 (tips) and 25
            // (notches). The −90° start puts the first tip straight up.
            const double angle = k * M_PI / 5 - M_PI / 2, radius = k % 2 == 0 ? 60 : 25;
            star << QPointF(110 + s * 160 + radius * std::cos(angle), 190 + radius * std::sin(angle));
        }
        p.setPen(QPen(QColor(200, 150, 0), 4));
        p.setBrush(s < stars ? QColor(250, 190, 20) : Qt::white);
        p.drawPolygon(star);
    }
    return image;
}

QImage battery(Random& r)
{
    QImage image = canvas(800, 400, QColor(245, 245, 245));
    QPainter p(&image);
    p.setPen(QPen(Qt::black, 10));
    p.drawRect(100, 100, 520, 200);
    p.fillRect(620, 160, 40, 80, Qt::black);
    const int level = between(r, 5, 100);
    // The fill sits 15 px inside the 10-px outline. Its width is 490·level/100, so 50 % gives 245
    // px. Levels below 20 are red.
    p.fillRect(115, 115, 490 * level / 100, 170, level < 20 ? QColor(220, 40, 30) : QColor(50, 180, 70));
    write(p, kSans, 36, Qt::black, 100, 370, QStringLiteral("%1 %").arg(level));
    return image;
}

QImage noughtsAndCrosses(Random& r)
{
    QImage image = canvas(600, 600, Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 8));
    for (int k = 1; k < 3; ++k) {
        p.drawLine(100 + 133 * k, 100, 100 + 133 * k, 500);
        p.drawLine(100, 100 + 133 * k, 500, 100 + 133 * k);
    }
    for (int cell = 0; cell < 9; ++cell) {
        // Each cell is drawn on its own as blank (0), a cross (1) or a nought (2), so the board
        // can show any mix, including one that no real game reaches.
        const int mark = between(r, 0, 2);
        // The grid lines are at 233 and 366, and cell centres are 133 apart starting at 166.
        const QPointF at(166 + 133 * (cell % 3), 166 + 133 * (cell / 3));
        if (mark == 1) {
            p.setPen(QPen(QColor(30, 60, 200), 10));
            p.drawLine(at + QPointF(-40, -40), at + QPointF(40, 40));
            p.drawLine(at + QPointF(-40, 40), at + QPointF(40, -40));
        } else if (mark == 2) {
            p.setPen(QPen(QColor(200, 40, 40), 10));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(at, 42, 42);
        }
    }
    return image;
}

QImage bingoCard(Random& r)
{
    QImage image = canvas(700, 800, QColor(255, 250, 235));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    write(p, kSans, 70, QColor(180, 30, 60), 170, 110, QStringLiteral("BINGO"), true);
    p.setPen(QPen(Qt::black, 3));
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 5; ++column) {
            const QRect cell(75 + column * 110, 160 + row * 120, 110, 120);
            p.setPen(QPen(Qt::black, 3));
            p.setBrush(Qt::NoBrush);
            p.drawRect(cell);
            write(p, kSans, 40, Qt::black, cell.x() + 25, cell.y() + 75,
                  QString::number(column * 15 + between(r, 1, 15)));
            // About one cell in four gets a translucent dab. The pen is reset on each cell because
            // the dab leaves the painter with NoPen.
            if (between(r, 0, 3) == 0) {
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(230, 60, 120, 140));
                p.drawEllipse(QPointF(cell.center()), 38, 38);
            }
        }
    }
    return image;
}

QImage cinemaSeats(Random& r)
{
    QImage image = canvas(1000, 640, QColor(30, 30, 40));
    QPainter p(&image);
    p.fillRect(150, 40, 700, 30, QColor(220, 220, 230));
    for (int row = 0; row < 8; ++row) {
        for (int seat = 0; seat < 14; ++seat) {
            // There are 8 rows of 14 seats, each red (taken) when its draw from 0 to 4 is 0, which
            // is about one seat in five.
            const bool taken = between(r, 0, 4) == 0;
            p.fillRect(110 + seat * 56, 140 + row * 58, 42, 40, taken ? QColor(220, 60, 60) : QColor(90, 160, 230));
        }
    }
    return image;
}

QImage switches(Random& r)
{
    QImage image = canvas(700, 900, QColor(242, 242, 247));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    static const char* names[] = {"Wi-Fi", "Bluetooth", "Airplane mode", "Location", "Do not disturb", "Dark mode",
                                  "Auto-brightness"};
    for (int k = 0; k < 7; ++k) {
        const int y = 80 + k * 115;
        p.fillRect(40, y - 50, 620, 100, Qt::white);
        write(p, kSans, 30, Qt::black, 70, y + 10, QString::fromLatin1(names[k]));
        const bool on = between(r, 0, 1) == 1;
        p.setPen(Qt::NoPen);
        p.setBrush(on ? QColor(52, 199, 89) : QColor(200, 200, 205));
        p.drawRoundedRect(QRectF(530, y - 25, 100, 50), 25, 25);
        p.setBrush(Qt::white);
        // The knob sits at the right end of the 530–630 track (x = 605) when the switch is on, and
        // at the left (x = 555) when it is off.
        p.drawEllipse(QPointF(on ? 605 : 555, y), 21, 21);
    }
    return image;
}

QImage todoList(Random& r)
{
    QImage image = canvas(800, 900, Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    write(p, kSans, 40, Qt::black, 60, 90, QStringLiteral("This week"), true);
    static const char* chores[] = {"Water the plants", "Call the bank", "Book the dentist", "Pay the rent",
                                   "Return the library books", "Buy a birthday card", "Clean the oven",
                                   "Renew the passport"};
    for (int k = 0; k < 8; ++k) {
        const int y = 170 + k * 88;
        p.setPen(QPen(Qt::black, 4));
        p.setBrush(Qt::NoBrush);
        p.drawRect(60, y - 34, 40, 40);
        // Each of the eight fixed chores is ticked when its draw is 1. The tick's two strokes stay
        // inside the 40-px box that starts at (60, y − 34).
        if (between(r, 0, 1) == 1) {
            p.setPen(QPen(QColor(30, 140, 60), 7));
            p.drawLine(QPointF(66, y - 14), QPointF(78, y));
            p.drawLine(QPointF(78, y), QPointF(98, y - 32));
        }
        write(p, kSans, 30, Qt::black, 130, y, QString::fromLatin1(chores[k]));
    }
    return image;
}

QImage abacus(Random& r)
{
    QImage image = canvas(1000, 600, QColor(240, 225, 200));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(110, 70, 30), 24));
    p.setBrush(Qt::NoBrush);
    p.drawRect(40, 40, 920, 520);
    for (int rod = 0; rod < 9; ++rod) {
        const int y = 90 + rod * 52;
        p.setPen(QPen(QColor(120, 120, 120), 4));
        p.drawLine(52, y, 948, y);
        const int left = between(r, 0, 10);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(180, 40, 40));
        for (int bead = 0; bead < 10; ++bead)
            p.drawEllipse(QPointF(bead < left ? 90 + bead * 44 : 500 + bead * 44, y), 20, 20);
    }
    return image;
}

QImage carPark(Random& r)
{
    QImage image = canvas(1000, 700, QColor(90, 90, 95));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 4));
    for (int row = 0; row < 2; ++row) {
        const int top = row == 0 ? 40 : 420;
        for (int bay = 0; bay <= 10; ++bay)
            p.drawLine(50 + bay * 90, top, 50 + bay * 90, top + 240);
        for (int bay = 0; bay < 10; ++bay) {
            // A bay stays empty when its draw is 0, which is one bay in three. Otherwise it gets a
            // car body and a dark windscreen.
            if (between(r, 0, 2) == 0)
                continue;
            p.setPen(Qt::NoPen);
            p.setBrush(hueOf(r, 160, 110));
            p.drawRoundedRect(QRectF(62 + bay * 90, top + 30, 66, 180), 16, 16);
            p.setBrush(QColor(40, 50, 60));
            p.drawRect(QRectF(70 + bay * 90, top + 60, 50, 40));
            // The white pen is restored after each car because the car was drawn with NoPen. The
            // next row's bay lines depend on it.
            p.setPen(QPen(Qt::white, 4));
        }
    }
    return image;
}

QImage heatMap(Random& r)
{
    QImage image = canvas(900, 700, Qt::white);
    QPainter p(&image);
    write(p, kSans, 28, Qt::black, 60, 60, QStringLiteral("Commits by hour"), true);
    for (int row = 0; row < 7; ++row) {
        for (int column = 0; column < 24; ++column) {
            const int heat = between(r, 0, 4);
            // Lightness is 235 − 38·heat, so heat 0 is the palest (235) and heat 4 the darkest
            // (83), all at hue 140 and saturation 140.
            p.fillRect(60 + column * 33, 110 + row * 78, 30, 74, QColor::fromHsl(140, 140, 235 - heat * 38));
        }
    }
    return image;
}

QImage letterRack(Random& r)
{
    QImage image = canvas(1100, 300, QColor(30, 100, 70));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(30, 200, 1040, 60, QColor(120, 80, 40));
    for (int tile = 0; tile < 7; ++tile) {
        const QRectF face(50 + tile * 146, 60, 130, 130);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(240, 220, 170));
        p.drawRoundedRect(face, 10, 10);
        // Each of the seven tiles draws its own letter, A–Z, so letters can repeat.
        const QChar letter('A' + between(r, 0, 25));
        write(p, kSerif, 90, Qt::black, int(face.x()) + 30, int(face.y()) + 100, QString(letter), true);
    }
    return image;
}

QImage signalBars(Random& r)
{
    QImage image = canvas(600, 400, Qt::white);
    QPainter p(&image);
    const int strength = between(r, 0, 5);
    for (int bar = 0; bar < 5; ++bar) {
        const int height = 50 + bar * 55;
        // Bars grow from 50 to 270 px, all ending at y = 330. The first `strength` bars are black
        // and the rest grey.
        p.fillRect(90 + bar * 90, 330 - height, 60, height, bar < strength ? Qt::black : QColor(215, 215, 215));
    }
    // A word is drawn only when strength is nonzero, so the number of draws taken from `r` depends
    // on the strength.
    write(p, kSans, 30, Qt::black, 90, 385, strength == 0 ? QStringLiteral("No service") : wordsOf(r, 1, 1));
    return image;
}

QImage networkDiagram(Random& r)
{
    QImage image = canvas(900, 700, Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPointF nodes[8];
    for (int k = 0; k < 8; ++k)
        nodes[k] = QPointF(450 + 280 * std::cos(k * M_PI / 4), 350 + 260 * std::sin(k * M_PI / 4));
    p.setPen(QPen(QColor(80, 80, 80), 5));
    for (int link = 0; link < 9; ++link) {
        const int from = between(r, 0, 7), to = between(r, 0, 7);
        // Self-links are skipped, so up to nine lines are drawn, and the same pair can be linked
        // twice.
        if (from != to)
            p.drawLine(nodes[from], nodes[to]);
    }
    p.setPen(QPen(Qt::black, 4));
    p.setBrush(QColor(120, 180, 240));
    // The nodes are painted after the links, so the circles cover the line ends.
    for (const QPointF& node : nodes)
        p.drawEllipse(node, 34, 34);
    return image;
}

const QList<PaintedKind>& heldKinds()
{
    // All fourteen entries give only a painter driven by Random. The static list is built once.
    static const QList<PaintedKind> kinds{
        {"light", &trafficLight}, {"rating", &starRating},  {"battery", &battery},   {"noughts", &noughtsAndCrosses},
        {"bingo", &bingoCard},    {"seats", &cinemaSeats},  {"switches", &switches}, {"todo", &todoList},
        {"abacus", &abacus},      {"carpark", &carPark},    {"heat", &heatMap},      {"rack", &letterRack},
        {"signal", &signalBars},  {"network", &networkDiagram},
    };
    return kinds;
}
} // namespace

namespace LookAlikes {

PaintedSet heldSet()
{
    // "light" and "carpark" are both names of kinds in heldKinds(). The count and the four numbers
    // are passed on as they stand.
    return {heldKinds(),
            {QStringLiteral("light"), QStringLiteral("carpark")},
            Edits::NearCopiesThenFilters,
            3,
            {2246822519u, 3266489917u, 668265263u, 7u}};
}

} // namespace LookAlikes
