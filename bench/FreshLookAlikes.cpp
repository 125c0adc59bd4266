// Kinds of pictures that look alike in outline, made only once the copy
// check that lays one picture over the other was settled, and run on it
// once: cheques, name badges, shelf labels, number plates, transit maps,
// gauges, bar charts, go boards, dice, progress screens, envelopes, digital
// displays, dominoes and pie charts. What tells two apart is small and
// inside the picture: a figure, a name, a needle, a stone, a pip.
#include "LookAlikeParts.h"
#include "tidy/LookAlikePictures.h"

#include <array>
#include <cmath>

namespace {
using namespace LookAlikeParts;

// The bank name and the two rule lines are the same on every cheque. The payee, the amount and the
// bottom line of a six-digit and a four-digit number come from `r`. Antialiasing is off because
// only text and straight lines are drawn.
QImage cheque(Random& r)
{
    QImage image = canvas(1200, 540, QColor(236, 244, 238));
    QPainter p(&image);
    write(p, kSerif, 34, QColor(20, 70, 50), 40, 60, QStringLiteral("FIRST HARBOUR BANK"), true);
    write(p, kSans, 24, Qt::black, 40, 180, QStringLiteral("Pay ") + nameOf(r));
    write(p, kSans, 24, Qt::black, 880, 180, money(r));
    write(p, kMono, 22, Qt::black, 40, 480, QStringLiteral("%1 %2").arg(between(r, 100000, 999999)).arg(between(r, 1000, 9999)));
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(40, 300, 700, 300);
    p.drawLine(800, 420, 1150, 420);
    return image;
}

// A 160-px red header holds fixed text. Only the name and one or two words below it change from
// badge to badge.
QImage badge(Random& r)
{
    QImage image = canvas(600, 800, Qt::white);
    QPainter p(&image);
    p.fillRect(0, 0, 600, 160, QColor(200, 60, 40));
    write(p, kSans, 40, Qt::white, 40, 100, QStringLiteral("DEVCONF 2026"), true);
    write(p, kSans, 48, Qt::black, 40, 420, nameOf(r), true);
    write(p, kSans, 28, QColor(90, 90, 90), 40, 480, wordsOf(r, 1, 2));
    return image;
}

QImage shelfLabel(Random& r)
{
    QImage image = canvas(800, 400, QColor(255, 230, 60));
    QPainter p(&image);
    write(p, kSans, 30, Qt::black, 30, 70, wordsOf(r, 2, 3));
    // The cents part is drawn from 10 to 99, so it always has two digits; for example 3 and 45
    // give "3.45". Whole units run from 1 to 99 with no padding.
    write(p, kSans, 110, Qt::black, 30, 260, QStringLiteral("%1.%2").arg(between(r, 1, 99)).arg(between(r, 10, 99)), true);
    // Drawing from 10000000 to 99999999 always gives exactly eight digits, so the line keeps one
    // width.
    write(p, kMono, 20, Qt::black, 30, 370, QString::number(between(r, 10000000, 99999999)));
    return image;
}

QImage numberPlate(Random& r)
{
    QImage image = canvas(1040, 220, QColor(250, 250, 250));
    QPainter p(&image);
    p.setPen(QPen(Qt::black, 8));
    p.drawRoundedRect(QRectF(6, 6, 1028, 208), 20, 20);
    p.fillRect(20, 20, 80, 180, QColor(20, 50, 160));
    QString plate;
    for (int i = 0; i < 7; ++i)
        plate += i == 2 || i == 3 ? QChar('0' + between(r, 0, 9)) : QChar('A' + between(r, 0, 25));
    // Inserting the space at index 4 splits the plate after the fourth character, so "AB12CDE"
    // becomes "AB12 CDE".
    plate.insert(4, QLatin1Char(' '));
    write(p, kMono, 140, Qt::black, 130, 165, plate, true);
    return image;
}

QImage transitMap(Random& r)
{
    // `here` and `there` are drawn one after the other and may be equal. The third argument, from
    // 2 to 59, is drawn after both.
    const int here = between(r, 0, 11), there = between(r, 0, 11);
    return LookAlikePictures::lineMap(here, there, between(r, 2, 59));
}

QImage gauge(Random& r)
{
    QImage image = canvas(600, 600, QColor(30, 30, 34));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 6));
    // In Qt angles, which count counter-clockwise in sixteenths of a degree, the dial arc runs
    // from −45° through 270° to 225°, leaving the bottom open.
    p.drawArc(QRectF(60, 60, 480, 480), -45 * 16, 270 * 16);
    for (int k = 0; k <= 10; ++k) {
        // The eleven ticks run 27° apart from 225° down to −45°. The sine term is subtracted
        // because screen y grows downward.
        const double angle = (225 - 27 * k) * M_PI / 180;
        p.drawLine(QPointF(300 + 200 * std::cos(angle), 300 - 200 * std::sin(angle)),
                   QPointF(300 + 235 * std::cos(angle), 300 - 235 * std::sin(angle)));
    }
    const double value = between(r, 0, 1000) / 1000.0;
    // A value in thousandths maps onto the same 270° sweep. For example 0.5 gives 225 − 135 = 90°,
    // so the needle points straight up.
    const double angle = (225 - 270 * value) * M_PI / 180;
    p.setPen(QPen(QColor(255, 80, 40), 10, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(300, 300), QPointF(300 + 190 * std::cos(angle), 300 - 190 * std::sin(angle)));
    return image;
}

