/*
 * Paints pictures with QPainter for tests. Each function makes a new RGB32 image and draws a scene
 * whose arguments change a detail: a caption, a seed, a hand, a lit lamp, a pin's colour or a
 * ticked box. Seeded pictures draw their choices from a std::mt19937 seeded from the argument, so
 * one seed always gives one sequence of choices. captioned and filtered instead change a picture
 * that is passed in. The write helper in the unnamed namespace sets font and pen before each piece
 * of text.
 */
#include "LookAlikePictures.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QLinearGradient>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

namespace LookAlikePictures {

// A 512-pixel white square with a five-pointed star at its centre, outer radius 12 and inner
// radius 5. Only a spot about 24 pixels across carries the colour.
QImage glyph(const QColor& colour)
{
    QImage image(512, 512, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    QPainterPath star;
    // Ten corners alternate between the outer and inner radius in steps of π/5. Starting at -π/2
    // puts the first point straight up, since y grows downwards.
    for (int k = 0; k < 10; ++k) {
        const double angle = k * M_PI / 5 - M_PI / 2;
        const double radius = k % 2 == 0 ? 12 : 5;
        const QPointF point(256 + radius * std::cos(angle), 256 + radius * std::sin(angle));
        if (k == 0)
            star.moveTo(point);
        else
            star.lineTo(point);
    }
    star.closeSubpath();
    p.drawPath(star);
    return image;
}

QImage starField(int seed)
{
    // The generator's seed is derived from the seed argument, so each seed argument gives its own
    // sequence.
    std::mt19937 random(uint32_t(seed) * 7919u + 3u);
    auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    QImage image(800, 600, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient glow(400, 300, 500);
    glow.setColorAt(0, QColor(28, 30, 48));
    glow.setColorAt(1, QColor(0, 0, 0));
    p.fillRect(image.rect(), glow);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 200; ++i) {
        const int shade = between(150, 255);
        p.setBrush(QColor(shade, shade, between(200, 255)));
        // between(2, 7) / 2.0 gives radii from 1 to 3.5 in half-pixel steps.
        const double size = between(2, 7) / 2.0;
        p.drawEllipse(QPointF(between(0, 799), between(0, 599)), size, size);
    }
    return image;
}

QImage code(int seed)
{
    std::mt19937 random(uint32_t(seed) * 104729u + 7u);
    // A 29 × 29 grid of 16-pixel modules with a 64-pixel margin: 29 × 16 + 128 = 592 pixels a
    // side.
    constexpr int modules = 29, cell = 16, margin = 64;
    QImage image(modules * cell + 2 * margin, modules * cell + 2 * margin, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    auto module = [&](int x, int y) { p.fillRect(margin + x * cell, margin + y * cell, cell, cell, Qt::black); };
    // A 7 × 7 mark: the ring of border modules plus a filled 3 × 3 centre.
    auto mark = [&](int x0, int y0) {
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 7; ++x)
                if (x == 0 || y == 0 || x == 6 || y == 6 || (x >= 2 && x <= 4 && y >= 2 && y <= 4))
                    module(x0 + x, y0 + y);
    };
    mark(0, 0);
    mark(modules - 7, 0);
    mark(0, modules - 7);
    for (int y = 0; y < modules; ++y) {
        for (int x = 0; x < modules; ++x) {
            // The 8 × 8 corner regions cover each mark and one more row and column, which are left
            // white around it. The bottom-right corner has no mark and is filled at random like
            // the rest.
            const bool inMark = (x < 8 && y < 8) || (x >= modules - 8 && y < 8) || (x < 8 && y >= modules - 8);
            if (!inMark && random() % 2 == 1)
                module(x, y);
        }
    }
    return image;
}

QImage captioned(const QImage& picture, const QString& top, const QString& bottom)
{
    // Text height is a ninth of the picture height. The baselines sit at 1/7 and 19/20 of the
    // height, and text starts at 1/20 of the width.
    QImage image = picture.convertToFormat(QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(image.height() / 9);
    font.setBold(true);
    for (const auto& [y, words] : {std::pair{image.height() / 7, top}, std::pair{image.height() * 19 / 20, bottom}}) {
        QPainterPath path;
        path.addText(image.width() / 20, y, font, words);
        // The 6-pixel black stroke is drawn before the white fill, so the fill covers the inner
        // half of the outline and leaves a black edge.
        p.strokePath(path, QPen(Qt::black, 6));
        p.fillPath(path, Qt::white);
    }
    return image;
}

QImage filtered(const QImage& picture, Filter filter)
{
    // Row-major 3 × 3 matrices, where row k gives output channel k from the input red, green and
    // blue. Any filter other than Sepia or Warm uses cool.
    static const std::array<double, 9> sepia{0.393, 0.769, 0.189, 0.349, 0.686, 0.168, 0.272, 0.534, 0.131};
    static const std::array<double, 9> warm{1.12, 0, 0, 0, 1.03, 0, 0, 0, 0.82};
    static const std::array<double, 9> cool{0.85, 0, 0, 0, 0.98, 0, 0, 0, 1.1};
    const std::array<double, 9>& m = filter == Filter::Sepia ? sepia : filter == Filter::Warm ? warm : cool;
    QImage image = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const double r = qRed(line[x]), g = qGreen(line[x]), b = qBlue(line[x]);
            auto channel = [&](int row) {
                // Rounded and then clamped. Sepia white gives (0.393 + 0.769 + 0.189) × 255 ≈
                // 344.5 for red, which is clamped to 255. Warm turns a red of 200 into 224.
                return std::clamp(int(std::lround(m[size_t(row * 3)] * r + m[size_t(row * 3 + 1)] * g +
                                                  m[size_t(row * 3 + 2)] * b)),
                                  0, 255);
            };
            line[x] = qRgb(channel(0), channel(1), channel(2));
        }
    }
    return image;
}

namespace {
// Sets the font and pen on every call. drawText places the baseline at `at`.
void write(QPainter& p, int pixels, const QColor& colour, const QPointF& at, const QString& text, bool bold = false)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(at, text);
}
} // namespace

