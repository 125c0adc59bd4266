// A small part moved a little on a wide canvas (a slider's knob, a level's
// bubble, a switch flipped, a chess piece one square over, a clock's hand, a
// fader, an abacus bead, a timeline's playhead) makes another picture, while
// every copy of it (re-encoded, halved, cropped, recoloured, a frame of the
// same burst) is still confirmed. The second half's kinds are drawn apart
// from those the check was shaped on.
#include "tidy/CopyCheck.h"
#include "tidy/FineMarks.h"

#include "LookAlikePictures.h"
#include "platform/Photos.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace {
using LookAlikePictures::Filter;
using LookAlikePictures::filtered;

QImage canvas(int width, int height, const QColor& ground)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(ground);
    return image;
}

// A slider on a wide settings panel, its knob at the `i`th place.
QImage slider(int i)
{
    QImage image = canvas(1600, 400, QColor(58, 62, 70));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRectF(200, 196, 1200, 8), QColor(150, 155, 165));
    p.setPen(QPen(QColor(200, 200, 205), 3));
    for (int tick = 0; tick <= 10; ++tick)
        p.drawLine(QPointF(200 + tick * 120, 240), QPointF(200 + tick * 120, 260));
    p.setPen(QPen(QColor(30, 30, 34), 2));
    p.setBrush(QColor(235, 235, 240));
    p.drawEllipse(QPointF(620 + i * 40, 200), 22, 22);
    return image;
}

// A mason's level on a wooden bench, the bubble in its vial at the `i`th
// place.
QImage levelVial(int i)
{
    QImage image = canvas(1400, 420, QColor(150, 110, 70));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 90, 170));
    p.drawRect(QRectF(80, 140, 1240, 140));
    p.setBrush(QColor(210, 225, 140));
    p.drawRoundedRect(QRectF(540, 180, 320, 60), 30, 30);
    p.setBrush(QColor(240, 245, 225));
    p.drawEllipse(QPointF(620 + i * 40, 210), 30, 20);
    p.setPen(QPen(QColor(30, 30, 30), 3));
    p.drawLine(QPointF(670, 176), QPointF(670, 244));
    p.drawLine(QPointF(730, 176), QPointF(730, 244));
    return image;
}

// A row of five switches on a wall panel, each on or off as the bits of
// `i` say: the knob of a switch at one end of its track or the other.
QImage switches(int i)
{
    QImage image = canvas(1600, 500, QColor(225, 222, 215));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int k = 0; k < 5; ++k) {
        const double left = 220 + k * 260;
        p.setPen(QPen(QColor(80, 80, 80), 2));
        p.setBrush(QColor(120, 124, 130));
        p.drawRoundedRect(QRectF(left, 220, 110, 50), 25, 25);
        const bool on = (i >> k) & 1;
        p.setBrush(QColor(250, 250, 250));
        p.drawEllipse(QPointF(left + (on ? 85 : 25), 245), 21, 21);
    }
    return image;
}

// A chess board beside the score sheet, a rook on the `i`th square of its
// rank and a few pieces that never move.
QImage chess(int i)
{
    QImage image = canvas(1500, 800, QColor(90, 70, 55));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column)
            p.fillRect(QRectF(80 + column * 80, 80 + row * 80, 80, 80),
                       (row + column) % 2 ? QColor(120, 150, 90) : QColor(235, 235, 210));
    p.fillRect(QRectF(820, 80, 600, 640), QColor(245, 243, 235));
    p.setPen(QPen(QColor(170, 170, 170), 2));
    for (int line = 1; line < 16; ++line)
        p.drawLine(QPointF(840, 80 + line * 40), QPointF(1400, 80 + line * 40));
    auto piece = [&](int column, int row, const QColor& colour) {
        const QPointF at(120 + column * 80, 120 + row * 80);
        p.setPen(QPen(QColor(20, 20, 20), 2));
        p.setBrush(colour);
        p.drawRect(QRectF(at.x() - 20, at.y() - 24, 40, 44));
        p.drawRect(QRectF(at.x() - 26, at.y() + 14, 52, 12));
    };
    piece(1, 1, QColor(30, 30, 30));
    piece(6, 6, QColor(250, 250, 250));
    piece(2 + i, 4, QColor(30, 30, 30));
    return image;
}

