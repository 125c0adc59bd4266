// Kinds of pictures that look alike in outline, made only after the copy
// check was settled and kept aside from its tuning, so that its figures on
// them tell how it does on pictures it was not shaped on: crosswords, chess
// positions, sudokus, street maps, floor plans, tickets, business cards,
// pixel sprites, piano rolls, weather cards, playing cards, clock faces and
// scatter plots.
#include "LookAlikeParts.h"

#include <QPainterPath>

#include <cmath>

namespace {
using namespace LookAlikeParts;

// Draws a 15 by 15 grid of 48-px squares inside a 40-px margin on every side, so the canvas is 15
// * 48 + 80 = 800 px square.
QImage crossword(Random& r)
{
    constexpr int cells = 15, cell = 48;
    QImage image = canvas(cells * cell + 80, cells * cell + 80, Qt::white);
    QPainter p(&image);
    for (int y = 0; y < cells; ++y) {
        for (int x = 0; x < cells; ++x) {
            const QRect square(40 + x * cell, 40 + y * cell, cell, cell);
            // The second draw happens only when the first one misses, so a black square never gets
            // a clue number. Numbers run from 1 to 99 and sit 3 px in and 14 px down from the
            // square's corner.
            if (between(r, 0, 5) == 0)
                p.fillRect(square, Qt::black);
            else if (between(r, 0, 3) == 0)
                write(p, kSans, 12, Qt::black, square.x() + 3, square.y() + 14, QString::number(between(r, 1, 99)));
            // The outline is drawn after the fill and the number, so every square, black or not,
            // keeps a visible 2-px border.
            p.setPen(QPen(Qt::black, 2));
            p.drawRect(square);
        }
    }
    return image;
}

// An 8 by 8 board of 80-px squares, 640 px across. Light and dark squares follow the parity of x +
// y, so the top-left square is light.
QImage chess(Random& r)
{
    constexpr int cell = 80;
    QImage image = canvas(8 * cell, 8 * cell, Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            p.fillRect(x * cell, y * cell, cell, cell, (x + y) % 2 ? QColor(181, 136, 99) : QColor(240, 217, 181));
    static const QString pieces = QStringLiteral("KQRBNP");
    // Eighteen pieces go on random squares. Two can land on the same square, and then the later
    // one covers the earlier one. A white piece is a white disc with a black letter, and a black
    // piece is the reverse.
    for (int k = 0; k < 18; ++k) {
        const int x = between(r, 0, 7), y = between(r, 0, 7);
        const bool white = between(r, 0, 1) == 1;
        p.setPen(white ? Qt::black : Qt::white);
        p.setBrush(white ? Qt::white : Qt::black);
        p.drawEllipse(QPointF(x * cell + cell / 2.0, y * cell + cell / 2.0), 26, 26);
        // The letter starts 29 px right and 52 px down from the square's corner, which places
        // 30-px type near the square's 40-px centre.
        write(p, kSans, 30, white ? Qt::black : Qt::white, x * cell + 29, y * cell + 52,
              pieces.mid(between(r, 0, 5), 1), true);
    }
    return image;
}

// A 9 by 9 grid of 70-px cells inside a 30-px margin, 690 px across.
QImage sudoku(Random& r)
{
    constexpr int cell = 70;
    QImage image = canvas(9 * cell + 60, 9 * cell + 60, Qt::white);
    QPainter p(&image);
    // k runs from 0 to 9, giving ten lines each way, so the outer border is drawn too. Lines at k
    // = 0, 3, 6 and 9 are 4 px wide to mark the 3 by 3 boxes.
    for (int k = 0; k <= 9; ++k) {
        p.setPen(QPen(Qt::black, k % 3 == 0 ? 4 : 1));
        p.drawLine(30 + k * cell, 30, 30 + k * cell, 30 + 9 * cell);
        p.drawLine(30, 30 + k * cell, 30 + 9 * cell, 30 + k * cell);
    }
    // Digits are placed independently in each cell and are never checked against their row, column
    // or box. Each one starts 22 px right and 52 px down from its cell's corner.
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            if (between(r, 0, 2) == 0)
                write(p, kSans, 40, Qt::black, 52 + x * cell, 82 + y * cell, QString::number(between(r, 1, 9)));
    return image;
}

QImage streetMap(Random& r)
{
    QImage image = canvas(1000, 800, QColor(242, 239, 233));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The park's corner is at most (600, 500), so its 300 by 200 area always stays within the 1000
    // by 800 canvas.
    p.fillRect(between(r, 0, 600), between(r, 0, 500), 300, 200, QColor(200, 230, 190));
    // Odd k gives a road from the top edge to the bottom edge, and even k gives one from left to
    // right. Each end is drawn separately, so roads slant. Roads at k = 0, 4, 8 and 12 are 14-px
    // yellow main roads; the rest are 8-px white.
    for (int k = 0; k < 14; ++k) {
        p.setPen(QPen(k % 4 == 0 ? QColor(250, 210, 120) : Qt::white, k % 4 == 0 ? 14 : 8));
        if (k % 2)
            p.drawLine(between(r, 0, 1000), 0, between(r, 0, 1000), 800);
        else
            p.drawLine(0, between(r, 0, 800), 1000, between(r, 0, 800));
    }
    for (int k = 0; k < 6; ++k)
        write(p, kSans, 16, QColor(90, 90, 90), between(r, 20, 850), between(r, 20, 780), wordsOf(r, 1, 2));
    return image;
}

QImage floorPlan(Random& r)
{
    QImage image = canvas(1000, 750, Qt::white);
    QPainter p(&image);
    p.setPen(QPen(Qt::black, 8));
    p.drawRect(50, 50, 900, 650);
    p.setPen(QPen(Qt::black, 5));
    // Odd k gives a wall hanging from the top wall to a random depth between 300 and 700. Even k
    // gives a wall leaving the left wall toward a random x. The two ends of a wall are drawn
    // apart, so walls may slant.
    for (int k = 0; k < 5; ++k) {
        if (k % 2)
            p.drawLine(between(r, 150, 850), 50, between(r, 150, 850), between(r, 300, 700));
        else
            p.drawLine(50, between(r, 150, 600), between(r, 400, 950), between(r, 150, 600));
    }
    for (int k = 0; k < 5; ++k)
        write(p, kSans, 20, Qt::black, between(r, 80, 800), between(r, 100, 680),
              QStringLiteral("%1 m²").arg(between(r, 6, 40)));
    return image;
}

QImage ticket(Random& r)
{
    QImage image = canvas(1000, 400, QColor(250, 250, 245));
    QPainter p(&image);
    p.fillRect(0, 0, 220, 400, QColor(190, 40, 60));
    write(p, kSans, 34, Qt::white, 30, 200, QStringLiteral("ADMIT"), true);
    write(p, kSans, 40, Qt::black, 260, 90, wordsOf(r, 2, 3).toUpper(), true);
    write(p, kSans, 26, Qt::black, 260, 160, QStringLiteral("Row %1  Seat %2").arg(between(r, 1, 30)).arg(between(r, 1, 40)));
    // The day is drawn from 1 to 31 and the hour from 17 to 22. The month and year stay fixed.
    write(p, kSans, 26, Qt::black, 260, 220, QStringLiteral("%1 May 2026, %2:00").arg(between(r, 1, 31)).arg(between(r, 17, 22)));
    write(p, kMono, 22, QColor(80, 80, 80), 260, 330, QStringLiteral("No. %1").arg(between(r, 100000, 999999)));
    return image;
}

QImage businessCard(Random& r)
{
    QImage image = canvas(1050, 600, Qt::white);
    QPainter p(&image);
    p.fillRect(0, 540, 1050, 60, QColor(30, 70, 120));
    write(p, kSerif, 52, QColor(30, 30, 30), 80, 220, nameOf(r));
    write(p, kSans, 28, QColor(90, 90, 90), 80, 280, wordsOf(r, 1, 2));
    write(p, kSans, 26, QColor(60, 60, 60), 80, 400,
          QStringLiteral("+44 %1 %2").arg(between(r, 1000, 9999)).arg(between(r, 100000, 999999)));
    // The address comes from a second nameOf call, so it need not match the name printed above.
    // That name is lowercased and its spaces become dots.
    write(p, kSans, 26, QColor(60, 60, 60), 80, 450, nameOf(r).toLower().replace(QLatin1Char(' '), QLatin1Char('.')) + QStringLiteral("@mail.example"));
    return image;
}

QImage sprite(Random& r)
{
    constexpr int cells = 16, cell = 40;
    QImage image = canvas(cells * cell, cells * cell, QColor(40, 40, 60));
    QPainter p(&image);
    const QColor ink = hueOf(r, 200, 130);
    // Only rows 2 to 13 and columns 2 to 7 are drawn at random. Each filled cell is copied to
    // column 15 - x, for example 2 to 13, so the figure is mirror-symmetric and keeps an empty
    // border two cells wide.
    for (int y = 2; y < cells - 2; ++y) {
        for (int x = 2; x < cells / 2; ++x) {
            if (between(r, 0, 1) == 0)
                continue;
            p.fillRect(x * cell, y * cell, cell, cell, ink);
            p.fillRect((cells - 1 - x) * cell, y * cell, cell, cell, ink);
        }
    }
    return image;
}

QImage pianoRoll(Random& r)
{
    QImage image = canvas(1200, 700, QColor(34, 34, 40));
    QPainter p(&image);
    p.setPen(QColor(55, 55, 62));
    for (int y = 0; y < 700; y += 20)
        p.drawLine(0, y, 1200, y);
    for (int k = 0; k < 60; ++k)
        p.fillRect(between(r, 0, 1100), between(r, 0, 34) * 20 + 2, between(r, 20, 160), 16, QColor(90, 200, 140));
    return image;
}

QImage weather(Random& r)
{
    QImage image = canvas(800, 800, QColor(70, 140, 220));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 210, 60));
    p.drawEllipse(QPointF(between(r, 250, 550), between(r, 200, 320)), 110, 110);
    p.setBrush(Qt::white);
    // The bound is drawn again at every test of the loop, so the cloud count comes from several
    // draws rather than one.
    for (int k = 0; k < between(r, 0, 4); ++k)
        p.drawEllipse(QPointF(between(r, 150, 650), between(r, 250, 400)), between(r, 60, 110), between(r, 40, 70));
    write(p, kSans, 120, Qt::white, 260, 640, QStringLiteral("%1°").arg(between(r, -5, 35)), true);
    write(p, kSans, 36, Qt::white, 260, 720, wordsOf(r, 1, 1));
    return image;
}

