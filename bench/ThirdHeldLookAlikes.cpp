// Kinds of pictures that look alike in outline, made only once the copy
// check undid a filter's cast before comparing colours, and run on it once:
// map pins, contacts' presence dots, T-shirts and flags that differ only in
// colour (the pins and the dots small on a wide canvas), thermometers,
// compasses, tally marks, piano keys held down, eye charts, mazes, unlock
// patterns and rulers with a marker. What tells two apart is a colour, a
// level, a needle, a stroke, a key, a letter, a wall or a line.
#include "LookAlikeParts.h"

#include <QFontMetrics>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {
using namespace LookAlikeParts;

// Six hues far apart, picture `i` of a kind the `i`th: no two pictures of a
// kind share one.
QColor paletteColour(int i)
{
    // Six fixed hues indexed by `i` modulo 6, so picture 7 takes the blue of picture 1; the
    // painters below that take an index pass it here to pick their one varying colour.
    static const std::array<QColor, 6> palette{QColor(215, 40, 40),  QColor(30, 90, 210),  QColor(30, 150, 60),
                                               QColor(235, 160, 0),  QColor(140, 50, 180), QColor(0, 150, 160)};
    return palette[size_t(i % 6)];
}

// Only the pin's fill follows `i`; the streets, road and park are the same in every picture, so
// the sole difference is a pin about 28 px wide on a 1400 by 900 canvas. The Random is not used.
QImage mapPin(Random&, int i)
{
    QImage image = canvas(1400, 900, QColor(236, 232, 222));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Two white streets and one wider yellow road are drawn before the pin so the pin lies on top
    // of them.
    p.setPen(QPen(QColor(255, 255, 255), 14));
    p.drawLine(0, 300, 1400, 340);
    p.drawLine(520, 0, 480, 900);
    p.setPen(QPen(QColor(250, 220, 140), 20));
    p.drawLine(0, 720, 1400, 610);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 225, 190));
    p.drawRect(900, 80, 300, 160);
    // The pin is a radius-14 circle plus a point reaching from y 438 to 462; the circle reaches
    // down to 444, so the two shapes overlap. simplified() merges them into one outline, since
    // under the path's default odd-even fill the overlap would otherwise be left empty.
    QPainterPath pin;
    pin.addEllipse(QPointF(760, 430), 14, 14);
    pin.moveTo(748, 438);
    pin.lineTo(760, 462);
    pin.lineTo(772, 438);
    pin.closeSubpath();
    p.setBrush(paletteColour(i));
    p.drawPath(pin.simplified());
    // The white centre is painted after the coloured body, so it covers it.
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(760, 430), 5, 5);
    return image;
}

// Only the status dot's colour changes with `i`: a 22 px dot on an 1100 by 260 card whose avatar,
// name and role are fixed.
QImage presence(Random&, int i)
{
    QImage image = canvas(1100, 260, Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(190, 195, 205));
    p.drawEllipse(QPointF(110, 130), 60, 60);
    write(p, kSans, 34, QColor(30, 30, 30), 210, 120, QStringLiteral("Clara Lindqvist"), true);
    write(p, kSans, 24, QColor(120, 120, 120), 210, 165, QStringLiteral("Design team"));
    // The dot's centre sits about 65 px from the avatar's centre, just past its 60 px rim; the
    // white disc of radius 15 drawn first cuts a ring out of the grey so the coloured dot never
    // touches it.
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(156, 176), 15, 15);
    p.setBrush(paletteColour(i));
    p.drawEllipse(QPointF(156, 176), 11, 11);
    return image;
}

// The shirt body takes paletteColour(i); the outline, collar and caption are the same in each
// picture.
QImage tShirt(Random&, int i)
{
    QImage image = canvas(800, 800, QColor(240, 240, 240));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPolygonF shirt;
    // Twelve points from the left neckline: the shoulders, the right sleeve, the right side down
    // to the hem at y 650, then back up the left side and sleeve.
    shirt << QPointF(300, 150) << QPointF(360, 130) << QPointF(440, 130) << QPointF(500, 150) << QPointF(620, 250)
          << QPointF(560, 320) << QPointF(520, 290) << QPointF(520, 650) << QPointF(280, 650) << QPointF(280, 290)
          << QPointF(240, 320) << QPointF(180, 250);
    p.setPen(QPen(QColor(60, 60, 60), 3));
    p.setBrush(paletteColour(i));
    p.drawPolygon(shirt);
    // Qt arc angles are in sixteenths of a degree, counter-clockwise from three o'clock; 200 to
    // 340 degrees is the lower part of the ellipse, the dip of the collar.
    p.drawArc(QRectF(360, 100, 80, 70), 200 * 16, 140 * 16);
    write(p, kSans, 22, QColor(90, 90, 90), 330, 720, QStringLiteral("Classic tee"));
    return image;
}