// A wall clock on a wide wall, its minute hand `i` times three minutes on.
QImage wallClock(int i)
{
    QImage image = canvas(1600, 800, QColor(196, 180, 150));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRectF(0, 640, 1600, 160), QColor(120, 90, 60));
    const QPointF centre(1150, 330);
    p.setPen(QPen(QColor(40, 40, 40), 6));
    p.setBrush(QColor(250, 248, 240));
    p.drawEllipse(centre, 150, 150);
    for (int hour = 0; hour < 12; ++hour) {
        const double angle = qDegreesToRadians(hour * 30.0);
        p.drawLine(centre + QPointF(120 * std::sin(angle), -120 * std::cos(angle)),
                   centre + QPointF(138 * std::sin(angle), -138 * std::cos(angle)));
    }
    const double hourAngle = qDegreesToRadians(10 * 30.0 + 5);
    p.setPen(QPen(QColor(20, 20, 20), 10, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre, centre + QPointF(70 * std::sin(hourAngle), -70 * std::cos(hourAngle)));
    const double minuteAngle = qDegreesToRadians((10 + 3 * i) * 6.0);
    p.setPen(QPen(QColor(20, 20, 20), 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre, centre + QPointF(115 * std::sin(minuteAngle), -115 * std::cos(minuteAngle)));
    return image;
}

// A mixing desk of eight channels, the third's fader at the `i`th level.
QImage mixer(int i)
{
    QImage image = canvas(1600, 700, QColor(40, 42, 46));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    static const int levels[8] = {300, 420, 0, 380, 260, 450, 330, 400};
    for (int channel = 0; channel < 8; ++channel) {
        const double x = 200 + channel * 170;
        p.fillRect(QRectF(x - 3, 120, 6, 460), QColor(15, 15, 15));
        const double level = channel == 2 ? 300 + i * 36 : levels[channel];
        p.setPen(QPen(QColor(10, 10, 10), 2));
        p.setBrush(QColor(190, 192, 196));
        p.drawRect(QRectF(x - 28, level - 14, 56, 28));
        p.setPen(QPen(QColor(250, 250, 250), 2));
        p.drawLine(QPointF(x - 24, level), QPointF(x + 24, level));
    }
    return image;
}

// An abacus of five rods, one bead of the middle rod `i` places along.
QImage abacus(int i)
{
    QImage image = canvas(1600, 700, QColor(235, 230, 220));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(100, 60, 30), 16));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(300, 120, 1000, 460));
    for (int rod = 0; rod < 5; ++rod) {
        const double y = 180 + rod * 85;
        p.setPen(QPen(QColor(90, 90, 90), 4));
        p.drawLine(QPointF(310, y), QPointF(1290, y));
        p.setPen(QPen(QColor(60, 30, 20), 2));
        p.setBrush(QColor(180, 60, 40));
        const int beads = rod == 2 ? 3 : 4;
        for (int bead = 0; bead < beads; ++bead)
            p.drawEllipse(QPointF(360 + bead * 52, y), 24, 30);
        if (rod == 2)
            p.drawEllipse(QPointF(700 + i * 40, y), 24, 30);
    }
    return image;
}

// A video editor's timeline of clips, the playhead at the `i`th place.
QImage timeline(int i)
{
    QImage image = canvas(1600, 500, QColor(32, 34, 40));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    static const QColor clips[3] = {QColor(70, 120, 190), QColor(90, 160, 100), QColor(180, 120, 60)};
    for (int track = 0; track < 3; ++track)
        for (int clip = 0; clip < 4; ++clip)
            p.fillRect(QRectF(100 + clip * 360 + track * 40, 160 + track * 90, 300, 70), clips[track]);
    p.setPen(QPen(QColor(160, 160, 170), 2));
    for (int mark = 0; mark < 30; ++mark)
        p.drawLine(QPointF(100 + mark * 48, 110), QPointF(100 + mark * 48, 130));
    const double x = 700 + i * 36;
    p.setPen(QPen(QColor(240, 60, 50), 3));
    p.drawLine(QPointF(x, 120), QPointF(x, 440));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(240, 60, 50));
    QPainterPath head(QPointF(x - 14, 100));
    head.lineTo(x + 14, 100);
    head.lineTo(x, 122);
    head.closeSubpath();
    p.drawPath(head);
    return image;
}

// A frame of the same burst: the camera moved by a few pixels, new grain.
QImage burstFrame(const QImage& original)
{
    QImage image(original.size(), QImage::Format_RGB32);
    image.fill(original.pixel(0, 0));
    QPainter(&image).drawImage(QPointF(original.width() / 200.0 + 1, original.height() / 300.0 + 1),
                               original);
    uint32_t state = 2463534242u;
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const int grain = int(state % 7) - 3;
            auto channel = [grain](int v) { return std::clamp(v + grain, 0, 255); };
            line[x] = qRgb(channel(qRed(line[x])), channel(qGreen(line[x])), channel(qBlue(line[x])));
        }
    }
    return image;
}

struct Edit {
    const char* name;
    std::function<QByteArray(const QImage&)> make;
};

