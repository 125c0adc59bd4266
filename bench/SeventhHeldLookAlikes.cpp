// Kinds of pictures that look alike in outline, made only once the copy
// check held each pixel against the greys around its place in the other,
// and run on it once: carousel dots, braille signs, Morse strips, knitting
// charts, punched cards, settings sliders, stamped forms and signed forms
// that differ only in a mark in grey; socks, lipsticks, nail-polish bottles,
// toothbrushes, balloons and thread spools that differ only in the colour
// of one part. Picture `i` of a kind draws the `i`th colour or place, or
// its own random marks, so that no two of a kind come out the same.
#include "LookAlikeParts.h"

#include <QPainterPath>

#include <array>
#include <cmath>

namespace {
using namespace LookAlikeParts;

// Six colours, picture `i` of a kind the `i`th; none of them a palette of
// the kinds made before.
QColor partColour(int i)
{
    // The index is taken modulo 6, so pictures 0 and 6 of a kind share a colour.
    static const std::array<QColor, 6> palette{QColor(200, 40, 110), QColor(40, 90, 190), QColor(60, 150, 90),
                                               QColor(230, 110, 50), QColor(150, 90, 200), QColor(180, 160, 40)};
    return palette[size_t(i % 6)];
}

// Only which of the six dots is dark changes with i, as i % 6. The banner and text are the same in
// every picture. The dots sit at x 650 to 950, centred on the 1600-wide canvas.
QImage carousel(Random&, int i)
{
    QImage image = canvas(1600, 900, QColor(246, 246, 244));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(160, 120, 1280, 560), QColor(200, 202, 206));
    write(p, kSans, 60, QColor(60, 60, 64), 220, 420, QStringLiteral("Autumn collection"), true);
    p.setPen(Qt::NoPen);
    for (int dot = 0; dot < 6; ++dot) {
        p.setBrush(dot == i % 6 ? QColor(40, 40, 44) : QColor(205, 205, 208));
        p.drawEllipse(QPointF(650 + dot * 60, 770), 11, 11);
    }
    return image;
}

QImage braille(Random& r)
{
    QImage image = canvas(1400, 700, QColor(60, 64, 70));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(170, 174, 180));
    p.drawRoundedRect(QRectF(100, 100, 1200, 500), 30, 30);
    write(p, kSans, 70, QColor(40, 40, 44), 180, 260, QStringLiteral("ROOM 2.14"), true);
    p.setBrush(QColor(235, 236, 238));
    // Eight cells of up to six dots each. dot % 2 picks one of two columns 40 apart, and dot / 2
    // picks one of three rows, so dot 5 sits 40 right and 80 down in its cell. Each dot is drawn
    // only when the draw is 1.
    for (int cell = 0; cell < 8; ++cell)
        for (int dot = 0; dot < 6; ++dot)
            if (between(r, 0, 1) == 1)
                p.drawEllipse(QPointF(200 + cell * 130 + (dot % 2) * 40, 400 + (dot / 2) * 40), 11, 11);
    return image;
}

QImage morseStrip(Random& r)
{
    QImage image = canvas(1600, 500, QColor(240, 232, 210));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(150, 140, 120), 2));
    p.drawLine(60, 170, 1540, 170);
    p.drawLine(60, 330, 1540, 330);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 30, 30));
    double x = 90;
    // Dots are 20 wide and dashes 60. The gap after a mark is 60 when the draw from 0 to 3 is 0,
    // and 24 otherwise. Every mark starts before 1480, so even a dash ends before the rules stop
    // at 1540.
    while (x < 1480) {
        const bool dash = between(r, 0, 1) == 1;
        p.drawRoundedRect(QRectF(x, 240, dash ? 60 : 20, 20), 10, 10);
        x += (dash ? 60 : 20) + (between(r, 0, 3) == 0 ? 60 : 24);
    }
    return image;
}

QImage knittingChart(Random& r)
{
    QImage image = canvas(1000, 1000, Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(160, 160, 160), 2));
    // Twenty-one lines each way, 40 apart from 100 to 900, make a 20 by 20 grid.
    for (int line = 0; line <= 20; ++line) {
        p.drawLine(100 + line * 40, 100, 100 + line * 40, 900);
        p.drawLine(100, 100 + line * 40, 900, 100 + line * 40);
    }
    p.setPen(QPen(QColor(20, 20, 20), 3));
    for (int mark = between(r, 8, 14); mark > 0; --mark) {
        // cx and cy give the top-left corner of a drawn cell. A cross is inset 10 from the cell's
        // sides, and a ring is centred 20 in. Two marks may land on the same cell.
        const int cx = 100 + between(r, 0, 19) * 40, cy = 100 + between(r, 0, 19) * 40;
        if (between(r, 0, 1) == 1) {
            p.drawLine(cx + 10, cy + 10, cx + 30, cy + 30);
            p.drawLine(cx + 30, cy + 10, cx + 10, cy + 30);
        } else {
            p.drawEllipse(QPointF(cx + 20, cy + 20), 9, 9);
        }
    }
    return image;
}

