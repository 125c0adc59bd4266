// Kinds of pictures that look alike in outline and differ only in their
// detail or colour, as a library holds them: star fields, QR codes, barcodes,
// one photo under other captions, one glyph in other colours on a wide
// canvas, book pages, sheet music, X-rays, wallpapers with other logos, game
// screenshots; and photos with copies made by colour filters.
#include "LookAlikeParts.h"
#include "tidy/LookAlikePictures.h"

#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace {
using namespace LookAlikeParts;

QImage starField(Random& r)
{
    return LookAlikePictures::starField(between(r, 1, 1 << 30));
}

// A code of modules with the three square marks in its corners.
QImage qrCode(Random& r)
{
    return LookAlikePictures::code(between(r, 1, 1 << 30));
}

QImage barcode(Random& r)
{
    QImage image = canvas(900, 500, Qt::white);
    QPainter p(&image);
    int x = 90;
    while (x < 800) {
        const int bar = between(r, 1, 4) * 4;
        p.fillRect(x, 80, bar, 300, Qt::black);
        x += bar + between(r, 1, 4) * 4;
    }
    QString digits;
    for (int i = 0; i < 13; ++i)
        digits += QChar(u'0' + between(r, 0, 9));
    write(p, kMono, 40, Qt::black, 200, 440, digits);
    return image;
}

QImage meme(Random& r)
{
    // One photo everybody shares, under captions of their own.
    QImage image = GeneratedPhotos::photo(4242, 800, 800);
    QPainter p(&image);
    QFont font(kSans);
    font.setPixelSize(64);
    font.setBold(true);
    for (const auto& [y, words] : {std::pair{110, wordsOf(r, 2, 3)}, std::pair{740, wordsOf(r, 2, 4)}}) {
        QPainterPath path;
        path.addText(40, y, font, words.toUpper());
        p.setRenderHint(QPainter::Antialiasing);
        p.strokePath(path, QPen(Qt::black, 8));
        p.fillPath(path, Qt::white);
    }
    return image;
}

QImage glyph(Random&, int i)
{
    // One small icon on a wide padded canvas, in a colour of its own: each
    // picture of the kind another, as a colour drawn twice would paint the
    // same picture twice.
    static const QList<QColor> colours{QColor(220, 30, 30),  QColor(30, 60, 220),  QColor(20, 160, 40),
                                       QColor(240, 150, 0),  QColor(150, 40, 200), QColor(0, 160, 170)};
    return LookAlikePictures::glyph(colours[i % colours.size()]);
}

QImage bookPage(Random& r)
{
    QImage image = canvas(1000, 1400, QColor(250, 246, 236));
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    write(p, kSerif, 22, QColor(60, 60, 60), 460, 80, QString::number(between(r, 10, 400)));
    for (int line = 0; line < 38; ++line)
        write(p, kSerif, 26, QColor(30, 30, 30), 90, 150 + line * 32, lineOf(r, 62));
    return image;
}

QImage sheetMusic(Random& r)
{
    QImage image = canvas(1000, 1300, Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int staff = 0; staff < 9; ++staff) {
        const int top = 120 + staff * 125;
        p.setPen(QPen(Qt::black, 2));
        for (int line = 0; line < 5; ++line)
            p.drawLine(70, top + line * 14, 930, top + line * 14);
        p.setBrush(Qt::black);
        for (int x = 130; x < 900; x += between(r, 38, 60)) {
            const int y = top + between(r, -2, 10) * 7;
            p.drawEllipse(QPointF(x, y), 9, 7);
            p.drawLine(x + 8, y, x + 8, y - 42);
        }
    }
    return image;
}

QImage xray(Random& r)
{
    QImage image = canvas(900, 1100, QColor(8, 8, 8));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient body(450, 550, 520);
    body.setColorAt(0, QColor(70, 70, 70));
    body.setColorAt(1, QColor(10, 10, 10));
    p.fillRect(image.rect(), body);
    p.setPen(Qt::NoPen);
    for (int bone = 0; bone < 7; ++bone) {
        p.setBrush(QColor(between(r, 150, 220), between(r, 150, 220), between(r, 150, 220)));
        p.save();
        p.translate(between(r, 250, 650), between(r, 150, 950));
        p.rotate(between(r, -60, 60));
        p.drawRoundedRect(QRectF(-between(r, 15, 30), -between(r, 80, 180), between(r, 30, 60),
                                 between(r, 160, 360)),
                          20, 20);
        p.restore();
    }
    return image;
}

QImage wallpaper(Random& r)
{
    QImage image = canvas(1280, 800, Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 1280, 800);
    sky.setColorAt(0, QColor(20, 40, 110));
    sky.setColorAt(1, QColor(150, 50, 120));
    p.fillRect(image.rect(), sky);
    // The logo of one brand or another.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 230));
    const int sides = between(r, 3, 8);
    QPainterPath logo;
    for (int k = 0; k < sides; ++k) {
        const double angle = 2 * M_PI * k / sides + between(r, 0, 90) * M_PI / 180;
        const QPointF point(640 + 90 * std::cos(angle), 360 + 90 * std::sin(angle));
        if (k == 0)
            logo.moveTo(point);
        else
            logo.lineTo(point);
    }
    logo.closeSubpath();
    p.drawPath(logo);
    write(p, kSans, 44, Qt::white, 520, 540, wordsOf(r, 1, 1), true);
    return image;
}

QImage gameScreen(Random& r)
{
    constexpr int tile = 32;
    QImage image = canvas(1024, 768, QColor(40, 120, 40));
    QPainter p(&image);
    static const QList<QColor> tiles{QColor(40, 120, 40), QColor(90, 160, 60), QColor(30, 70, 160),
                                     QColor(140, 110, 70), QColor(120, 120, 120)};
    for (int y = 0; y < 22; ++y)
        for (int x = 0; x < 32; ++x)
            p.fillRect(x * tile, y * tile, tile, tile, tiles[between(r, 0, int(tiles.size()) - 1)]);
    // The same bar of the game along the bottom.
    p.fillRect(0, 704, 1024, 64, QColor(20, 20, 20));
    write(p, kMono, 28, Qt::white, 30, 745, QStringLiteral("HP %1  GOLD %2").arg(between(r, 1, 99)).arg(between(r, 0, 999)));
    return image;
}

QImage filteredPhoto(Random& r)
{
    return GeneratedPhotos::photo(between(r, 0, 1 << 30), 800, 600);
}

const QList<PaintedKind>& namedKinds()
{
    static const QList<PaintedKind> kinds{
        {"stars", &starField},   {"qr", &qrCode},         {"barcode", &barcode},  {"meme", &meme},
        {"glyph", nullptr, &glyph},     {"book", &bookPage},     {"music", &sheetMusic}, {"xray", &xray},
        {"wallpaper", &wallpaper}, {"game", &gameScreen}, {"photo", &filteredPhoto},
    };
    return kinds;
}
} // namespace

namespace LookAlikes {

PaintedSet namedSet()
{
    // The filters first, so that each is met by several kinds.
    return {
        namedKinds(),
        {QStringLiteral("stars"), QStringLiteral("meme"), QStringLiteral("xray"), QStringLiteral("photo")},
        Edits::FiltersThenNearCopies,
        3,
        {2246822519u, 3266489917u, 668265263u, 11u}};
}

} // namespace LookAlikes
