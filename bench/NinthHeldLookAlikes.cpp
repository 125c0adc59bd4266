// Kinds of pictures that look alike in outline, made once the copy check
// had met the eighth set and kept from those who went on shaping it, and
// run on it once: kettles and armchairs large on the canvas, kites
// and sailing boats small on a wide one, that differ only in the colour of
// the object, some of them in colours whose greys lie close; chargers,
// whiteboard magnets, skiers on snow and lapel pins, pale pictures that
// differ only in the colour of one small mark; faders, metronomes and radio
// dials that differ only in where one small part stands; crayons and balls
// of yarn that differ only in a near colour; raffle tickets, parcel labels,
// departure boards and chore charts that differ only in their own random
// content. Picture `i` of a kind draws the `i`th colour or place, or its own
// random content, so that no two of a kind come out the same.
#include "LookAlikeParts.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>

namespace {
using namespace LookAlikeParts;

// The last colour of each palette carries the near-copies; in the
// palettes of the objects it lies close in grey to one or two others, so
// that its grey copy is as near to them in grey as to itself.
const Palette kKettle{QColor(200, 40, 40),  QColor(230, 200, 40), QColor(40, 80, 210),
                      QColor(235, 130, 30), QColor(120, 50, 150), QColor(30, 125, 45)};
// By the common luma weights 0.299, 0.587 and 0.114, the last armchair colour (180, 80, 100) greys
// to about 112. That lies against about 108 for (110, 120, 40) and 109 for (90, 110, 150), while
// the others grey to about 74, 94 and 158.
const Palette kArmchair{QColor(200, 160, 40), QColor(30, 120, 130), QColor(170, 30, 50),
                        QColor(110, 120, 40), QColor(90, 110, 150), QColor(180, 80, 100)};
// By the same weights, the last kite colour greys to about 105, between the brown at about 102 and
// the teal at about 111.
const Palette kKite{QColor(20, 150, 150), QColor(230, 90, 150), QColor(150, 90, 40),
                    QColor(30, 40, 120),  QColor(150, 210, 40), QColor(210, 50, 110)};
// By those weights, the last sail colour greys to about 103, near the green at about 108, while
// the red and the blue both grey to about 84.
const Palette kSail{QColor(240, 120, 20), QColor(210, 30, 30), QColor(30, 90, 200),
                    QColor(240, 220, 40), QColor(40, 150, 70), QColor(150, 60, 200)};
// Marks whose neighbours a filter's cast leans towards: warm yellow
// towards amber, cool green towards teal, sepia bronze towards gold.
const Palette kLight{QColor(40, 200, 80),  QColor(250, 160, 20), QColor(230, 40, 40),
                     QColor(40, 120, 250), QColor(20, 190, 200), QColor(240, 210, 30)};
// The last magnet, a green, shares its green channel of 170 with the teal third colour and differs
// from it mostly in blue.
const Palette kMagnet{QColor(220, 40, 40),  QColor(40, 80, 220),  QColor(20, 170, 170),
                      QColor(245, 130, 30), QColor(130, 60, 180), QColor(40, 170, 60)};
// The last jacket, a purple, lies in hue between this palette's blue and its pink.
const Palette kJacket{QColor(220, 30, 40),   QColor(240, 200, 20), QColor(30, 90, 210),
                      QColor(240, 100, 170), QColor(245, 120, 20), QColor(120, 50, 170)};
// The bronze is the last colour and the gold is the first, (220, 180, 40).
const Palette kPin{QColor(220, 180, 40), QColor(200, 30, 40),   QColor(30, 50, 120),
                   QColor(30, 130, 70),  QColor(190, 190, 195), QColor(180, 120, 60)};

// Forwards to the shared nearHue with a fixed order list, so the crayon and yarn pictures pass
// only a starting hue, the picture's index, a saturation and a value.
QColor nearHue(int first, int i, int saturation, int value)
{
    // The one with the copies lies between two.
    return LookAlikeParts::nearHue(first, i, saturation, value, {0, 1, 3, 4, 5, 2});
}

// Brightness is times 1.25 at `from` and divided by 1.35 at `to`, in the painter's coordinates, so
// callers pass points spanning the shape they fill. Past those points the end colours are held, by
// Qt's default pad spread.
QLinearGradient shaded(const QColor& colour, QPointF from, QPointF to)
{
    QLinearGradient gradient(from, to);
    gradient.setColorAt(0, colour.lighter(125));
    gradient.setColorAt(1, colour.darker(135));
    return gradient;
}

// The body alone spans 520 by 540 of the 1000 by 1000 canvas, so its colour dominates. The handle
// and spout go first, then the body, then the black lid and base over it.
QImage kettle(Random&, int i)
{
    QImage image = canvas(1000, 1000, QColor(232, 226, 214));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(0, 820, 1000, 180), QColor(150, 120, 90));
    p.setPen(QPen(QColor(30, 30, 30), 28, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt measures arc angles in sixteenths of a degree, so this is the top of the ellipse from 20°
    // to 160°, counter-clockwise.
    p.drawArc(QRectF(330, 150, 340, 300), 20 * 16, 140 * 16);
    const QColor body = nth(kKettle, i);
    // The spout starts at x 250 and 300, inside the body's left edge at 240. It is drawn before
    // the body, which hides its root.
    QPainterPath spout(QPointF(250, 560));
    spout.lineTo(120, 400);
    spout.lineTo(150, 380);
    spout.lineTo(300, 500);
    spout.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(body.darker(115));
    p.drawPath(spout);
    p.setBrush(shaded(body, QPointF(260, 300), QPointF(740, 820)));
    p.drawRoundedRect(QRectF(240, 280, 520, 540), 200, 200);
    p.setBrush(QColor(30, 30, 30));
    // The lid, 140 by 52, is centred on the body's top edge at y 280. The base strip, y 800 to
    // 824, overlaps the floor line at 820.
    p.drawEllipse(QPointF(500, 280), 70, 26);
    p.drawRect(QRectF(260, 800, 480, 24));
    return image;
}

QImage armchair(Random&, int i)
{
    QImage image = canvas(1400, 1000, QColor(225, 222, 215));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(0, 780, 1400, 220), QColor(170, 140, 110));
    const QColor cloth = nth(kArmchair, i);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(80, 50, 30));
    // The legs run from y 800 to 890 and are drawn before the cloth, so the arms, which reach down
    // to y 820, cover their top 20 pixels.
    p.drawRect(QRectF(380, 800, 30, 90));
    p.drawRect(QRectF(990, 800, 30, 90));
    p.setBrush(shaded(cloth, QPointF(400, 150), QPointF(1000, 650)));
    p.drawRoundedRect(QRectF(400, 150, 600, 520), 80, 80);
    p.setBrush(cloth.darker(120));
    // The arms are darker(120) than the cloth, which sets them apart from the back behind them.
    p.drawRoundedRect(QRectF(300, 420, 180, 400), 60, 60);
    p.drawRoundedRect(QRectF(920, 420, 180, 400), 60, 60);
    p.setBrush(cloth);
    // The seat, x 460 to 940, overlaps each arm (300 to 480 and 920 to 1100) by 20 pixels. It is
    // drawn last so it sits in front of both.
    p.drawRoundedRect(QRectF(460, 600, 480, 180), 40, 40);
    return image;
}