// Every picture uses the same three colours, and `i` picks the stripe order, so the six pictures
// differ only in which colour sits where. For i = 3 the order is {1, 2, 0}: white, blue, red from
// the left.
QImage flag(Random&, int i)
{
    // Three stripes in three colours: the six orders of them.
    static const std::array<std::array<int, 3>, 6> orders{
        {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}}};
    static const std::array<QColor, 3> colours{QColor(200, 30, 45), QColor(250, 250, 250), QColor(0, 85, 165)};
    const std::array<int, 3>& order = orders[size_t(i % 6)];
    QImage image = canvas(900, 600, Qt::white);
    QPainter p(&image);
    // Three 300 px stripes exactly fill the 900 px width on whole pixels, so no antialiasing is
    // set.
    for (int stripe = 0; stripe < 3; ++stripe)
        p.fillRect(stripe * 300, 0, 300, 600, colours[size_t(order[size_t(stripe)])]);
    return image;
}

// The scale is fixed; the random column height is what tells two pictures apart.
QImage thermometer(Random& r)
{
    QImage image = canvas(320, 900, Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(80, 80, 80), 4));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(135, 60, 50, 700), 25, 25);
    p.drawEllipse(QPointF(160, 790), 50, 50);
    // Eleven ticks 62 px apart, from y 720 labelled -10 up to y 100 labelled 40, one tick per 5
    // degrees.
    for (int tick = 0; tick <= 10; ++tick) {
        const int y = 720 - tick * 62;
        p.drawLine(195, y, 225, y);
        write(p, kSans, 20, QColor(60, 60, 60), 235, y + 7, QString::number(tick * 5 - 10));
    }
    const int level = between(r, 90, 640);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(210, 40, 40));
    p.drawEllipse(QPointF(160, 790), 40, 40);
    // The column's top is at 760 - level, so level 90 puts it at y 670 (about -6 on the scale) and
    // level 640 at y 120 (about 38). The extra 10 px at the bottom runs it down to 770, past the
    // bulb's top at 750, so the column and the bulb join.
    p.drawRect(QRectF(148, 760 - level, 24, level + 10));
    return image;
}

// The dial and letters are fixed; only the needle's heading is random.
QImage compass(Random& r)
{
    QImage image = canvas(700, 700, QColor(245, 240, 228));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(50, 50, 50), 6));
    p.drawEllipse(QPointF(350, 350), 280, 280);
    static const char* points[] = {"N", "E", "S", "W"};
    for (int k = 0; k < 4; ++k) {
        // The angle is k times 90 degrees minus 90, so k = 0 gives straight up because screen y
        // grows downward; N, E, S and W land at the top, right, bottom and left of a 230 px
        // circle. The -15 and +15 shifts from the 350 centre move each letter's drawing point.
        const double angle = k * M_PI / 2 - M_PI / 2;
        write(p, kSerif, 40, QColor(50, 50, 50), int(335 + 230 * std::cos(angle)), int(365 + 230 * std::sin(angle)),
              QLatin1String(points[k]), true);
    }
    // A whole-degree heading; 0 points right and 90 points down, again because y grows downward.
    const double angle = between(r, 0, 359) * M_PI / 180;
    const QPointF tip(350 + 200 * std::cos(angle), 350 + 200 * std::sin(angle));
    const QPointF tail(350 - 200 * std::cos(angle), 350 - 200 * std::sin(angle));
    // (-sin, cos) is perpendicular to the needle, so each half is a triangle with a 28 px base
    // across the centre and its tip 200 px out. Red marks the heading, grey the opposite end.
    const QPointF side(14 * -std::sin(angle), 14 * std::cos(angle));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 40, 40));
    p.drawPolygon(QPolygonF{tip, QPointF(350, 350) + side, QPointF(350, 350) - side});
    p.setBrush(QColor(60, 60, 60));
    p.drawPolygon(QPolygonF{tail, QPointF(350, 350) + side, QPointF(350, 350) - side});
    return image;
}

// Pictures differ in the count of marks and in the words written at the top.
QImage tallyMarks(Random& r)
{
    QImage image = canvas(1000, 500, QColor(250, 248, 238));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    write(p, kSerif, 34, QColor(40, 40, 60), 40, 70, wordsOf(r, 1, 2), false, true);
    p.setPen(QPen(QColor(40, 40, 60), 5, Qt::SolidLine, Qt::RoundCap));
    const int count = between(r, 6, 40);
    for (int mark = 0; mark < count; ++mark) {
        // Marks are grouped in fives, with five groups a row 185 px apart and rows 180 px apart:
        // 40 marks make eight groups over two rows.
        const int group = mark / 5, within = mark % 5;
        const int x = 50 + (group % 5) * 185 + within * 26, y = 130 + (group / 5) * 180;
        // The first four marks of a group are near-upright strokes 26 px apart, and the fifth is a
        // diagonal across them. For mark 9 (group 1, fifth mark), x = 50 + 185 + 104 = 339, so the
        // slash runs from x 229 to 347 across strokes that start at 235.
        if (within < 4)
            p.drawLine(x, y, x + 4, y + 120);
        else
            p.drawLine(x - 110, y + 100, x + 8, y + 20);
    }
    return image;
}