QImage playingCard(Random& r)
{
    QImage image = canvas(500, 700, Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    static const QStringList ranks{QStringLiteral("A"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                                   QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"),
                                   QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("J"), QStringLiteral("Q"),
                                   QStringLiteral("K")};
    static const QStringList suits{QStringLiteral("\u2660"), QStringLiteral("\u2665"), QStringLiteral("\u2666"),
                                   QStringLiteral("\u2663")};
    const int suit = between(r, 0, 3);
    // Suits 1 and 2 get red ink and the others black. The rank is drawn separately from the suit.
    const QColor ink = suit == 1 || suit == 2 ? QColor(200, 20, 30) : Qt::black;
    p.setPen(QPen(Qt::black, 3));
    p.drawRoundedRect(10, 10, 480, 680, 30, 30);
    write(p, kSans, 60, ink, 40, 100, ranks[between(r, 0, 12)], true);
    write(p, kSans, 220, ink, 150, 450, suits[suit]);
    return image;
}

QImage clockFace(Random& r)
{
    QImage image = canvas(700, 700, QColor(245, 245, 240));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Every later coordinate is measured from the dial's centre.
    p.translate(350, 350);
    p.setPen(QPen(Qt::black, 10));
    p.drawEllipse(QPointF(0, 0), 300, 300);
    for (int k = 0; k < 12; ++k) {
        // save and restore keep each 30-degree turn from adding to the last. Tick k goes from
        // radius 240 to 270 at 30 * k degrees.
        p.save();
        p.rotate(30 * k);
        p.drawLine(0, -270, 0, -240);
        p.restore();
    }
    // The short thick hand is 160 long and 14 wide; the long thin hand is 240 long and 8 wide.
    // Each is drawn straight up and then turned by its own random angle, so the two hands are
    // unrelated.
    for (const auto& [length, width, turn] :
         {std::tuple{160, 14, between(r, 0, 359)}, std::tuple{240, 8, between(r, 0, 359)}}) {
        p.save();
        p.rotate(turn);
        p.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(0, 0, 0, -length);
        p.restore();
    }
    return image;
}

QImage scatterPlot(Random& r)
{
    QImage image = canvas(900, 650, Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(80, 580, 860, 580);
    p.drawLine(80, 40, 80, 580);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 100, 200));
    // Dots stay within x 100–840 and y 60–560, so they lie inside the axes, which meet at (80,
    // 580).
    for (int k = 0; k < 80; ++k)
        p.drawEllipse(QPointF(between(r, 100, 840), between(r, 60, 560)), 6, 6);
    write(p, kSans, 24, Qt::black, 350, 630, wordsOf(r, 1, 2));
    return image;
}

const QList<PaintedKind>& unseenKinds()
{
    // The list is static, so it is built once and every call returns the same list. Several keys
    // differ from the function names, for example "map" for streetMap.
    static const QList<PaintedKind> kinds{
        {"crossword", &crossword}, {"chess", &chess},       {"sudoku", &sudoku},      {"map", &streetMap},
        {"plan", &floorPlan},      {"ticket", &ticket},     {"bizcard", &businessCard}, {"sprite", &sprite},
        {"pianoroll", &pianoRoll}, {"weather", &weather},   {"cards", &playingCard},  {"clock", &clockFace},
        {"scatter", &scatterPlot},
    };
    return kinds;
}
} // namespace

namespace LookAlikes {

PaintedSet unseenSet()
{
    // "map" and "weather" are given by the keys that unseenKinds uses.
    return {unseenKinds(),
            {QStringLiteral("map"), QStringLiteral("weather")},
            Edits::NearCopiesThenFilters,
            3,
            {3266489917u, 2246822519u, 374761393u, 29u}};
}

} // namespace LookAlikes