QImage punchedCard(Random& r)
{
    QImage image = canvas(1500, 700, QColor(60, 60, 60));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(236, 228, 200));
    p.drawRect(QRectF(80, 80, 1340, 540));
    // The row labels 0 to 9 sit 48 apart, matching the hole rows below.
    for (int row = 0; row < 10; ++row)
        write(p, kMono, 16, QColor(140, 130, 110), 110, 140 + row * 48, QString::number(row));
    // Each of the 36 columns gets one hole, in the drawn row. Holes take the canvas grey, so they
    // read as cut through the card.
    for (int column = 0; column < 36; ++column) {
        const int row = between(r, 0, 9);
        p.setBrush(QColor(60, 60, 60));
        p.drawRect(QRectF(150 + column * 35, 122 + row * 48, 12, 26));
    }
    return image;
}

QImage slider(Random&, int i)
{
    QImage image = canvas(1200, 800, QColor(250, 250, 250));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    write(p, kSans, 44, QColor(30, 30, 30), 100, 140, QStringLiteral("Display"), true);
    write(p, kSans, 30, QColor(90, 90, 90), 100, 300, QStringLiteral("Brightness"));
    write(p, kSans, 30, QColor(90, 90, 90), 100, 520, QStringLiteral("Night light"));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 200, 200));
    p.drawRoundedRect(QRectF(100, 380, 1000, 10), 5, 5);
    p.drawRoundedRect(QRectF(100, 600, 1000, 10), 5, 5);
    p.setBrush(QColor(70, 70, 70));
    // Only the brightness knob moves: i = 0 puts it at 200 and i = 5 at 950, on a track from 100
    // to 1100. The night light knob stays at 700.
    p.drawEllipse(QPointF(200 + i * 150, 385), 16, 16);
    p.drawEllipse(QPointF(700, 605), 16, 16);
    return image;
}

QImage stampedForm(Random&, int i)
{
    QImage image = canvas(900, 1200, Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    write(p, kSerif, 40, Qt::black, 90, 130, QStringLiteral("Delivery note"), true);
    for (int line = 0; line < 14; ++line)
        p.fillRect(QRectF(90, 220 + line * 44, 560 + (line * 53) % 160, 10), QColor(130, 130, 130));
    // A small round stamp, in one of six corners of the page's foot.
    p.setPen(QPen(QColor(70, 70, 70), 4));
    p.setBrush(Qt::NoBrush);
    // i % 3 picks x 150, 450 or 750, and i / 3 picks y 950 or 1080, so i = 4 gives (450, 1080).
    const QPointF centre(150 + (i % 3) * 300, 950 + (i / 3) * 130);
    p.drawEllipse(centre, 42, 42);
    p.drawEllipse(centre, 30, 30);
    return image;
}

QImage signedForm(Random& r)
{
    QImage image = canvas(1100, 800, QColor(252, 252, 250));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    write(p, kSans, 34, QColor(30, 30, 30), 80, 110, QStringLiteral("Consent form"), true);
    for (int line = 0; line < 6; ++line)
        p.fillRect(QRectF(80, 170 + line * 40, 900 - (line * 71) % 200, 10), QColor(140, 140, 140));
    p.setPen(QPen(QColor(120, 120, 120), 2));
    p.drawLine(120, 620, 480, 620);
    p.drawLine(620, 620, 980, 620);
    // A signature above one line or the other, a scribble of its own.
    p.setPen(QPen(QColor(30, 30, 60), 3));
    // A left edge of 140 puts the scribble over the line from 120 to 480; 640 puts it over the
    // line from 620 to 980.
    const double left = between(r, 0, 1) == 1 ? 140 : 640;
    QPainterPath scribble(QPointF(left, 600));
    // Six cubic strokes, each 50 wide, span 300 from the left edge. Their control points shift
    // with the draws, so each signature differs.
    for (int stroke = 0; stroke < 6; ++stroke)
        scribble.cubicTo(QPointF(left + stroke * 50 + 20, 560 - between(r, 0, 30)),
                         QPointF(left + stroke * 50 + 35, 620 + between(r, 0, 10)),
                         QPointF(left + stroke * 50 + 50, 600 - between(r, 0, 20)));
    p.drawPath(scribble);
    return image;
}

QImage socks(Random&, int i)
{
    QImage image = canvas(1000, 1000, QColor(235, 232, 228));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Two socks stand at x 250 and 550, each a leg and a wider foot in the same grey. Only the
    // band at y 220 takes the colour, so the coloured part is small.
    for (int sock = 0; sock < 2; ++sock) {
        const double x = 250 + sock * 300;
        p.setBrush(QColor(90, 90, 96));
        p.drawRoundedRect(QRectF(x, 150, 160, 500), 40, 40);
        p.drawRoundedRect(QRectF(x, 560, 280, 160), 70, 70);
        p.setBrush(partColour(i));
        p.drawRect(QRectF(x, 220, 160, 36));
    }
    return image;
}

QImage lipstick(Random&, int i)
{
    QImage image = canvas(800, 1200, QColor(248, 246, 244));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 30, 34));
    p.drawRect(QRectF(300, 650, 200, 420));
    p.setBrush(QColor(200, 170, 90));
    p.drawRect(QRectF(315, 560, 170, 90));
    // The bullet's top slants from (335, 380) up to (465, 320). Only the bullet takes the colour;
    // the case and collar stay fixed.
    QPainterPath bullet(QPointF(335, 560));
    bullet.lineTo(335, 380);
    bullet.lineTo(465, 320);
    bullet.lineTo(465, 560);
    bullet.closeSubpath();
    p.setBrush(partColour(i));
    p.drawPath(bullet);
    return image;
}