// The keyboard is fixed; which white keys are held is random.
QImage pianoKeys(Random& r)
{
    QImage image = canvas(1260, 420, QColor(40, 40, 40));
    QPainter p(&image);
    constexpr int white = 14, width = 90;
    std::array<bool, white> held{};
    // k runs from a random 1 to 3 down to 0, giving two to four draws; a key drawn twice is simply
    // held, leaving one to four held keys.
    for (int k = between(r, 1, 3); k >= 0; --k)
        held[size_t(between(r, 0, white - 1))] = true;
    for (int key = 0; key < white; ++key)
        p.fillRect(QRect(key * width + 2, 20, width - 4, 380), held[size_t(key)] ? QColor(120, 170, 240) : Qt::white);
    // Black keys are skipped after white keys 2 and 6 of every seven, as in an octave starting on
    // C. The loop stops one short so none overhangs the last white key, and each spans key * 90 +
    // 60 to + 116, straddling the white-key boundary at (key + 1) * 90.
    for (int key = 0; key < white - 1; ++key) {
        if (key % 7 == 2 || key % 7 == 6)
            continue;
        // Drawn after the white keys, so a held key's colour shows only below and beside the black
        // keys.
        p.fillRect(QRect(key * width + 60, 20, 56, 230), Qt::black);
    }
    return image;
}

// Row r holds r + 1 random letters from a fixed set; the letters are what differ.
QImage eyeChart(Random& r)
{
    QImage image = canvas(760, 1000, Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    static const QString letters = QStringLiteral("CDEFHKNPRUVZ");
    // Sizes shrink by integer 7/10 each row: 120, 84, 58, 40, 28, 19, 13. Baselines fall at 150,
    // 300, 414, 502, 572, 630 and 679, each step being the previous size plus 30.
    int y = 150, size = 120;
    for (int row = 0; row < 7; ++row) {
        QString line;
        for (int k = 0; k <= row; ++k)
            line += letters[between(r, 0, int(letters.size()) - 1)] + QStringLiteral(" ");
        QFont font(kSans);
        font.setPixelSize(size);
        // The width is measured on the trimmed line, without its trailing space, so (760 - width)
        // / 2 centres what is written.
        const int width = QFontMetrics(font).horizontalAdvance(line.trimmed());
        write(p, kSans, size, Qt::black, (760 - width) / 2, y, line.trimmed(), true);
        y += size + 30;
        size = size * 7 / 10;
    }
    return image;
}

// A randomised depth-first walk over a 12 by 12 grid; the random choice among unvisited neighbours
// is what makes two mazes differ.
QImage maze(Random& r)
{
    constexpr int cells = 12, side = 60, margin = 40;
    // Walls to the right of and below each cell; a walk that knocks them
    // down as it goes leaves one path between any two cells.
    std::array<std::array<bool, cells>, cells> right{}, below{}, seen{};
    // Every wall starts standing: right[y][x] separates cell (x, y) from (x + 1, y), and
    // below[y][x] separates it from (x, y + 1).
    for (auto& row : right)
        row.fill(true);
    for (auto& row : below)
        row.fill(true);
    std::vector<std::pair<int, int>> path{{0, 0}};
    seen[0][0] = true;
    // `path` is the walk's stack. A cell with no unseen neighbour is popped, so the loop ends
    // after backing out to (0, 0) with every cell seen.
    while (!path.empty()) {
        const auto [x, y] = path.back();
        std::vector<std::pair<int, int>> next;
        for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
            const int nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < cells && ny < cells && !seen[size_t(ny)][size_t(nx)])
                next.push_back({nx, ny});
        }
        if (next.empty()) {
            path.pop_back();
            continue;
        }
        const auto [nx, ny] = next[size_t(between(r, 0, int(next.size()) - 1))];
        // The wall belongs to the left or upper cell of the pair, hence min: moving from (5, 3) to
        // (4, 3) clears right[3][4].
        if (nx != x)
            right[size_t(y)][size_t(std::min(x, nx))] = false;
        else
            below[size_t(std::min(y, ny))][size_t(x)] = false;
        seen[size_t(ny)][size_t(nx)] = true;
        path.push_back({nx, ny});
    }
    QImage image = canvas(2 * margin + cells * side, 2 * margin + cells * side, Qt::white);
    QPainter p(&image);
    p.setPen(QPen(Qt::black, 6, Qt::SolidLine, Qt::SquareCap));
    // The frame is one rectangle. The last column's right walls and the last row's bottom walls
    // are never cleared, and the loop skips them because the frame already draws them.
    p.drawRect(margin, margin, cells * side, cells * side);
    for (int y = 0; y < cells; ++y) {
        for (int x = 0; x < cells; ++x) {
            const int left = margin + x * side, top = margin + y * side;
            if (right[size_t(y)][size_t(x)] && x < cells - 1)
                p.drawLine(left + side, top, left + side, top + side);
            if (below[size_t(y)][size_t(x)] && y < cells - 1)
                p.drawLine(left, top + side, left + side, top + side);
        }
    }
    return image;
}