// The kite stays tiny on a wide sky: the diamond spans only 52 by 110 of 1800 by 600, so few
// pixels carry its colour.
QImage kite(Random&, int i)
{
    QImage image = canvas(1800, 600, Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(QPointF(0, 0), QPointF(0, 600));
    sky.setColorAt(0, QColor(170, 205, 235));
    sky.setColorAt(1, QColor(215, 230, 245));
    p.fillRect(image.rect(), sky);
    p.setPen(QPen(QColor(70, 70, 80), 2));
    p.setBrush(Qt::NoBrush);
    // The string leaves from the kite's lower tip at (1300, 230) and is drawn first, so the
    // diamond covers its end.
    QPainterPath line(QPointF(1300, 230));
    line.cubicTo(QPointF(1100, 420), QPointF(700, 520), QPointF(300, 600));
    p.drawPath(line);
    QPainterPath diamond(QPointF(1300, 120));
    diamond.lineTo(1326, 160);
    diamond.lineTo(1300, 230);
    diamond.lineTo(1274, 160);
    diamond.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(nth(kKite, i));
    p.drawPath(diamond);
    // The spars are drawn over the fill, so the cross at y 160 stays visible whatever the colour.
    p.setPen(QPen(QColor(60, 50, 40), 2));
    p.drawLine(1300, 120, 1300, 230);
    p.drawLine(1274, 160, 1326, 160);
    return image;
}

QImage sailboat(Random&, int i)
{
    QImage image = canvas(1800, 700, QColor(200, 220, 235));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sea(QPointF(0, 380), QPointF(0, 700));
    sea.setColorAt(0, QColor(60, 110, 150));
    sea.setColorAt(1, QColor(30, 70, 110));
    p.fillRect(QRect(0, 380, 1800, 320), sea);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(235, 235, 230));
    // The hull, 70 by 14, straddles the horizon: its top at 372 lies above the sea's edge at 380
    // and its bottom at 386 below it.
    QPainterPath hull(QPointF(470, 372));
    hull.lineTo(540, 372);
    hull.lineTo(530, 386);
    hull.lineTo(480, 386);
    hull.closeSubpath();
    p.drawPath(hull);
    p.setPen(QPen(QColor(60, 50, 40), 2));
    p.drawLine(505, 300, 505, 372);
    p.setPen(Qt::NoPen);
    // The sail starts 3 pixels right of the mast at x 505 and is a right triangle 38 wide and 64
    // tall. It alone takes the picture's colour.
    QPainterPath sail(QPointF(508, 302));
    sail.lineTo(508, 366);
    sail.lineTo(546, 366);
    sail.closeSubpath();
    p.setBrush(nth(kSail, i));
    p.drawPath(sail);
    return image;
}