QImage nailPolish(Random&, int i)
{
    QImage image = canvas(900, 1100, Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 20, 22));
    p.drawRect(QRectF(380, 180, 140, 320));
    // The bottle body takes the colour, darkened with darker(110). The translucent white stripe
    // and the label are the same in every picture.
    p.setBrush(partColour(i).darker(110));
    p.drawRoundedRect(QRectF(250, 480, 400, 420), 60, 60);
    p.setBrush(QColor(255, 255, 255, 90));
    p.drawRoundedRect(QRectF(290, 520, 60, 300), 30, 30);
    write(p, kSerif, 40, QColor(250, 250, 250), 345, 720, QStringLiteral("No. 7"), true);
    return image;
}

QImage toothbrush(Random&, int i)
{
    QImage image = canvas(1600, 600, QColor(225, 235, 240));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(245, 245, 245));
    p.drawRoundedRect(QRectF(150, 260, 1100, 80), 40, 40);
    // Only the grip, a small part of the handle, takes the colour.
    p.setBrush(partColour(i));
    p.drawRoundedRect(QRectF(350, 270, 160, 60), 30, 30);
    p.setBrush(QColor(250, 250, 252));
    // Ten bristle tufts, 22 apart from x 1150, sit at the head end of the handle.
    for (int tuft = 0; tuft < 10; ++tuft)
        p.drawRect(QRectF(1150 + tuft * 22, 180, 14, 90));
    return image;
}

QImage balloon(Random&, int i)
{
    QImage image = canvas(1000, 1300, QColor(150, 200, 240));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(250, 250, 250), 3));
    // The string starts at y 760, the balloon's lowest point (500 + 260). It is drawn first, so
    // the balloon is painted over its end.
    p.drawLine(500, 760, 520, 1250);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255));
    p.drawEllipse(QPointF(200, 250), 120, 50);
    p.drawEllipse(QPointF(800, 400), 150, 60);
    p.setBrush(partColour(i));
    p.drawEllipse(QPointF(500, 500), 200, 260);
    return image;
}

QImage threadSpool(Random&, int i)
{
    QImage image = canvas(1200, 900, QColor(120, 90, 60));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int spool = 0; spool < 4; ++spool) {
        const double x = 150 + spool * 250;
        p.setBrush(QColor(230, 210, 170));
        p.drawRect(QRectF(x, 250, 180, 40));
        p.drawRect(QRectF(x, 610, 180, 40));
        // Four spools have flanges at y 250 and 610. Only the third, spool 2, has thread in the
        // colour; the others are off-white.
        p.setBrush(spool == 2 ? partColour(i) : QColor(240, 240, 236));
        p.drawRect(QRectF(x + 20, 290, 140, 320));
    }
    return image;
}

const QList<PaintedKind>& seventhHeldKinds()
{
    // Kinds drawn from the random source alone fill the second slot. Kinds drawn from the picture
    // index fill the third, with null in the second. The list is built once and returned by
    // reference.
    static const QList<PaintedKind> kinds{
        {"carousel", nullptr, &carousel},   {"braille", &braille},
        {"morse", &morseStrip},              {"knitting", &knittingChart},
        {"punchcard", &punchedCard},         {"slider", nullptr, &slider},
        {"stamp", nullptr, &stampedForm},    {"signature", &signedForm},
        {"socks", nullptr, &socks},          {"lipstick", nullptr, &lipstick},
        {"polish", nullptr, &nailPolish},    {"toothbrush", nullptr, &toothbrush},
        {"balloon", nullptr, &balloon},      {"spool", nullptr, &threadSpool},
    };
    return kinds;
}
} // namespace

namespace LookAlikes {

PaintedSet seventhHeldSet()
{
    // Returns the kinds above together with three of their names: braille, drawn from its random
    // marks, and lipstick and balloon, drawn from a part colour. The remaining values are passed
    // as they stand.
    return {seventhHeldKinds(),
            {QStringLiteral("braille"), QStringLiteral("lipstick"), QStringLiteral("balloon")},
            Edits::NearCopiesThenFilters,
            4,
            {2246822519u, 3266489917u, 668265263u, 71u}};
}

} // namespace LookAlikes
