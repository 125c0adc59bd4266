#include "LookAlikePictures.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

namespace LookAlikePictures {

QImage glyph(const QColor& colour)
{
    QImage image(512, 512, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    QPainterPath star;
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
        const double size = between(2, 7) / 2.0;
        p.drawEllipse(QPointF(between(0, 799), between(0, 599)), size, size);
    }
    return image;
}

QImage code(int seed)
{
    std::mt19937 random(uint32_t(seed) * 104729u + 7u);
    constexpr int modules = 29, cell = 16, margin = 64;
    QImage image(modules * cell + 2 * margin, modules * cell + 2 * margin, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    auto module = [&](int x, int y) { p.fillRect(margin + x * cell, margin + y * cell, cell, cell, Qt::black); };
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
            const bool inMark = (x < 8 && y < 8) || (x >= modules - 8 && y < 8) || (x < 8 && y >= modules - 8);
            if (!inMark && random() % 2 == 1)
                module(x, y);
        }
    }
    return image;
}

QImage captioned(const QImage& picture, const QString& top, const QString& bottom)
{
    QImage image = picture.convertToFormat(QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(image.height() / 9);
    font.setBold(true);
    for (const auto& [y, words] : {std::pair{image.height() / 7, top}, std::pair{image.height() * 19 / 20, bottom}}) {
        QPainterPath path;
        path.addText(image.width() / 20, y, font, words);
        p.strokePath(path, QPen(Qt::black, 6));
        p.fillPath(path, Qt::white);
    }
    return image;
}

QImage filtered(const QImage& picture, Filter filter)
{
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
                return std::clamp(int(std::lround(m[size_t(row * 3)] * r + m[size_t(row * 3 + 1)] * g +
                                                  m[size_t(row * 3 + 2)] * b)),
                                  0, 255);
            };
            line[x] = qRgb(channel(0), channel(1), channel(2));
        }
    }
    return image;
}

} // namespace LookAlikePictures