// Only the name and phone vary, so two cards differ in just those text lines.
QImage businessCard(const QString& name, const QString& phone)
{
    QImage image(1050, 600, QImage::Format_RGB32);
    image.fill(QColor(250, 248, 240));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(0, 0, 1050, 90, QColor(20, 60, 110));
    write(p, 44, Qt::white, {60, 62}, QStringLiteral("NORTHWIND ARCHITECTS"), true);
    write(p, 40, QColor(30, 30, 30), {60, 260}, name, true);
    write(p, 26, QColor(90, 90, 90), {60, 310}, QStringLiteral("Project lead"));
    write(p, 26, QColor(30, 30, 30), {60, 470}, phone);
    write(p, 26, QColor(30, 30, 30), {60, 515}, QStringLiteral("12 Harbour Street, Leith"));
    return image;
}

// The hour hand also moves with the minutes. For 3:30 it gets (3 + 0.5) / 12 ≈ 0.29 turns, or 105°
// clockwise from 12. hours % 12 makes 15 the same as 3.
QImage clockFace(int hours, int minutes)
{
    QImage image(600, 600, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 10));
    p.drawEllipse(QPointF(300, 300), 260, 260);
    for (int k = 0; k < 12; ++k) {
        const double angle = k * M_PI / 6;
        // Twelve ticks, from radius 220 to 245. x uses sin and y uses -cos, so angles run
        // clockwise from the top.
        p.drawLine(QPointF(300 + 220 * std::sin(angle), 300 - 220 * std::cos(angle)),
                   QPointF(300 + 245 * std::sin(angle), 300 - 245 * std::cos(angle)));
    }
    auto hand = [&](double turns, double length, double width) {
        p.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(300, 300),
                   QPointF(300 + length * std::sin(turns * 2 * M_PI), 300 - length * std::cos(turns * 2 * M_PI)));
    };
    hand((hours % 12 + minutes / 60.0) / 12.0, 130, 14);
    hand(minutes / 60.0, 200, 8);
    return image;
}

// The number and total vary. The item lines are fixed, with prices 12.50, 19.50, 26.50 and 33.50.
QImage invoice(const QString& number, const QString& total)
{
    QImage image(850, 1100, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    write(p, 40, Qt::black, {60, 100}, QStringLiteral("INVOICE"), true);
    write(p, 22, Qt::black, {560, 100}, QStringLiteral("No. ") + number);
    p.fillRect(60, 180, 730, 36, QColor(225, 225, 225));
    const QStringList items{QStringLiteral("Paper, A4, 5 reams"), QStringLiteral("Toner cartridge"),
                            QStringLiteral("Desk lamp"), QStringLiteral("Cable ties")};
    for (int i = 0; i < items.size(); ++i) {
        write(p, 22, Qt::black, {70, 260.0 + 50 * i}, items[i]);
        write(p, 22, Qt::black, {640, 260.0 + 50 * i}, QString::number(12 + 7 * i) + QStringLiteral(".50"));
    }
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(60, 480, 790, 480);
    write(p, 26, Qt::black, {470, 530}, QStringLiteral("Total"), true);
    write(p, 26, Qt::black, {640, 530}, total, true);
    return image;
}

QImage playingCard(const QString& rank, int pips)
{
    QImage image(500, 700, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 4));
    p.drawRoundedRect(QRectF(10, 10, 480, 680), 30, 30);
    const QColor red(200, 20, 30);
    // Two cubic curves run from the bottom point up to a dip 0.3 × size above the centre, one for
    // each lobe.
    auto heart = [&](const QPointF& at, double size) {
        QPainterPath path;
        path.moveTo(at.x(), at.y() + size);
        path.cubicTo(at.x() - 1.6 * size, at.y() - 0.2 * size, at.x() - 0.6 * size, at.y() - size, at.x(), at.y() - 0.3 * size);
        path.cubicTo(at.x() + 0.6 * size, at.y() - size, at.x() + 1.6 * size, at.y() - 0.2 * size, at.x(), at.y() + size);
        p.fillPath(path, red);
    };
    write(p, 56, red, {36, 90}, rank, true);
    heart({60, 130}, 22);
    for (int i = 0; i < pips; ++i)
        heart({170.0 + 160 * (i % 2), 170.0 + 110 * (i / 2)}, 40);
    return image;
}