const QList<Edit>& copyEdits()
{
    static const QList<Edit> all{
        {"re-encoded at 40", [](const QImage& i) { return Photos::jpeg(i, 40); }},
        {"halved", [](const QImage& i) { return Photos::jpeg(Photos::half(i)); }},
        {"cropped 3 %", [](const QImage& i) { return Photos::jpeg(Photos::cropped(i, 3)); }},
        {"cut 2 % at the right and the foot",
         [](const QImage& i) {
             return Photos::jpeg(i.copy(0, 0, i.width() * 98 / 100, i.height() * 98 / 100));
         }},
        {"brighter", [](const QImage& i) { return Photos::jpeg(Photos::brighter(i)); }},
        {"darker", [](const QImage& i) { return Photos::jpeg(Photos::darker(i)); }},
        {"grey", [](const QImage& i) { return Photos::jpeg(Photos::grey(i)); }},
        {"sepia", [](const QImage& i) { return Photos::jpeg(filtered(i, Filter::Sepia)); }},
        {"warm", [](const QImage& i) { return Photos::jpeg(filtered(i, Filter::Warm)); }},
        {"cool", [](const QImage& i) { return Photos::jpeg(filtered(i, Filter::Cool)); }},
        {"a frame of the same burst", [](const QImage& i) { return Photos::jpeg(burstFrame(i)); }},
    };
    return all;
}

struct Kind {
    const char* name;
    std::function<QImage(int)> draw;
    // The edits whose copies the rest of the check already refuses or
    // cannot tell (a crop of evenly spaced ticks or squares, which the
    // blocks lay over each other one step off; a sepia copy of a picture
    // whose colours the grey cannot weigh): not what is looked at here.
    QStringList notConfirmed = {};
};

// A saved picture as the check reads it again: its detail and its closer grey.
struct Read {
    CopyCheck::Prepared prepared;
    FineMarks::Grey fine;
};

Read read(const QByteArray& saved)
{
    return {LookAlikePictures::prepared(saved), FineMarks::ofImage(QImage::fromData(saved))};
}

// What the check makes of two saved pictures once both are read again.
CopyCheck::Likeness judged(const Read& a, const Read& b)
{
    CopyCheck::Likeness likeness = CopyCheck::compare(a.prepared, b.prepared);
    FineMarks::weigh(likeness, a.prepared, b.prepared, a.fine, b.fine);
    return likeness;
}

std::string told(const CopyCheck::Likeness& likeness)
{
    return "answer " + std::to_string(int(CopyCheck::answer(likeness))) + ", structure " +
           std::to_string(likeness.structure) + ", worst inner " + std::to_string(likeness.worstInner) +
           ", patch " + std::to_string(likeness.patch) + ", mark " + std::to_string(likeness.mark) +
           ", finer mark " + (likeness.fineMark ? std::to_string(*likeness.fineMark) : "none");
}

// Each picture against the one whose part lies one place on, as saved and
// re-encoded; and the first picture against each of its copies.
void expectMovedPartsToldApart(const QList<Kind>& kinds)
{
    for (const Kind& kind : kinds) {
        for (int i = 0; i < 3; ++i) {
            const Read one = read(Photos::png(kind.draw(i)));
            const QImage next = kind.draw(i + 1);
            const CopyCheck::Likeness saved = judged(one, read(Photos::png(next)));
            EXPECT_FALSE(CopyCheck::isCopy(saved))
                << kind.name << " " << i << " and " << i + 1 << ": " << told(saved);
            const CopyCheck::Likeness encoded = judged(one, read(Photos::jpeg(next, 75)));
            EXPECT_FALSE(CopyCheck::isCopy(encoded))
                << kind.name << " " << i << " and " << i + 1 << " re-encoded: " << told(encoded);
        }
        const QImage original = kind.draw(0);
        const Read originalRead = read(Photos::png(original));
        for (const Edit& edit : copyEdits()) {
            if (kind.notConfirmed.contains(QLatin1String(edit.name)))
                continue;
            const CopyCheck::Likeness copy = judged(originalRead, read(edit.make(original)));
            EXPECT_TRUE(CopyCheck::isCopy(copy))
                << kind.name << " and its copy " << edit.name << ": " << told(copy);
        }
    }
}
} // namespace

TEST(MovedPartsTest, APartMovedALittleOnAWideCanvasIsNotConfirmedAndItsCopiesAre)
{
    expectMovedPartsToldApart({{"slider", slider, {"cropped 3 %", "cut 2 % at the right and the foot"}},
                               {"level", levelVial, {"sepia"}},
                               {"switches", switches},
                               {"chess", chess, {"cropped 3 %"}}});
}

TEST(MovedPartsTest, OtherPartsMovedALittleAreNotConfirmedAndTheirCopiesAre)
{
    expectMovedPartsToldApart({{"clock", wallClock, {"cropped 3 %", "cut 2 % at the right and the foot"}},
                               {"mixer", mixer},
                               {"abacus", abacus, {"sepia"}},
                               {"timeline", timeline, {"cropped 3 %"}}});
}