// Everything is near-white except the light, a dot of radius 9 at (800, 640), 60 pixels above the
// cube's lower edge.
QImage charger(Random&, int i)
{
    QImage image = canvas(1600, 1000, QColor(242, 242, 240));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(215, 215, 212), 22, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // The cable begins at the cube's right edge and is drawn first, so the cube's border covers
    // its start.
    QPainterPath cable(QPointF(1000, 500));
    cable.cubicTo(QPointF(1200, 520), QPointF(1300, 800), QPointF(1600, 760));
    p.drawPath(cable);
    p.setPen(QPen(QColor(226, 226, 224), 3));
    p.setBrush(QColor(252, 252, 251));
    p.drawRoundedRect(QRectF(600, 300, 400, 400), 40, 40);
    p.setPen(Qt::NoPen);
    p.setBrush(nth(kLight, i));
    p.drawEllipse(QPointF(800, 640), 9, 9);
    return image;
}

QImage magnet(Random&, int i)
{
    QImage image = canvas(1800, 1100, QColor(190, 192, 196));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The white board leaves a 40-pixel grey frame, and two faint strokes lie across it.
    p.fillRect(QRect(40, 40, 1720, 1020), QColor(250, 251, 252));
    p.setPen(QPen(QColor(236, 238, 242), 10, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(200, 700, 700, 640);
    p.drawLine(260, 800, 900, 760);
    p.setPen(Qt::NoPen);
    const QColor colour = nth(kMagnet, i);
    // The highlight's centre sits 6 pixels up and left of the dome's centre, and its radius of 18
    // just exceeds the dome's 16. The dome therefore shades from lighter(140) at top left to the
    // plain colour at its rim.
    QRadialGradient dome(QPointF(1294, 254), 18);
    dome.setColorAt(0, colour.lighter(140));
    dome.setColorAt(1, colour);
    p.setBrush(dome);
    p.drawEllipse(QPointF(1300, 260), 16, 16);
    return image;
}

QImage skier(Random&, int i)
{
    QImage image = canvas(1800, 1000, Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient snow(QPointF(0, 0), QPointF(0, 1000));
    snow.setColorAt(0, QColor(235, 240, 248));
    snow.setColorAt(1, QColor(250, 251, 253));
    p.fillRect(image.rect(), snow);
    p.setPen(QPen(QColor(224, 229, 238), 3));
    p.setBrush(Qt::NoBrush);
    QPainterPath tracks(QPointF(1300, 0));
    tracks.cubicTo(QPointF(900, 200), QPointF(1400, 350), QPointF(1100, 470));
    p.drawPath(tracks);
    // The second track is the first shifted 10 pixels right, giving two parallel lines that end
    // near (1100, 470), where the skier stands.
    p.drawPath(tracks.translated(10, 0));
    p.setPen(QPen(QColor(50, 50, 56), 3));
    // The skis and two poles are drawn before the body, so the jacket covers the points where they
    // meet it.
    p.drawLine(QPointF(1085, 474), QPointF(1120, 482));
    p.drawLine(QPointF(1100, 462), QPointF(1096, 476));
    p.drawLine(QPointF(1108, 462), QPointF(1110, 478));
    p.setPen(Qt::NoPen);
    p.setBrush(nth(kJacket, i));
    // The jacket, 18 by 24, is the only part that takes the picture's colour; the head above it is
    // dark grey.
    p.drawRoundedRect(QRectF(1094, 440, 18, 24), 5, 5);
    p.setBrush(QColor(50, 50, 56));
    p.drawEllipse(QPointF(1104, 433), 6, 6);
    return image;
}

QImage lapelPin(Random&, int i)
{
    QImage image = canvas(1400, 1000, QColor(236, 232, 224));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(229, 225, 217), 1));
    // One faint line every 6 pixels, 167 in all from y 0 to 996, gives the cloth a weave.
    for (int y = 0; y < 1000; y += 6)
        p.drawLine(0, y, 1400, y);
    p.setPen(QPen(QColor(214, 209, 198), 4));
    p.drawLine(500, 0, 1000, 1000);
    p.setPen(QPen(QColor(222, 217, 208), 3, Qt::DashLine));
    // The dashed line runs parallel to the lapel edge, 60 pixels to its right.
    p.drawLine(560, 0, 1060, 1000);
    p.setPen(QPen(QColor(170, 170, 172), 3));
    // The pin, of radius 14, takes its fill from the palette and a grey rim 3 wide from the pen.
    p.setBrush(nth(kPin, i));
    p.drawEllipse(QPointF(820, 420), 14, 14);
    return image;
}

QImage fader(Random&, int i)
{
    QImage image = canvas(1800, 500, QColor(50, 52, 56));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 152, 156));
    for (int knob = 0; knob < 8; ++knob)
        p.drawEllipse(QPointF(300 + knob * 170, 100), 26, 26);
    p.fillRect(QRect(200, 240, 1400, 20), QColor(10, 10, 12));
    // Twenty-one ticks lie at 70-pixel steps from x 200 to 1600. Every fifth one (0, 5, 10, 15,
    // 20) is 26 tall and the rest are 14.
    for (int tick = 0; tick <= 20; ++tick)
        p.fillRect(QRect(200 + tick * 70, 200, 2, tick % 5 == 0 ? 26 : 14), QColor(140, 140, 144));
    // Only the cap moves, by picture; steps wider than the cap itself.
    const double x = 700 + 60 * i;
    // For i of 0 the cap spans x 682 to 718, and for i of 1 it spans 742 to 778, so the caps of
    // neighbouring pictures never overlap.
    p.setBrush(QColor(200, 200, 204));
    p.drawRoundedRect(QRectF(x - 18, 205, 36, 90), 4, 4);
    // The white line across the cap, at y 248 to 252, lines up with the middle of the slot at 240
    // to 260.
    p.fillRect(QRectF(x - 18, 248, 36, 4), Qt::white);
    return image;
}

