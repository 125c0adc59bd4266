// The look-alike set painted by Qt, with other layouts, kinds and seeds than
// the drawn one.
#include "LookAlikeParts.h"

#include <QLinearGradient>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {
using namespace LookAlikeParts;


// Draws two or three lines of 2 to 3 words on a yellow square, with baselines 110 apart from y
// 230.
QImage stickyNote(Random& r)
{
    QImage image = canvas(800, 800, QColor(0xfff59d));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const int lines = between(r, 2, 3);
    for (int i = 0; i < lines; ++i)
        write(p, kSerif, 58, QColor(0x303030), 70, 230 + i * 110, wordsOf(r, 2, 3), false, true);
    return image;
}

// Rows number 4 to 14, 44 apart from y 450, each with a grey rule 12 below its baseline. With 14
// rows the last rule lies at 1034, well above the total at 1300.
QImage invoice(Random& r)
{
    QImage image = canvas(1000, 1414, Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(60, 60, 120, 120, QColor(0x2e7d32));
    write(p, kSans, 40, QColor(0x2e7d32), 210, 140, QStringLiteral("GREENLEAF SUPPLIES"), true);
    write(p, kSans, 30, Qt::black, 60, 270, QStringLiteral("Invoice %1").arg(between(r, 1000, 9999)), true);
    write(p, kSans, 20, QColor(0x555555), 60, 310, QStringLiteral("Bill to: ") + nameOf(r));
    p.fillRect(60, 360, 880, 44, QColor(0xe8f5e9));
    write(p, kSans, 20, Qt::black, 75, 390, QStringLiteral("Description"), true);
    write(p, kSans, 20, Qt::black, 800, 390, QStringLiteral("Amount"), true);
    const int rows = between(r, 4, 14);
    for (int i = 0; i < rows; ++i) {
        write(p, kSans, 20, QColor(0x222222), 75, 450 + i * 44, wordsOf(r, 2, 5));
        write(p, kSans, 20, QColor(0x222222), 800, 450 + i * 44, money(r));
        p.fillRect(60, 462 + i * 44, 880, 1, QColor(0xdddddd));
    }
    write(p, kSans, 24, Qt::black, 640, 1300, QStringLiteral("Total ") + money(r), true);
    return image;
}

QImage calendar(Random& r)
{
    static const QStringList months{
        QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
        QStringLiteral("April"),   QStringLiteral("May"),      QStringLiteral("June"),
        QStringLiteral("July"),    QStringLiteral("August"),   QStringLiteral("September"),
        QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December")};
    QImage image = canvas(1100, 850, Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The draw of 0 to 11 indexes the twelve month names above.
    const int month = between(r, 0, 11);
    write(p, kSans, 46, QColor(0xc62828), 60, 90, months[month] + QStringLiteral(" 2025"), true);
    // The start shifts day 1 into one of seven columns, and there are 28 to 31 days. The largest
    // cell, 6 + 30 = 36, falls in row 5 at y 715, and its box ends at 830, inside the 850 canvas.
    const int start = between(r, 0, 6);
    const int days = 28 + between(r, 0, 3);
    for (int d = 0; d < days; ++d) {
        const int cell = start + d;
        const int x = 60 + (cell % 7) * 140;
        const int y = 140 + (cell / 7) * 115;
        p.setPen(QColor(0xbbbbbb));
        p.drawRect(x, y, 140, 115);
        write(p, kSans, 24, QColor(0x333333), x + 10, y + 32, QString::number(d + 1));
        // A day whose draw is 0 gets a short note. Its words are drawn only then, so the number of
        // draws varies with the hits.
        if (between(r, 0, 6) == 0)
            write(p, kSans, 15, QColor(0x1565c0), x + 10, y + 80, wordsOf(r, 1, 2));
    }
    return image;
}

QImage titleCard(Random& r)
{
    // The background has hue 0 to 359, saturation 100 to 230 and lightness 60 to 170, on Qt's 0 to
    // 255 scales for the last two.
    QImage image =
        canvas(1080, 1080, QColor::fromHsl(between(r, 0, 359), between(r, 100, 230), between(r, 60, 170)));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font(kSans);
    font.setPixelSize(140);
    font.setBold(true);
    p.setFont(font);
    // The text colour comes from a coin, not from the background's lightness, so dark text can
    // fall on dark ground.
    p.setPen(between(r, 0, 1) ? Qt::white : Qt::black);
    p.drawText(image.rect(), Qt::AlignCenter, wordsOf(r, 1, 1));
    return image;
}

QImage lightSlide(Random& r)
{
    QImage image = canvas(1600, 900, QColor(0xfafafa));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(0, 0, 40, 900, QColor(0x6a1b9a));
    p.fillRect(0, 840, 1600, 60, QColor(0xede7f6));
    write(p, kSans, 18, QColor(0x6a1b9a), 1400, 878, QStringLiteral("ACME 2025"));
    write(p, kSerif, 64, QColor(0x4a148c), 110, 150, wordsOf(r, 2, 4), true);
    const int bullets = between(r, 2, 5);
    for (int i = 0; i < bullets; ++i) {
        p.setBrush(QColor(0x6a1b9a));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPoint(130, 272 + i * 100), 9, 9);
        write(p, kSans, 38, QColor(0x333333), 160, 285 + i * 100, wordsOf(r, 3, 8));
    }
    return image;
}

QImage terminal(Random& r)
{
    QImage image = canvas(1280, 800, QColor(0x101010));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(0, 0, 1280, 32, QColor(0x3a3a3a));
    write(p, kSans, 16, QColor(0xdddddd), 560, 22, QStringLiteral("user@host: ~"));
    // There are 12 to 30 lines at 24-pixel steps from y 60; with 30 lines the last is at 756,
    // inside the 800 canvas.
    const int lines = between(r, 12, 30);
    for (int i = 0; i < lines; ++i) {
        // A draw of 0 out of 0 to 3 makes the line a green prompt with a lowercase command of 8 to
        // 30 characters. Other lines are 10 to 100 characters long.
        const bool prompt = between(r, 0, 3) == 0;
        write(p, kMono, 18, prompt ? QColor(0x4caf50) : QColor(0xd0d0d0), 14, 60 + i * 24,
              prompt ? QStringLiteral("$ ") + lineOf(r, between(r, 8, 30)).toLower()
                     : lineOf(r, between(r, 10, 100)));
    }
    return image;
}

QImage spreadsheet(Random& r)
{
    QImage image = canvas(1400, 860, Qt::white);
    QPainter p(&image);
    p.fillRect(0, 0, 1400, 70, QColor(0x217346));
    write(p, kSans, 22, Qt::white, 20, 44, QStringLiteral("Budget.xlsx"));
    p.fillRect(0, 70, 1400, 30, QColor(0xf0f0f0));
    p.fillRect(0, 100, 50, 760, QColor(0xf0f0f0));
    p.setPen(QColor(0xd4d4d4));
    // Eleven column rules lie 135 apart from x 50 to 1400, and 31 row rules lie 25 apart from y
    // 100 to 850.
    for (int c = 0; c <= 10; ++c)
        p.drawLine(50 + c * 135, 70, 50 + c * 135, 860);
    for (int row = 0; row <= 30; ++row)
        p.drawLine(0, 100 + row * 25, 1400, 100 + row * 25);
    const int rows = between(r, 8, 28);
    const int columns = between(r, 3, 9);
    // The table has 8 to 28 rows by 3 to 9 columns. The first column holds words and the rest hold
    // numbers up to 99999. Each baseline, at 118 + 25 row, sits 18 below its row's top rule.
    for (int row = 0; row < rows; ++row)
        for (int c = 0; c < columns; ++c)
            write(p, kSans, 15, Qt::black, 58 + c * 135, 118 + row * 25,
                  c == 0 ? wordsOf(r, 1, 2) : QString::number(between(r, 0, 99999)));
    return image;
}

QImage lineChart(Random& r)
{
    QImage image = canvas(1200, 750, Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    write(p, kSans, 30, QColor(0x222222), 90, 60, QStringLiteral("Visitors per week"), true);
    p.setPen(QColor(0xdddddd));
    for (int g = 0; g <= 5; ++g)
        p.drawLine(90, 660 - g * 100, 1150, 660 - g * 100);
    const int series = between(r, 1, 2);
    const QColor colours[2] = {QColor(0xe65100), QColor(0x00838f)};
    for (int s = 0; s < series; ++s) {
        QPainterPath path;
        // Each series starts at 100 to 400 and takes 21 steps of −60 to 60, clamped to 20 to 490,
        // so it is drawn between y 640 and 170. The first point has already taken one step; from
        // 300, a step of 45 gives 345 and a point at y 315. Points run from x 90 to 1150, 53
        // apart.
        double value = between(r, 100, 400);
        for (int i = 0; i <= 20; ++i) {
            value = std::clamp(value + between(r, -60, 60), 20.0, 490.0);
            const QPointF point(90 + i * 53, 660 - value);
            if (i == 0)
                path.moveTo(point);
            else
                path.lineTo(point);
        }
        p.setPen(QPen(colours[s], 5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
    return image;
}

QImage chat(Random& r)
{
    QImage image = canvas(750, 1334, QColor(0xffffff));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(0, 0, 750, 140, QColor(0xf7f7f7));
    write(p, kSans, 34, Qt::black, 260, 100, nameOf(r), true);
    int y = 190;
    // Bubbles go down the screen until y reaches 1180; each is 70 tall, followed by a gap of 12 to
    // 40.
    while (y < 1180) {
        const bool mine = between(r, 0, 1) == 1;
        const QString line = wordsOf(r, 2, 6);
        // The width grows by 17 per character from 40, capped at 560. A 20-character line gives
        // 380, and a bubble of mine then starts at x 350, so its right edge stays 20 from the
        // canvas edge, as the others' left edges do.
        const int width = std::min(560, 40 + int(line.size()) * 17);
        const int x = mine ? 730 - width : 20;
        p.setPen(Qt::NoPen);
        p.setBrush(mine ? QColor(0x34c759) : QColor(0xe9e9eb));
        p.drawRoundedRect(x, y, width, 70, 30, 30);
        write(p, kSans, 28, mine ? Qt::white : Qt::black, x + 20, y + 46, line);
        y += 70 + between(r, 12, 40);
    }
    return image;
}

QImage productOnWhite(Random& r)
{
    QImage image = canvas(1000, 1000, Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = QColor::fromHsl(between(r, 0, 359), between(r, 60, 230), between(r, 50, 160));
    QRadialGradient shadow(500, 880, 300);
    shadow.setColorAt(0, QColor(0, 0, 0, 60));
    shadow.setColorAt(1, QColor(0, 0, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shadow);
    p.drawEllipse(QPointF(500, 880), 320, 50);
    // The gradient is fixed from x 300 to 700, running dark, then light at 40%, then darker. A
    // narrow product shows only its middle, and a wide one holds the end colours past those
    // points.
    QLinearGradient body(300, 0, 700, 0);
    body.setColorAt(0, colour.darker(130));
    body.setColorAt(0.4, colour.lighter(120));
    body.setColorAt(1, colour.darker(160));
    p.setBrush(body);
    const int w = between(r, 120, 260);
    const int h = between(r, 350, 700);
    // For the bottle, the neck is w/2 wide and 130 tall and begins 120 above the body, overlapping
    // it by 10. For the mug, the body is half height and the handle is an ellipse outline in a
    // 30-wide pen. For the box, a side face 60 wide is added at darker(150).
    switch (between(r, 0, 2)) {
    case 0: // a bottle
        p.drawRoundedRect(500 - w, 880 - h, 2 * w, h, 50, 50);
        p.drawRect(500 - w / 4, 880 - h - 120, w / 2, 130);
        break;
    case 1: // a mug
        p.drawRoundedRect(500 - w, 880 - h / 2, 2 * w, h / 2, 20, 20);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(colour.darker(140), 30));
        p.drawEllipse(QPoint(500 + w + 40, 880 - h / 4), 70, 90);
        break;
    default: // a box
        p.drawRect(500 - w, 880 - h, 2 * w, h);
        p.setBrush(colour.darker(150));
        p.drawRect(500 + w, 880 - h, 60, h);
    }
    return image;
}

QImage scannedLetter(Random& r)
{
    QImage image = canvas(1240, 1754, QColor(0xe9e6df));
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(620, 877);
        // Tilts the page by −0.6° to 0.6° in steps of 0.15°. The translates before and after make
        // the page centre the pivot.
        p.rotate(-0.6 + 0.15 * between(r, 0, 8));
        p.translate(-620, -877);
        write(p, kSerif, 26, QColor(0x222222), 820, 200,
              QStringLiteral("%1 May 2023").arg(between(r, 1, 31)));
        write(p, kSerif, 26, QColor(0x222222), 130, 320,
              QStringLiteral("Dear ") + nameOf(r) + QStringLiteral(","));
        int y = 400;
        const int lines = between(r, 12, 30);
        // A line skipped on a draw of 0 still advances y, which leaves a gap. The closing line
        // lies 60 below the last line.
        for (int i = 0; i < lines; ++i, y += 40) {
            if (between(r, 0, 6) == 0)
                continue;
            write(p, kSerif, 26, QColor(0x222222), 130, y, lineOf(r, between(r, 40, 66)));
        }
        write(p, kSerif, 26, QColor(0x222222), 130, y + 60, QStringLiteral("Yours sincerely,"));
    }
    // The noise has mean 0 and standard deviation 5 and is drawn from r after all the layout
    // draws. The same offset goes to all three channels, so the grain is grey, and each channel is
    // clamped to 0 to 255.
    std::normal_distribution<double> grain(0.0, 5.0);
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int g = int(std::lround(grain(r)));
            line[x] = qRgb(std::clamp(qRed(line[x]) + g, 0, 255), std::clamp(qGreen(line[x]) + g, 0, 255),
                           std::clamp(qBlue(line[x]) + g, 0, 255));
        }
    }
    return image;
}

QImage boardingPass(Random& r)
{
    static const QStringList airports{QStringLiteral("LHR"), QStringLiteral("CDG"), QStringLiteral("FRA"),
                                      QStringLiteral("AMS"), QStringLiteral("MAD"), QStringLiteral("OSL"),
                                      QStringLiteral("VIE"), QStringLiteral("ZRH"), QStringLiteral("CPH")};
    QImage image = canvas(1300, 560, QColor(0xfdfdfd));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(0, 0, 1300, 90, QColor(0x0d47a1));
    write(p, kSans, 34, Qt::white, 40, 60, QStringLiteral("BOARDING PASS"), true);
    write(p, kSans, 18, QColor(0x777777), 40, 150, QStringLiteral("PASSENGER"));
    write(p, kSans, 30, Qt::black, 40, 190, nameOf(r).toUpper(), true);
    write(p, kSans, 18, QColor(0x777777), 40, 260, QStringLiteral("FROM"));
    write(p, kSans, 18, QColor(0x777777), 300, 260, QStringLiteral("TO"));
    // The from and to codes are drawn separately from the nine in the list, so they can match.
    write(p, kSans, 64, Qt::black, 40, 340, airports[between(r, 0, 8)], true);
    write(p, kSans, 64, Qt::black, 300, 340, airports[between(r, 0, 8)], true);
    write(p, kSans, 18, QColor(0x777777), 600, 260, QStringLiteral("FLIGHT   GATE   SEAT"));
    // The seat letter is A to F, and the seat row is 1 to 40.
    write(p, kSans, 30, Qt::black, 600, 310,
          QStringLiteral("LX%1   B%2   %3%4")
              .arg(between(r, 100, 999))
              .arg(between(r, 1, 60))
              .arg(between(r, 1, 40))
              .arg(QChar(u'A' + between(r, 0, 5))),
          true);
    // Sixty bars lie at 4-pixel steps from x 1000 to 1236, each 1 to 3 wide, so the gaps between
    // them are 3 to 1.
    for (int i = 0; i < 60; ++i)
        p.fillRect(1000 + i * 4, 150, between(r, 1, 3), 300, Qt::black);
    return image;
}

// Built once and returned by reference. All twelve drawers take only the random source.
const QList<PaintedKind>& paintedKinds()
{
    static const QList<PaintedKind> kinds{
        {"sticky", &stickyNote},     {"invoice", &invoice},       {"calendar", &calendar},
        {"card", &titleCard},        {"lightslide", &lightSlide}, {"terminal", &terminal},
        {"sheet", &spreadsheet},     {"linechart", &lineChart},   {"chat", &chat},
        {"object", &productOnWhite}, {"letter", &scannedLetter},  {"pass", &boardingPass},
    };
    return kinds;
}

} // namespace

namespace LookAlikes {

// Both names in the second list are kinds of paintedKinds; the edits, the 3 and the seeds are
// handed over as they stand.
PaintedSet paintedSet()
{
    return {paintedKinds(),
            {QStringLiteral("object"), QStringLiteral("letter")},
            Edits::NearCopies,
            3,
            {2654435761u, 104729u, 31u, 5u}};
}

} // namespace LookAlikes