QImage barChart(Random& r)
{
    QImage image = canvas(900, 600, Qt::white);
    QPainter p(&image);
    p.setPen(QPen(Qt::black, 3));
    p.drawLine(80, 540, 860, 540);
    p.drawLine(80, 540, 80, 60);
    for (int b = 0; b < 8; ++b) {
        // Heights from 60 to 460 rise from the baseline at 540, so every bar top lies between y =
        // 80 and 480, below the axis top at 60.
        const int height = between(r, 60, 460);
        p.fillRect(110 + b * 92, 540 - height, 60, height, QColor(60, 110, 190));
    }
    return image;
}

QImage goBoard(Random& r)
{
    constexpr int lines = 13, step = 44;
    QImage image = canvas(lines * step + 60, lines * step + 60, QColor(220, 180, 110));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 2));
    for (int i = 0; i < lines; ++i) {
        p.drawLine(52, 52 + i * step, 52 + (lines - 1) * step, 52 + i * step);
        p.drawLine(52 + i * step, 52, 52 + i * step, 52 + (lines - 1) * step);
    }
    // The 24 stones alternate black and white. Their crossings are drawn independently, so a later
    // stone can cover an earlier one. A radius of 19, under half the 44-px step, keeps
    // neighbouring stones apart.
    for (int s = 0; s < 24; ++s) {
        p.setBrush(s % 2 == 0 ? Qt::black : Qt::white);
        p.drawEllipse(QPointF(52 + between(r, 0, lines - 1) * step, 52 + between(r, 0, lines - 1) * step), 19, 19);
    }
    return image;
}

QImage dice(Random& r)
{
    std::array<int, 4> faces;
    for (int& face : faces)
        face = between(r, 1, 6);
    return LookAlikePictures::dice(faces);
}

QImage progress(Random& r)
{
    QImage image = canvas(900, 500, QColor(246, 246, 248));
    QPainter p(&image);
    write(p, kSans, 30, Qt::black, 60, 120, QStringLiteral("Copying %1 files").arg(between(r, 100, 9999)), true);
    // Progress is in thousandths. The width is multiplied before it is divided, so 457 gives
    // 780·457/1000 = 356 px. The text splits the same value into "45.7".
    const int done = between(r, 0, 1000);
    p.fillRect(60, 220, 780, 30, QColor(210, 210, 215));
    p.fillRect(60, 220, 780 * done / 1000, 30, QColor(40, 120, 230));
    write(p, kSans, 22, QColor(90, 90, 90), 60, 310, QStringLiteral("%1.%2 % \u00b7 about %3 minutes left")
                                                      .arg(done / 10).arg(done % 10).arg(between(r, 1, 90)));
    return image;
}

QImage envelope(Random& r)
{
    QImage image = canvas(1100, 560, QColor(245, 238, 220));
    QPainter p(&image);
    p.fillRect(930, 40, 120, 140, QColor(180, 40, 60));
    // Only the name, house number, street word and the two numbers in the last line change. The
    // red stamp block stays in the same place.
    write(p, kSerif, 34, Qt::black, 440, 300, nameOf(r));
    write(p, kSerif, 30, Qt::black, 440, 350, QStringLiteral("%1 %2 Road").arg(between(r, 1, 200)).arg(wordsOf(r, 1, 1)));
    write(p, kSerif, 30, Qt::black, 440, 400, QStringLiteral("EH%1 %2AB").arg(between(r, 1, 30)).arg(between(r, 1, 9)));
    return image;
}