QImage metronome(Random&, int i)
{
    QImage image = canvas(1800, 800, QColor(220, 214, 200));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(0, 700, 1800, 100), QColor(120, 90, 60));
    p.setPen(Qt::NoPen);
    QPainterPath body(QPointF(740, 700));
    body.lineTo(1060, 700);
    body.lineTo(960, 200);
    body.lineTo(840, 200);
    body.closeSubpath();
    p.setBrush(QColor(110, 70, 40));
    p.drawPath(body);
    QPainterPath face(QPointF(800, 620));
    face.lineTo(1000, 620);
    face.lineTo(940, 260);
    face.lineTo(860, 260);
    face.closeSubpath();
    p.setBrush(QColor(230, 220, 190));
    p.drawPath(face);
    // The origin moves to the pivot at (900, 640) on the face, so the rotation below swings the
    // arm about it.
    p.translate(900, 640);
    // The angle is in degrees, positive clockwise on screen. For i of 0 the arm leans 24° left,
    // for 5 it leans 24° right, and for 2 and 3 it lies 4.8° either side of upright.
    p.rotate(-24 + 9.6 * i);
    // In the turned frame the arm runs straight up from the pivot, 380 long and 6 wide. The
    // weight, drawn after it, turns with it and sits 240 to 270 above the pivot.
    p.fillRect(QRectF(-3, -380, 6, 380), QColor(60, 60, 60));
    p.setBrush(QColor(180, 180, 186));
    p.drawRect(QRectF(-16, -270, 32, 30));
    return image;
}