// The grid and the heading are fixed; the drawn path is the difference.
QImage unlockPattern(Random& r)
{
    QImage image = canvas(600, 960, QColor(22, 24, 34));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    write(p, kSans, 34, QColor(230, 230, 240), 150, 160, QStringLiteral("Draw your pattern"));
    // Dot k sits in column k % 3 and row k / 3, 150 px apart: dot 4 is at (300, 570).
    auto dot = [](int k) { return QPointF(150 + (k % 3) * 150, 420 + (k / 3) * 150); };
    std::array<int, 9> order{0, 1, 2, 3, 4, 5, 6, 7, 8};
    // std::shuffle needs Random to act as a uniform random bit generator. The first 4 to 7 entries
    // of the shuffled order form the path, so no dot repeats.
    std::shuffle(order.begin(), order.end(), r);
    const int length = between(r, 4, 7);
    p.setPen(QPen(QColor(230, 230, 240), 10, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (int k = 1; k < length; ++k)
        p.drawLine(dot(order[size_t(k - 1)]), dot(order[size_t(k)]));
    // Dots are drawn after the lines so they sit on top; a line between the end dots of a row or
    // column, such as 0 to 2, passes under the middle dot.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(230, 230, 240));
    for (int k = 0; k < 9; ++k)
        p.drawEllipse(dot(k), 16, 16);
    return image;
}

// The scale is fixed; the marker's position and its label differ.
QImage ruler(Random& r)
{
    QImage image = canvas(1300, 320, QColor(250, 215, 90));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(30, 30, 30), 3));
    // 241 ticks 5 px apart from x 50 to 1250: 80 px long every 10 mm with the centimetre number,
    // 55 px at 5 mm, and 35 px otherwise.
    for (int mm = 0; mm <= 240; ++mm) {
        const int x = 50 + mm * 5;
        p.drawLine(x, 0, x, mm % 10 == 0 ? 80 : mm % 5 == 0 ? 55 : 35);
        if (mm % 10 == 0)
            write(p, kSans, 22, QColor(30, 30, 30), x - 8, 115, QString::number(mm / 10));
    }
    // A whole-millimetre position: at = 137 draws the red line at x 735 and writes "137 mm".
    const int at = between(r, 0, 240);
    p.setPen(QPen(QColor(200, 20, 20), 5));
    p.drawLine(50 + at * 5, 0, 50 + at * 5, 240);
    write(p, kSans, 36, QColor(200, 20, 20), 560, 290, QStringLiteral("%1 mm").arg(at), true);
    return image;
}

// Kinds whose painter takes the picture index fill the third slot, with nullptr in the second; the
// rest take only the Random. The list is built once, on the first call.
const QList<PaintedKind>& thirdHeldKinds()
{
    // The kinds that differ only in colour where four copies each take the
    // filters (pins, contacts) or crops and filters (shirts, flags).
    static const QList<PaintedKind> kinds{
        {"thermo", &thermometer},   {"tshirt", nullptr, &tShirt}, {"flag", nullptr, &flag},
        {"compass", &compass},      {"pin", nullptr, &mapPin},    {"tally", &tallyMarks},
        {"piano", &pianoKeys},      {"eyechart", &eyeChart},      {"maze", &maze},
        {"presence", nullptr, &presence}, {"pattern", &unlockPattern}, {"ruler", &ruler},
    };
    return kinds;
}
} // namespace

namespace LookAlikes {

// Each call builds a new PaintedSet around the same static list of twelve kinds.
PaintedSet thirdHeldSet()
{
    return {thirdHeldKinds(),
            {QStringLiteral("tshirt"), QStringLiteral("compass")},
            Edits::NearCopiesThenFilters,
            4,
            {2246822519u, 3266489917u, 668265263u, 13u}};
}

} // namespace LookAlikes