QImage lineMap(int here, int there, int minutes)
{
    QImage image(1000, 600, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 120, 200), 14));
    p.drawLine(60, 300, 940, 300);
    for (int s = 0; s < 12; ++s) {
        p.setPen(QPen(Qt::black, 4));
        // Station s sits at x = 80 + 76s. When here equals there, that station is red, because
        // here is tested first.
        p.setBrush(s == here ? QColor(230, 40, 40) : s == there ? QColor(40, 170, 60) : Qt::white);
        p.drawEllipse(QPointF(80 + s * 76, 300), 16, 16);
    }
    write(p, 26, Qt::black, {60, 120}, QStringLiteral("Line 4 \u00b7 %1 min").arg(minutes));
    return image;
}

QImage dice(const std::array<int, 4>& faces)
{
    QImage image(1000, 300, QImage::Format_RGB32);
    image.fill(QColor(30, 110, 60));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Where each pip of a face lies, in thirds of the face.
    static const int pips[7][6][2] = {{},
                                      {{1, 1}},
                                      {{0, 0}, {2, 2}},
                                      {{0, 0}, {1, 1}, {2, 2}},
                                      {{0, 0}, {0, 2}, {2, 0}, {2, 2}},
                                      {{0, 0}, {0, 2}, {1, 1}, {2, 0}, {2, 2}},
                                      {{0, 0}, {0, 1}, {0, 2}, {2, 0}, {2, 1}, {2, 2}}};
    for (size_t d = 0; d < faces.size(); ++d) {
        // Faces are clamped to 1..6, so the empty first row of the pip table is never used.
        const int n = std::clamp(faces[d], 1, 6);
        const QRectF face(40 + double(d) * 240, 50, 200, 200);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(face, 24, 24);
        p.setBrush(Qt::black);
        for (int k = 0; k < n; ++k)
            p.drawEllipse(QPointF(face.x() + 45 + 55 * pips[n][k][0], face.y() + 45 + 55 * pips[n][k][1]), 16, 16);
    }
    return image;
}

QImage smoothPhoto(int seed)
{
    std::mt19937 random(uint32_t(seed) * 2654435761u + 11u);
    auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    QImage image(1600, 1200, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 1200);
    sky.setColorAt(0, QColor::fromHsl(between(190, 230), 120, between(90, 140)));
    sky.setColorAt(1, QColor::fromHsl(between(20, 60), 90, between(150, 200)));
    p.fillRect(image.rect(), sky);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 6; ++i) {
        const QPointF centre(between(100, 1500), between(100, 1100));
        QRadialGradient glow(centre, between(150, 400));
        // Each glow fades from a translucent colour (alpha 160) at its centre to fully transparent
        // at a radius of 150 to 400. Painting a 400-radius circle with it leaves the area beyond
        // the gradient's radius clear.
        glow.setColorAt(0, QColor::fromHsl(between(0, 359), 110, between(120, 200), 160));
        glow.setColorAt(1, QColor(0, 0, 0, 0));
        p.setBrush(glow);
        p.drawEllipse(centre, 400, 400);
    }
    return image;
}

QImage trafficLight(int lit)
{
    QImage image(400, 900, QImage::Format_RGB32);
    image.fill(QColor(200, 220, 235));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(190, 650, 20, 250, QColor(60, 60, 60));
    p.setBrush(QColor(30, 30, 30));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(100, 60, 200, 600), 30, 30);
    static const QColor on[3] = {QColor(240, 40, 30), QColor(250, 180, 20), QColor(40, 210, 80)};
    for (int k = 0; k < 3; ++k) {
        // Lamp 0 is red, 1 amber and 2 green. Any other value of lit leaves all three dark.
        p.setBrush(k == lit ? on[k] : QColor(70, 70, 70));
        p.drawEllipse(QPointF(200, 160 + 200 * k), 70, 70);
    }
    return image;
}