QImage digitalDisplay(Random& r)
{
    QImage image = canvas(900, 360, Qt::black);
    QPainter p(&image);
    // Seven segments a digit: a, b, c, d, e, f, g.
    static const char* lit[10] = {"abcdef", "bc", "abdeg", "abcdg", "bcfg", "acdfg", "acdefg", "abc", "abcdefg", "abcdfg"};
    const QColor on(255, 60, 40);
    for (int d = 0; d < 4; ++d) {
        const int digit = between(r, 0, 9);
        // Digits sit 200 apart, and digits 2 and 3 move a further 40 right, which leaves a wider
        // gap in the middle of the four.
        const int x = 60 + d * 200 + (d >= 2 ? 40 : 0), y = 60;
        for (const char* s = lit[digit]; *s; ++s) {
            switch (*s) {
            case 'a': p.fillRect(x + 20, y, 100, 20, on); break;
            case 'b': p.fillRect(x + 120, y + 20, 20, 100, on); break;
            case 'c': p.fillRect(x + 120, y + 140, 20, 100, on); break;
            case 'd': p.fillRect(x + 20, y + 240, 100, 20, on); break;
            case 'e': p.fillRect(x, y + 140, 20, 100, on); break;
            case 'f': p.fillRect(x, y + 20, 20, 100, on); break;
            case 'g': p.fillRect(x + 20, y + 120, 100, 20, on); break;
            }
        }
    }
    return image;
}

QImage dominoes(Random& r)
{
    QImage image = canvas(1000, 320, QColor(20, 90, 50));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int t = 0; t < 3; ++t) {
        const QRectF tile(40 + t * 320, 60, 280, 140);
        p.setPen(QPen(Qt::black, 3));
        p.setBrush(QColor(250, 250, 240));
        p.drawRoundedRect(tile, 14, 14);
        p.drawLine(QPointF(tile.center().x(), tile.top() + 10), QPointF(tile.center().x(), tile.bottom() - 10));
        p.setBrush(Qt::black);
        for (int half = 0; half < 2; ++half) {
            // Each half gets 0–6 pips laid in rows of three: pip k goes to column k % 3 and row k
            // / 3. Six pips fill two rows, and zero leaves the half blank.
            const int n = between(r, 0, 6);
            for (int k = 0; k < n; ++k)
                p.drawEllipse(QPointF(tile.x() + 25 + half * 140 + (k % 3) * 45, tile.y() + 35 + (k / 3) * 40), 9, 9);
        }
    }
    return image;
}

QImage pieChart(Random& r)
{
    QImage image = canvas(700, 700, Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    static const QColor colours[5] = {QColor(60, 110, 190), QColor(230, 120, 40), QColor(70, 170, 90),
                                      QColor(200, 60, 60), QColor(140, 90, 180)};
    int shares[5], total = 0;
    for (int& share : shares)
        total += share = between(r, 5, 40);
    // Angles are in sixteenths of a degree. The chart starts at 90°, the top, and the slices
    // follow counter-clockwise.
    int start = 90 * 16;
    for (int s = 0; s < 5; ++s) {
        // Integer division can lose sixteenths, so the last slice takes whatever remains up to a
        // full turn. For example, shares 10, 20, 30, 15 and 25 (total 100) give 576, 1152, 1728
        // and 864, and then 5760 − 4320 = 1440.
        const int span = s == 4 ? 90 * 16 + 360 * 16 - start : 360 * 16 * shares[s] / total;
        p.setPen(QPen(Qt::white, 4));
        p.setBrush(colours[s]);
        p.drawPie(QRectF(100, 100, 500, 500), start, span);
        start += span;
    }
    return image;
}

const QList<PaintedKind>& freshKinds()
{
    // All fourteen entries give only a painter driven by Random. The list is static and built
    // once.
    static const QList<PaintedKind> kinds{
        {"cheque", &cheque},   {"badge", &badge},         {"label", &shelfLabel}, {"plate", &numberPlate},
        {"transit", &transitMap}, {"gauge", &gauge},      {"bars", &barChart},    {"go", &goBoard},
        {"dice", &dice},       {"progress", &progress},   {"envelope", &envelope}, {"display", &digitalDisplay},
        {"domino", &dominoes}, {"pie", &pieChart},
    };
    return kinds;
}
} // namespace

namespace LookAlikes {

PaintedSet freshSet()
{
    // "gauge" and "go" are both names of kinds in freshKinds(). The count and the four numbers are
    // passed on as they stand.
    return {freshKinds(),
            {QStringLiteral("gauge"), QStringLiteral("go")},
            Edits::NearCopiesThenFilters,
            3,
            {2654435761u, 40503u, 2246822519u, 101u}};
}

} // namespace LookAlikes