QImage radioDial(Random&, int i)
{
    QImage image = canvas(1800, 600, QColor(140, 95, 55));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(300, 150, 1200, 160), QColor(240, 230, 200));
    // Forty-one ticks lie 30 pixels apart from x 300 to 1500, and every fifth one is 50 tall.
    for (int tick = 0; tick <= 40; ++tick)
        p.fillRect(QRect(300 + tick * 30, 160, 2, tick % 5 == 0 ? 50 : 26), QColor(40, 30, 20));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 40, 25));
    p.drawEllipse(QPointF(420, 450), 70, 70);
    p.drawEllipse(QPointF(1380, 450), 70, 70);
    p.setBrush(QColor(110, 80, 50));
    // Six grille bars, each 8 tall, lie at 20-pixel steps from y 400, between the two speakers.
    for (int slot = 0; slot < 6; ++slot)
        p.drawRect(QRectF(600, 400 + slot * 20, 600, 8));
    // The needle's centre is at 600 + 40 i, which is tick 10 for i of 0. Because the steps of 40
    // are wider than the tick spacing of 30, the needle lands on a tick only when i is a multiple
    // of 3; for i of 3 it sits on tick 14 at 720.
    p.fillRect(QRectF(598 + 40 * i, 155, 4, 150), QColor(200, 30, 30));
    return image;
}

QImage crayon(Random&, int i)
{
    QImage image = canvas(1400, 700, QColor(250, 250, 248));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The scribble, the tip and the body all take this one colour, with a starting hue of 0.
    const QColor wax = nearHue(0, i, 200, 215);
    p.setPen(QPen(wax, 40, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath scribble(QPointF(200, 560));
    // Each of the six arches is shifted 160 along: turn 0 ends at (330, 600) with its control at
    // (260, 440), and turn 5 ends at (1130, 600).
    for (int turn = 0; turn < 6; ++turn)
        scribble.quadTo(QPointF(260 + turn * 160, 440), QPointF(330 + turn * 160, 600));
    p.drawPath(scribble);
    p.setPen(Qt::NoPen);
    p.setBrush(wax);
    QPainterPath tip(QPointF(1100, 140));
    tip.lineTo(1240, 200);
    tip.lineTo(1100, 260);
    tip.closeSubpath();
    p.drawPath(tip);
    // The body, darker(110), meets the tip at x 1100, and two black bands cross it at x 250 and
    // 980.
    p.fillRect(QRectF(150, 140, 950, 120), wax.darker(110));
    p.fillRect(QRectF(250, 140, 14, 120), QColor(30, 30, 30));
    p.fillRect(QRectF(980, 140, 14, 120), QColor(30, 30, 30));
    return image;
}

QImage yarn(Random&, int i)
{
    QImage image = canvas(1000, 1000, QColor(190, 160, 120));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The starting hue here is 195, against 0 for the crayon.
    const QColor wool = nearHue(195, i, 170, 190);
    p.setPen(Qt::NoPen);
    p.setBrush(wool);
    p.drawEllipse(QPointF(480, 470), 300, 300);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(wool.darker(130), 8));
    // Strand 0 spans x 200 to 760 and starts at 20°. Strand 6 spans 320 to 640, sits 60 higher and
    // starts at 170°, so the arcs narrow and turn as they go; every one sweeps 140°.
    for (int strand = 0; strand < 7; ++strand)
        p.drawArc(QRectF(200 + strand * 20, 200 - strand * 10, 560 - strand * 40, 540),
                  (20 + strand * 25) * 16, 140 * 16);
    p.setPen(QPen(wool.lighter(120), 10, Qt::SolidLine, Qt::RoundCap));
    // The loose end, drawn lighter(120), runs from the ball's lower right to (980, 940), near the
    // canvas corner.
    QPainterPath loose(QPointF(700, 720));
    loose.cubicTo(QPointF(800, 900), QPointF(900, 760), QPointF(980, 940));
    p.drawPath(loose);
    return image;
}

QImage raffleTicket(Random& r)
{
    QImage image = canvas(1600, 700, QColor(60, 62, 70));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(100, 120, 1400, 460), QColor(250, 200, 140));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 62, 70));
    // Dots in the background colour every 24 pixels from y 130 to 562, 19 in all, cut through the
    // ticket at x 1180.
    for (int y = 130; y < 580; y += 24)
        p.drawEllipse(QPointF(1180, y), 5, 5);
    static const std::array<QColor, 4> band{QColor(200, 60, 50), QColor(40, 90, 160), QColor(240, 170, 40),
                                            QColor(60, 140, 90)};
    // Bands start at x 160 and continue while x is below 1100. std::min clips each one to end at
    // 1120, so a 100-wide band begun at 1090 is cut to 30. A gap of 0 to 30 follows each band.
    double x = 160;
    while (x < 1100) {
        const double width = between(r, 20, 120);
        p.fillRect(QRectF(x, 160, std::min(width, 1120 - x), 160), band[size_t(between(r, 0, 3))]);
        x += width + between(r, 0, 30);
    }
    p.setBrush(QColor(70, 40, 30));
    // Each of the sixteen holes, in two rows of eight at y 400 and 500, is punched on a coin. The
    // first six also take a second coin for a 3 by 2 grid from x 1260 to 1420. Because && skips
    // that draw for the rest, the loop always makes 22 draws.
    for (int hole = 0; hole < 16; ++hole) {
        if (between(r, 0, 1) == 1)
            p.drawEllipse(QPointF(200 + (hole % 8) * 110, 400 + (hole / 8) * 100), 22, 22);
        if (hole < 6 && between(r, 0, 1) == 1)
            p.drawEllipse(QPointF(1260 + (hole % 3) * 80, 260 + (hole / 3) * 140), 22, 22);
    }
    return image;
}