QImage pinnedMap(const QColor& pin)
{
    QImage image(1200, 800, QImage::Format_RGB32);
    image.fill(QColor(238, 234, 224));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(196, 222, 186));
    p.drawRect(80, 520, 260, 180);
    p.setBrush(QColor(170, 205, 235));
    p.drawEllipse(QPointF(980, 180), 150, 90);
    p.setPen(QPen(Qt::white, 16));
    p.drawLine(0, 260, 1200, 300);
    p.drawLine(430, 0, 470, 800);
    p.setPen(QPen(QColor(250, 215, 130), 22));
    p.drawLine(0, 640, 1200, 560);
    write(p, 22, QColor(110, 110, 110), {500, 250}, QStringLiteral("Harbour Road"));
    // The pin: a head 24 pixels wide with a point below it.
    QPainterPath head;
    head.addEllipse(QPointF(700, 420), 12, 12);
    head.moveTo(690, 427);
    head.lineTo(700, 448);
    head.lineTo(710, 427);
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(pin);
    // simplified() merges the circle and the point into one outline. Without it, the odd-even fill
    // would leave their overlap unfilled.
    p.drawPath(head.simplified());
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(700, 420), 4, 4);
    return image;
}

QImage contact(const QColor& status)
{
    QImage image(1000, 240, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(180, 186, 198));
    p.drawEllipse(QPointF(110, 120), 56, 56);
    write(p, 32, QColor(30, 30, 30), {200, 110}, QStringLiteral("Maren Okafor"), true);
    write(p, 22, QColor(120, 120, 120), {200, 152}, QStringLiteral("Field office"));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(152, 162), 14, 14);
    // A 10-pixel dot inside a 14-pixel white ring at the edge of the grey circle. Only its colour
    // varies.
    p.setBrush(status);
    p.drawEllipse(QPointF(152, 162), 10, 10);
    return image;
}

QImage statusLight(const QColor& light)
{
    QImage image(1600, 600, QImage::Format_RGB32);
    image.fill(QColor(232, 233, 230));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(44, 46, 50));
    p.drawRoundedRect(QRectF(100, 200, 1400, 200), 20, 20);
    for (int port = 0; port < 6; ++port)
        p.fillRect(QRect(640 + port * 130, 250, 96, 90), QColor(18, 18, 20));
    write(p, 30, QColor(205, 205, 205), {160, 320}, QStringLiteral("SW-8"), true);
    // The light is 16 pixels across on a 1600 × 600 picture, and its colour is all that varies.
    p.setBrush(light);
    p.drawEllipse(QPointF(440, 300), 8, 8);
    return image;
}

QImage whiteHub(const QColor& light)
{
    QImage image(1200, 900, QImage::Format_RGB32);
    image.fill(QColor(236, 235, 231));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(196, 196, 192), 5));
    p.setBrush(QColor(251, 251, 249));
    p.drawRoundedRect(QRectF(260, 260, 680, 380), 40, 40);
    p.setPen(Qt::NoPen);
    for (int vent = 0; vent < 10; ++vent)
        p.fillRect(QRect(420 + vent * 40, 330, 14, 110), QColor(160, 160, 156));
    // The light on a near-white case, the only part that varies.
    p.setBrush(light);
    p.drawEllipse(QPointF(600, 540), 10, 10);
    return image;
}

QImage checklist(const std::array<bool, 8>& ticked)
{
    QImage image(900, 1100, QImage::Format_RGB32);
    image.fill(QColor(250, 250, 248));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int row = 0; row < 8; ++row) {
        const double y = 150 + row * 110;
        p.setPen(QPen(QColor(40, 40, 40), 3));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(80, y, 45, 45));
        // The item's words, as a line of grey at this size.
        p.fillRect(QRectF(165, y + 16, 400 + (row * 37) % 200, 12), QColor(90, 90, 90));
        if (ticked[size_t(row)]) {
            p.setPen(QPen(QColor(25, 25, 25), 3, Qt::SolidLine, Qt::RoundCap));
            // The tick stays inside the 45-pixel box, which spans x from 80 to 125 and y from y to
            // y + 45.
            p.drawPolyline(QPolygonF{QPointF(89, y + 22.5), QPointF(98.9, y + 35.1), QPointF(118.25, y + 6.75)});
        }
    }
    return image;
}

} // namespace LookAlikePictures