QImage parcelLabel(Random& r)
{
    QImage image = canvas(1000, 1400, QColor(190, 150, 100));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(80, 80, 840, 1240), Qt::white);
    p.setPen(QPen(Qt::black, 4));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(100, 100, 800, 1200));
    p.drawLine(100, 360, 900, 360);
    p.drawLine(100, 760, 900, 760);
    p.drawLine(500, 100, 500, 360);
    // Three short bars sit in the top left box at y 150, 210 and 270, and three wide ones at 420,
    // 510 and 600. Each keeps 35 to 100 percent of its box's width; a draw of 60 leaves 204 of
    // 340.
    for (int line = 0; line < 6; ++line) {
        const QRectF box =
            line < 3 ? QRectF(130, 150 + line * 60, 340, 26) : QRectF(140, 420 + (line - 3) * 90, 720, 44);
        p.fillRect(QRectF(box.x(), box.y(), box.width() * between(r, 35, 100) / 100.0, box.height()),
                   QColor(90, 90, 96));
    }
    // A 24 by 24 grid of 11 by 9 cells spans x 580 to 844 and y 130 to 346, inside the top right
    // box. Each cell is filled on a coin, making 576 draws.
    for (int cell = 0; cell < 24 * 24; ++cell)
        if (between(r, 0, 1) == 1)
            p.fillRect(QRectF(580 + (cell % 24) * 11, 130 + (cell / 24) * 9, 11, 9), Qt::black);
    // Bars and gaps are each 4, 8, 12 or 16 wide. They run from x 160 while x is below 840,
    // spanning y 820 to 1200 in the lower box.
    double x = 160;
    while (x < 840) {
        const double width = between(r, 1, 4) * 4;
        p.fillRect(QRectF(x, 820, width, 380), Qt::black);
        x += width + between(r, 1, 4) * 4;
    }
    return image;
}

QImage departures(Random& r)
{
    QImage image = canvas(1800, 1000, QColor(20, 22, 28));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(0, 0, 1800, 100), QColor(40, 44, 60));
    static const std::array<QColor, 3> status{QColor(60, 200, 90), QColor(240, 170, 30), QColor(220, 50, 40)};
    const QColor amber(250, 180, 40);
    for (int row = 0; row < 10; ++row) {
        // Rows lie 85 apart from y 130; the tenth starts at 895, with its rule at 965.
        const int y = 130 + row * 85;
        p.fillRect(QRect(0, y + 70, 1800, 2), QColor(50, 52, 60));
        // Four blocks, each 34 wide, sit at 44-pixel steps with 20 more before the third, at x 80,
        // 124, 188 and 232. Each block is 50, 38 or 26 tall.
        for (int digit = 0; digit < 4; ++digit)
            p.fillRect(QRect(80 + digit * 44 + (digit >= 2 ? 20 : 0), y + 10, 34, 50 - between(r, 0, 2) * 12),
                       amber);
        // Each row also has a bar 300 to 900 wide from x 360, then one 40 or 80 wide at 1400, then
        // a dot in one of the three status colours at 1640.
        p.fillRect(QRect(360, y + 20, between(r, 300, 900), 34), amber);
        p.fillRect(QRect(1400, y + 20, 40 * between(r, 1, 2), 34), amber);
        p.setPen(Qt::NoPen);
        p.setBrush(status[size_t(between(r, 0, 2))]);
        p.drawEllipse(QPointF(1640, y + 37), 18, 18);
    }
    return image;
}

QImage choreChart(Random& r)
{
    QImage image = canvas(1400, 1000, Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    static const std::array<QColor, 6> row{QColor(250, 210, 210), QColor(210, 230, 250),
                                           QColor(215, 245, 215), QColor(250, 235, 200),
                                           QColor(230, 215, 245), QColor(210, 240, 240)};
    p.fillRect(QRect(60, 60, 1280, 100), QColor(200, 200, 206));
    for (int y = 0; y < 6; ++y)
        p.fillRect(QRect(60, 160 + y * 130, 240, 130), row[size_t(y)]);
    p.setPen(QPen(QColor(150, 150, 156), 3));
    // Seven rules bound six rows of 130 from y 160 to 940. Eight rules from x 300 to 1336, 148
    // apart, bound seven columns.
    for (int line = 0; line <= 6; ++line)
        p.drawLine(60, 160 + line * 130, 1340, 160 + line * 130);
    for (int line = 0; line <= 7; ++line)
        p.drawLine(300 + line * 148, 60, 300 + line * 148, 940);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(240, 190, 20));
    // There are 42 cells, seven to a row; cell 8 lies in row 1, column 1, centred at (522, 355). A
    // star is drawn only when the draw is 3 or above, and lower draws skip the cell.
    for (int cell = 0; cell < 42; ++cell) {
        if (between(r, 0, 4) < 3)
            continue;
        const QPointF centre(374 + (cell % 7) * 148, 225 + (cell / 7) * 130);
        QPainterPath star;
        for (int point = 0; point < 10; ++point) {
            // Ten points lie 36° apart starting straight up, alternating radius 46 and 19, so
            // point 0 is an outer tip at the top.
            const double angle = point * M_PI / 5 - M_PI / 2;
            const double radius = point % 2 == 0 ? 46 : 19;
            const QPointF at(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
            point == 0 ? star.moveTo(at) : star.lineTo(at);
        }
        star.closeSubpath();
        p.drawPath(star);
    }
    return image;
}

// In an order that gives each kind the edits it is meant to meet: the
// edits are taken in turn, four a kind, so that the colour kinds meet
// grey copies, the pale kinds the filters and the kinds with a moved part
// the cropped and shifted copies.
const QList<PaintedKind>& ninthHeldKinds()
{
    // Built once on first call and returned by reference afterwards. Drawers that take only the
    // random source fill the second place. Those that also take the picture's index fill the
    // third, with nullptr in the second. There are seventeen kinds in all.
    static const QList<PaintedKind> kinds{
        {"kettle", nullptr, &kettle}, {"charger", nullptr, &charger},     {"raffle", &raffleTicket},
        {"kite", nullptr, &kite},     {"magnet", nullptr, &magnet},       {"armchair", nullptr, &armchair},
        {"fader", nullptr, &fader},   {"parcel", &parcelLabel},           {"sailboat", nullptr, &sailboat},
        {"skier", nullptr, &skier},   {"crayon", nullptr, &crayon},       {"metronome", nullptr, &metronome},
        {"departures", &departures},  {"radiodial", nullptr, &radioDial}, {"lapelpin", nullptr, &lapelPin},
        {"yarn", nullptr, &yarn},     {"chorechart", &choreChart},
    };
    return kinds;
}
} // namespace

namespace LookAlikes {

// The five names in the second list are all kinds of ninthHeldKinds. The edits, the 4 and the four
// seeds are handed over as they stand.
PaintedSet ninthHeldSet()
{
    return {ninthHeldKinds(),
            {QStringLiteral("kettle"), QStringLiteral("armchair"), QStringLiteral("sailboat"),
             QStringLiteral("skier"), QStringLiteral("yarn")},
            Edits::NearCopiesThenFilters,
            4,
            {668265263u, 374761393u, 3266489917u, 97u}};
}

} // namespace LookAlikes
