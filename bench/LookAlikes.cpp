/*
 * Generates sets of synthetic pictures on disk for look-alike scoring: drawn sets are built as
 * ImageMagick convert command lines and run as child processes, while painted sets are drawn in
 * memory with QPainter and saved directly. Every picture kind is a function of a seeded mt19937,
 * so the same seed, kind index and picture index give the same draws, and the order of those draws
 * is part of each picture. Each original gets its own scene number; the near-copies made from it
 * by the edit tables carry the same scene and record their edit's name. The word list, text and
 * colour helpers are shared by both families of kinds.
 */
#include "LookAlikes.h"

#include "GeneratedPhotos.h"
#include "platform/OrderedWork.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

namespace {
using Random = std::mt19937;

// Common words split on single spaces and built once on first use; wordsOf, lineOf and editor draw
// from it by index, so its size bounds those draws.
const QStringList& words()
{
    static const QStringList list =
        QStringLiteral(
            "the of and to in is you that it he was for on are as with his they at be this have from or one "
            "had "
            "by word but not what all were we when your can said there use each which she do how their if "
            "will "
            "up other about out many then them these so some her would make like him into time has look two "
            "more "
            "write go see number no way could people my than first water been call who oil its now find long "
            "down "
            "day did get come made may part over new sound take only little work know place year live me "
            "back give "
            "most very after thing our just name good sentence man think say great where help through much "
            "before "
            "line right too mean old any same tell boy follow came want show also around form three small "
            "set put "
            "end does another well large must big even such because turn here why ask went men read need "
            "land "
            "different home us move try kind hand picture again change off play spell air away animal house "
            "point "
            "page letter mother answer found study still learn should america world high every near add food "
            "between own below country plant last school father keep tree never start city earth eye light "
            "thought "
            "head under story saw left few while along might close something seem next hard open example "
            "begin "
            "life always those both paper together got group often run important until children side feet "
            "car mile "
            "night walk white sea began grow took river four carry state once book hear stop without second "
            "later "
            "miss idea enough eat face watch far indian really almost let above girl sometimes mountain cut "
            "young "
            "talk soon list song being leave family")
            .split(QLatin1Char(' '));
    return list;
}

// Both bounds are inclusive, so between(r, 0, 8) yields one of nine values; low must not exceed
// high.
int between(Random& random, int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(random);
}

// Draws the word count first, then each word, and capitalises the first character; it needs at
// least one word, which every caller here asks for.
QString wordsOf(Random& random, int low, int high)
{
    const int count = between(random, low, high);
    QStringList out;
    for (int i = 0; i < count; ++i)
        out.append(words()[between(random, 0, int(words().size()) - 1)]);
    QString text = out.join(QLatin1Char(' '));
    text[0] = text[0].toUpper();
    return text;
}

// A line of about `chars` characters.
QString lineOf(Random& random, int chars)
{
    // Adds whole words, each with a trailing space, until the length reaches chars, so a line can
    // overrun by up to one word; trimming then drops the last space. For chars 10, "the water "
    // stops at length 10 and comes back as "the water".
    QString text;
    while (text.size() < chars)
        text += words()[between(random, 0, int(words().size()) - 1)] + QLatin1Char(' ');
    return text.trimmed();
}

QString nameOf(Random& random)
{
    // Twelve first names and twelve last names; a full name costs two draws.
    static const QStringList first{QStringLiteral("Anna"),  QStringLiteral("Ben"),   QStringLiteral("Clara"),
                                   QStringLiteral("David"), QStringLiteral("Eva"),   QStringLiteral("Felix"),
                                   QStringLiteral("Grace"), QStringLiteral("Henry"), QStringLiteral("Iris"),
                                   QStringLiteral("Jonas"), QStringLiteral("Karla"), QStringLiteral("Liam")};
    static const QStringList last{
        QStringLiteral("Novak"),     QStringLiteral("Berg"),     QStringLiteral("Okafor"),
        QStringLiteral("Lindqvist"), QStringLiteral("Moreau"),   QStringLiteral("Tanaka"),
        QStringLiteral("Silva"),     QStringLiteral("Kowalski"), QStringLiteral("Brandt"),
        QStringLiteral("Haddad"),    QStringLiteral("Fischer"),  QStringLiteral("Reyes")};
    return first[between(random, 0, int(first.size()) - 1)] + QLatin1Char(' ') +
           last[between(random, 0, int(last.size()) - 1)];
}

QString hexOf(const QColor& colour)
{
    // Gives the "#rrggbb" form that convert accepts as a colour.
    return colour.name(QColor::HexRgb);
}

QColor hueOf(Random& random, int saturation = 170, int lightness = 120)
{
    // Only the hue is random; saturation and lightness are on Qt's 0–255 HSL scale.
    return QColor::fromHsl(between(random, 0, 359), saturation, lightness);
}

QString money(Random& random)
{
    // Whole units from 1 to 99 and cents zero-padded to two digits, so draws 7 and 5 give "7.05".
    return QStringLiteral("%1.%2")
        .arg(between(random, 1, 99))
        .arg(between(random, 0, 99), 2, 10, QLatin1Char('0'));
}

// MARK: Drawn by ImageMagick

struct Drawing {
    // The output file's suffix, which drawnSet appends to the path; convert chooses the written
    // format from it.
    QString extension;
    QStringList arguments; // between "convert" and the output file
};

QString at(int x, int y)
{
    // Builds an ImageMagick offset; a sign is added only for non-negative numbers, because a
    // negative one already carries its minus, so at(80, -5) is "+80-5".
    return QStringLiteral("%1%2%3%4").arg(x >= 0 ? "+" : "").arg(x).arg(y >= 0 ? "+" : "").arg(y);
}

void text(QStringList& a, const QString& font, int points, const QString& fill, int x, int y,
          const QString& words)
{
    // convert reads a text that starts with '@' as a file name, and '%' as an escape.
    QString safe = words;
    safe.replace(QLatin1Char('%'), QStringLiteral("%%"));
    if (safe.startsWith(QLatin1Char('@')))
        safe.prepend(QLatin1Char(' '));
    // Font, size and fill come before -annotate because convert applies settings to the operators
    // after them; they also stay in force for later drawing in the same list.
    a << QStringLiteral("-font") << font << QStringLiteral("-pointsize") << QString::number(points)
      << QStringLiteral("-fill") << fill << QStringLiteral("-annotate") << at(x, y) << safe;
}

void box(QStringList& a, const QString& fill, int x0, int y0, int x1, int y1)
{
    // Leaves -fill set to this colour for any later draw in the same list that does not set its
    // own.
    a << QStringLiteral("-fill") << fill << QStringLiteral("-draw")
      << QStringLiteral("rectangle %1,%2 %3,%4").arg(x0).arg(y0).arg(x1).arg(y1);
}

Drawing note(Random& r)
{
    // A 1000x700 white canvas with one line of two to four words.
    QStringList a{QStringLiteral("-size"), QStringLiteral("1000x700"), QStringLiteral("xc:white")};
    text(a, QStringLiteral("DejaVu-Sans"), 60, QStringLiteral("#222222"), 80, 370, wordsOf(r, 2, 4));
    return {QStringLiteral("png"), a};
}

Drawing templatePage(Random& r)
{
    // A page with a coloured header band, a fixed title, a random heading, up to 30 body lines and
    // a random page number from 2 to 40.
    QStringList a{QStringLiteral("-size"), QStringLiteral("1240x1754"), QStringLiteral("xc:white")};
    box(a, QStringLiteral("#1f4e79"), 0, 0, 1240, 140);
    text(a, QStringLiteral("DejaVu-Sans-Bold"), 48, QStringLiteral("white"), 60, 95,
         QStringLiteral("Northwind Quarterly"));
    text(a, QStringLiteral("DejaVu-Sans-Bold"), 40, QStringLiteral("#1f4e79"), 90, 260, wordsOf(r, 3, 6));
    int y = 340;
    // y advances on skipped lines too, so each skip, one chance in nine, leaves a blank gap like a
    // paragraph break.
    for (int line = 0; line < 30; ++line, y += 44) {
        if (between(r, 0, 8) == 0)
            continue; // a paragraph break
        text(a, QStringLiteral("DejaVu-Serif"), 24, QStringLiteral("#333333"), 90, y,
             lineOf(r, between(r, 55, 75)));
    }
    text(a, QStringLiteral("DejaVu-Sans"), 20, QStringLiteral("#777777"), 580, 1700,
         QStringLiteral("Page %1").arg(between(r, 2, 40)));
    return {QStringLiteral("png"), a};
}

Drawing colourField(Random& r)
{
    // -gravity center follows the canvas so the annotate offset 0,0 below is measured from the
    // centre; the background takes a random hue with saturation 120–220 and lightness 90–140.
    QStringList a{QStringLiteral("-size"), QStringLiteral("900x900"),
                  QStringLiteral("xc:") + hexOf(hueOf(r, between(r, 120, 220), between(r, 90, 140))),
                  QStringLiteral("-gravity"), QStringLiteral("center")};
    text(a, QStringLiteral("DejaVu-Sans-Bold"), 120, QStringLiteral("white"), 0, 0, wordsOf(r, 1, 1));
    return {QStringLiteral("png"), a};
}

Drawing slide(Random& r)
{
    // A gradient canvas between two fixed colours, then an orange rule under the title and three
    // to five bullets 110 pixels apart.
    QStringList a{QStringLiteral("-size"), QStringLiteral("1920x1080"),
                  QStringLiteral("gradient:#0f2027-#2c5364")};
    box(a, QStringLiteral("#f39c12"), 120, 230, 520, 242);
    text(a, QStringLiteral("DejaVu-Sans-Bold"), 80, QStringLiteral("white"), 120, 200, wordsOf(r, 2, 4));
    const int bullets = between(r, 3, 5);
    for (int i = 0; i < bullets; ++i)
        text(a, QStringLiteral("DejaVu-Sans"), 46, QStringLiteral("#e0e0e0"), 160, 360 + i * 110,
             QStringLiteral("\u2022 ") + wordsOf(r, 3, 7));
    return {QStringLiteral("png"), a};
}

Drawing editor(Random& r)
{
    // Code-like tokens written one after another along a line; their lengths matter because x
    // advances by token length.
    static const QStringList code{QStringLiteral("int"),
                                  QStringLiteral("return"),
                                  QStringLiteral("const"),
                                  QStringLiteral("auto"),
                                  QStringLiteral("value"),
                                  QStringLiteral("count"),
                                  QStringLiteral("if"),
                                  QStringLiteral("for"),
                                  QStringLiteral("(i = 0;"),
                                  QStringLiteral("i++)"),
                                  QStringLiteral("{"),
                                  QStringLiteral("}"),
                                  QStringLiteral("std::vector<int>"),
                                  QStringLiteral("result;"),
                                  QStringLiteral("=="),
                                  QStringLiteral("nullptr"),
                                  QStringLiteral("->next"),
                                  QStringLiteral("\"text\""),
                                  QStringLiteral("size_t"),
                                  QStringLiteral("// note")};
    static const QStringList colours{QStringLiteral("#569cd6"), QStringLiteral("#9cdcfe"),
                                     QStringLiteral("#ce9178"), QStringLiteral("#d4d4d4"),
                                     QStringLiteral("#6a9955"), QStringLiteral("#c586c0")};
    // A dark editor-like screen: the side panel, tab bar and status bar boxes are drawn first so
    // the text lands on top of them.
    QStringList a{QStringLiteral("-size"), QStringLiteral("1600x1000"), QStringLiteral("xc:#1e1e1e")};
    box(a, QStringLiteral("#252526"), 0, 0, 260, 1000);
    box(a, QStringLiteral("#2d2d2d"), 260, 0, 1600, 40);
    box(a, QStringLiteral("#007acc"), 0, 975, 1600, 1000);
    // Fifteen file names in the side panel, 26 pixels apart, each a random word plus ".cpp".
    for (int i = 0; i < 15; ++i)
        text(a, QStringLiteral("DejaVu-Sans"), 16, QStringLiteral("#cccccc"), 20, 70 + i * 26,
             words()[between(r, 0, int(words().size()) - 1)] + QStringLiteral(".cpp"));
    text(a, QStringLiteral("DejaVu-Sans"), 16, QStringLiteral("#ffffff"), 280, 27,
         words()[between(r, 0, int(words().size()) - 1)] + QStringLiteral(".cpp"));
    for (int line = 0; line < 37; ++line) {
        const int y = 70 + line * 24;
        text(a, QStringLiteral("DejaVu-Sans-Mono"), 17, QStringLiteral("#858585"), 275, y,
             QString::number(line + 1));
        if (between(r, 0, 5) == 0)
            continue;
        // Indent of zero to three steps of 40 pixels.
        int x = 340 + 40 * between(r, 0, 3);
        const int tokens = between(r, 1, 6);
        for (int t = 0; t < tokens; ++t) {
            const QString token = code[between(r, 0, int(code.size()) - 1)];
            text(a, QStringLiteral("DejaVu-Sans-Mono"), 17, colours[between(r, 0, int(colours.size()) - 1)],
                 x, y, token);
            // Advances 11 pixels per character plus one character of gap, so "return" moves x by
            // 77.
            x += 11 * (int(token.size()) + 1);
        }
    }
    return {QStringLiteral("png"), a};
}

Drawing scan(Random& r)
{
    // Cream page background; the same colour is given below as -background so the corners bared by
    // rotation match the page.
    QStringList a{QStringLiteral("-size"), QStringLiteral("1275x1650"), QStringLiteral("xc:#f3efe6")};
    text(a, QStringLiteral("DejaVu-Serif-Bold"), 34, QStringLiteral("#2a2a2a"), 110, 180, wordsOf(r, 2, 5));
    int y = 260;
    for (int line = 0; line < 32; ++line, y += 40) {
        if (between(r, 0, 7) == 0)
            continue;
        text(a, QStringLiteral("DejaVu-Serif"), 26, QStringLiteral("#2a2a2a"), 110, y,
             lineOf(r, between(r, 50, 68)));
    }
    // The text is drawn first so the rotation by 0.2–0.9 degrees (draw 7 gives 0.9) tilts it;
    // -extent crops back to the original size about the centre, then noise, a slight blur and
    // quality 85 imitate a scan.
    a << QStringLiteral("-background") << QStringLiteral("#f3efe6") << QStringLiteral("-rotate")
      << QString::number(0.2 + 0.1 * between(r, 0, 7)) << QStringLiteral("-gravity")
      << QStringLiteral("center") << QStringLiteral("-extent") << QStringLiteral("1275x1650")
      << QStringLiteral("-attenuate") << QStringLiteral("0.3") << QStringLiteral("+noise")
      << QStringLiteral("Gaussian") << QStringLiteral("-blur") << QStringLiteral("0x0.6")
      << QStringLiteral("-quality") << QStringLiteral("85");
    return {QStringLiteral("jpg"), a};
}

Drawing form(Random& r)
{
    // Ten labels; the values below must keep the same count and order because both lists are
    // indexed by i.
    static const QStringList labels{QStringLiteral("Full name"),     QStringLiteral("Date of birth"),
                                    QStringLiteral("Street"),        QStringLiteral("City"),
                                    QStringLiteral("Phone"),         QStringLiteral("E-mail"),
                                    QStringLiteral("Member number"), QStringLiteral("Start date"),
                                    QStringLiteral("Plan"),          QStringLiteral("Signature")};
    QStringList a{QStringLiteral("-size"), QStringLiteral("1240x1754"), QStringLiteral("xc:white")};
    text(a, QStringLiteral("DejaVu-Sans-Bold"), 44, QStringLiteral("#000000"), 90, 150,
         QStringLiteral("Membership Application"));
    // Grey stroke and no fill for the empty field boxes; the stroke is reset to none before the
    // text so the letters are not outlined.
    a << QStringLiteral("-stroke") << QStringLiteral("#888888") << QStringLiteral("-fill")
      << QStringLiteral("none");
    for (int i = 0; i < labels.size(); ++i)
        a << QStringLiteral("-draw")
          << QStringLiteral("rectangle 420,%1 1150,%2").arg(240 + i * 110).arg(300 + i * 110);
    a << QStringLiteral("-stroke") << QStringLiteral("none");
    // A braced list evaluates its elements left to right, so the order of these entries fixes the
    // order of the random draws; reordering them changes the values a seed produces.
    const QStringList values{
        nameOf(r),
        QStringLiteral("%1/%2/19%3").arg(between(r, 1, 28)).arg(between(r, 1, 12)).arg(between(r, 50, 99)),
        QStringLiteral("%1 %2 Road").arg(between(r, 1, 300)).arg(wordsOf(r, 1, 1)),
        wordsOf(r, 1, 2),
        QStringLiteral("+44 %1 %2").arg(between(r, 1000, 9999)).arg(between(r, 100000, 999999)),
        wordsOf(r, 1, 1).toLower() + QStringLiteral(".") + wordsOf(r, 1, 1).toLower() +
            QStringLiteral(" at mail.example"),
        QString::number(between(r, 100000, 999999)),
        QStringLiteral("%1 March 2024").arg(between(r, 1, 31)),
        between(r, 0, 1) ? QStringLiteral("Family") : QStringLiteral("Single"),
        nameOf(r)};
    for (int i = 0; i < labels.size(); ++i) {
        text(a, QStringLiteral("DejaVu-Sans"), 24, QStringLiteral("#555555"), 90, 280 + i * 110, labels[i]);
        text(a, QStringLiteral("DejaVu-Sans-Mono"), 26, QStringLiteral("#1a1aa0"), 440, 282 + i * 110,
             values[i]);
    }
    return {QStringLiteral("png"), a};
}

Drawing chart(Random& r)
{
    static const QStringList months{QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"),
                                    QStringLiteral("Apr"), QStringLiteral("May"), QStringLiteral("Jun")};
    QStringList a{QStringLiteral("-size"), QStringLiteral("1200x800"), QStringLiteral("xc:white")};
    text(a, QStringLiteral("DejaVu-Sans-Bold"), 34, QStringLiteral("#222222"), 100, 70,
         QStringLiteral("Monthly sales"));
    for (int g = 0; g <= 5; ++g)
        box(a, QStringLiteral("#e6e6e6"), 120, 700 - g * 110, 1140, 701 - g * 110);
    box(a, QStringLiteral("#444444"), 118, 140, 120, 702);
    for (int i = 0; i < 6; ++i) {
        // Bar height 40–540 with its top at 700 minus the height; the label above shows seven
        // times the height, so a 100-pixel bar reads "700".
        const int height = between(r, 40, 540);
        const int x = 170 + i * 160;
        box(a, QStringLiteral("#4472c4"), x, 700 - height, x + 100, 700);
        text(a, QStringLiteral("DejaVu-Sans"), 22, QStringLiteral("#333333"), x + 25, 740, months[i]);
        text(a, QStringLiteral("DejaVu-Sans"), 20, QStringLiteral("#333333"), x + 20, 690 - height,
             QString::number(height * 7));
    }
    return {QStringLiteral("png"), a};
}

Drawing app(Random& r)
{
    // A mail list: grey title bar and sidebar, five folder names, fourteen rows 58 pixels apart.
    QStringList a{QStringLiteral("-size"), QStringLiteral("1440x900"), QStringLiteral("xc:#f5f5f7")};
    box(a, QStringLiteral("#e8e8ea"), 0, 0, 1440, 60);
    box(a, QStringLiteral("#ececee"), 0, 60, 220, 900);
    const QStringList folders{QStringLiteral("Inbox"), QStringLiteral("Drafts"), QStringLiteral("Sent"),
                              QStringLiteral("Archive"), QStringLiteral("Junk")};
    for (int i = 0; i < folders.size(); ++i)
        text(a, QStringLiteral("DejaVu-Sans"), 18, QStringLiteral("#333333"), 30, 110 + i * 36, folders[i]);
    // One row, chosen before the loop, is highlighted in blue with white text; the others get dark
    // text.
    const int selected = between(r, 0, 13);
    for (int row = 0; row < 14; ++row) {
        const int y = 70 + row * 58;
        const bool on = row == selected;
        if (on)
            box(a, QStringLiteral("#0a84ff"), 222, y, 1440, y + 56);
        // A box with equal top and bottom under each row serves as the separator.
        box(a, QStringLiteral("#dddddd"), 222, y + 57, 1440, y + 57);
        text(a, QStringLiteral("DejaVu-Sans-Bold"), 18,
             on ? QStringLiteral("white") : QStringLiteral("#111111"), 250, y + 24, nameOf(r));
        text(a, QStringLiteral("DejaVu-Sans"), 17, on ? QStringLiteral("white") : QStringLiteral("#555555"),
             250, y + 48, wordsOf(r, 4, 9));
    }
    return {QStringLiteral("png"), a};
}

Drawing product(Random& r)
{
    // A white square with a soft floor shadow, one of three coloured shapes, a lighter panel on it
    // and a slight blur, saved as JPEG at quality 92.
    QStringList a{QStringLiteral("-size"), QStringLiteral("1200x1200"), QStringLiteral("xc:white")};
    const QColor colour = hueOf(r, between(r, 80, 220), between(r, 70, 150));
    // The ellipse takes centre, radii and arc angles; its horizontal radius is random from 220 to
    // 320.
    a << QStringLiteral("-fill") << QStringLiteral("#e4e4e4") << QStringLiteral("-draw")
      << QStringLiteral("ellipse 600,1030 %1,40 0,360").arg(between(r, 220, 320));
    const int shape = between(r, 0, 2);
    const int w = between(r, 160, 300);
    const int h = between(r, 300, 420);
    a << QStringLiteral("-fill") << hexOf(colour) << QStringLiteral("-draw");
    // Shape 0 is a rounded box 2h tall, shape 1 a circle, shape 2 a box h + 100 tall, all standing
    // on y 1020. The circle takes its centre and a point on its edge, so the radius is h − 40: h
    // 300 gives centre y 720, edge 460, radius 260.
    if (shape == 0)
        a << QStringLiteral("roundrectangle %1,%2 %3,1020 40,40").arg(600 - w).arg(1020 - 2 * h).arg(600 + w);
    else if (shape == 1)
        a << QStringLiteral("circle 600,%1 600,%2").arg(1020 - h).arg(1020 - 2 * h + 40);
    else
        a << QStringLiteral("rectangle %1,%2 %3,1020").arg(600 - w).arg(1020 - h - 100).arg(600 + w);
    // The lighter panel covers the middle half of the width and spans from h to h/2 above the
    // floor.
    a << QStringLiteral("-fill") << hexOf(colour.lighter(150)) << QStringLiteral("-draw")
      << QStringLiteral("rectangle %1,%2 %3,%4")
             .arg(600 - w / 2)
             .arg(1020 - h)
             .arg(600 + w / 2)
             .arg(1020 - h / 2);
    a << QStringLiteral("-blur") << QStringLiteral("0x1") << QStringLiteral("-quality")
      << QStringLiteral("92");
    return {QStringLiteral("jpg"), a};
}

Drawing receipt(Random& r)
{
    // A narrow till receipt: a fixed header, 10 to 16 items 40 pixels apart with prices, then a
    // total.
    QStringList a{QStringLiteral("-size"), QStringLiteral("600x1400"), QStringLiteral("xc:white")};
    text(a, QStringLiteral("DejaVu-Sans-Mono-Bold"), 32, QStringLiteral("black"), 170, 80,
         QStringLiteral("CORNER MARKET"));
    text(a, QStringLiteral("DejaVu-Sans-Mono"), 20, QStringLiteral("black"), 140, 120,
         QStringLiteral("12 High Street, Leeds"));
    const int items = between(r, 10, 16);
    int y = 200;
    for (int i = 0; i < items; ++i, y += 40) {
        // Item names are uppercased and cut to 18 characters.
        text(a, QStringLiteral("DejaVu-Sans-Mono"), 22, QStringLiteral("black"), 40, y,
             wordsOf(r, 1, 2).toUpper().left(18));
        text(a, QStringLiteral("DejaVu-Sans-Mono"), 22, QStringLiteral("black"), 460, y, money(r));
    }
    text(a, QStringLiteral("DejaVu-Sans-Mono-Bold"), 26, QStringLiteral("black"), 40, y + 40,
         QStringLiteral("TOTAL"));
    // The total is a fresh random amount, not the sum of the items.
    text(a, QStringLiteral("DejaVu-Sans-Mono-Bold"), 26, QStringLiteral("black"), 440, y + 40, money(r));
    a << QStringLiteral("-quality") << QStringLiteral("88");
    return {QStringLiteral("jpg"), a};
}

// A drawn kind: the name serves as folder, file-name prefix and Picture kind, and draw builds the
// convert arguments.
struct DrawnKind {
    const char* name;
    Drawing (*draw)(Random&);
};

const QList<DrawnKind>& drawnKinds()
{
    // The order fixes each kind's index k, which enters both its seed and its choice of edits in
    // drawnSet.
    static const QList<DrawnKind> kinds{
        {"note", &note},     {"page", &templatePage}, {"field", &colourField}, {"slide", &slide},
        {"editor", &editor}, {"scan", &scan},         {"form", &form},         {"chart", &chart},
        {"app", &app},       {"product", &product},   {"receipt", &receipt},
    };
    return kinds;
}

// The edits gen-photos.sh plants, and a darker copy.
const QList<QPair<QString, QStringList>>& drawnEdits()
{
    // Six edits, each a name used in the copy's file name and Picture edit field, and the convert
    // arguments placed between the original's path and the copy's path; drawnSet takes two per
    // copied picture, in turn.
    static const QList<QPair<QString, QStringList>> edits{
        {QStringLiteral("q40"), {QStringLiteral("-quality"), QStringLiteral("40")}},
        {QStringLiteral("half"),
         {QStringLiteral("-resize"), QStringLiteral("50%"), QStringLiteral("-quality"),
          QStringLiteral("90")}},
        {QStringLiteral("bright"),
         {QStringLiteral("-brightness-contrast"), QStringLiteral("20x12"), QStringLiteral("-quality"),
          QStringLiteral("90")}},
        {QStringLiteral("dark"),
         {QStringLiteral("-brightness-contrast"), QStringLiteral("-20x-8"), QStringLiteral("-quality"),
          QStringLiteral("90")}},
        {QStringLiteral("grey"),
         {QStringLiteral("-colorspace"), QStringLiteral("Gray"), QStringLiteral("-quality"),
          QStringLiteral("90")}},
        {QStringLiteral("crop3"),
         {QStringLiteral("-gravity"), QStringLiteral("southeast"), QStringLiteral("-crop"),
          QStringLiteral("97%x97%+0+0"), QStringLiteral("+repage"), QStringLiteral("-quality"),
          QStringLiteral("90")}},
    };
    return edits;
}

bool runConvert(const QStringList& arguments)
{
    QProcess convert;
    // Runs the fixed system path with the arguments passed directly, so no shell interprets the
    // text inside them.
    convert.start(QStringLiteral("/usr/bin/convert"), arguments);
    // Waits up to two minutes; a timeout, a crash, a missing program or a non-zero exit code all
    // count as failure.
    return convert.waitForFinished(120000) && convert.exitStatus() == QProcess::NormalExit &&
           convert.exitCode() == 0;
}

// MARK: Painted by Qt

QImage canvas(int width, int height, const QColor& colour)
{
    // RGB32 has no alpha, and the fill gives every painted kind an opaque background.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Sets font and pen on the painter and draws text from a baseline point; pixel size keeps text the
// same size whatever the screen density, and the font and pen stay set on p afterwards.
void write(QPainter& p, const QString& family, int pixels, const QColor& colour, int x, int y,
           const QString& words, bool bold = false, bool italic = false)
{
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setItalic(italic);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(x, y, words);
}

// Qt family names with spaces, whereas the convert kinds above use ImageMagick's hyphenated font
// names.
const QString kSans = QStringLiteral("DejaVu Sans");
const QString kSerif = QStringLiteral("DejaVu Serif");
const QString kMono = QStringLiteral("DejaVu Sans Mono");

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

QImage invoice(Random& r)
{
    // A page with a coloured logo square, a header, a random invoice number and customer, a column
    // header row and 4 to 14 item rows 44 pixels apart.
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
        // A separator 12 pixels below each row's baseline.
        p.fillRect(60, 462 + i * 44, 880, 1, QColor(0xdddddd));
    }
    // The total is an independent random amount.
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
    // A month grid: a red month title, then 28 to 31 day cells starting at a random weekday
    // column.
    QImage image = canvas(1100, 850, Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const int month = between(r, 0, 11);
    write(p, kSans, 46, QColor(0xc62828), 60, 90, months[month] + QStringLiteral(" 2025"), true);
    const int start = between(r, 0, 6);
    const int days = 28 + between(r, 0, 3);
    for (int d = 0; d < days; ++d) {
        // Cells run on along the grid from the start column: start 5 and day index 3 give cell 8,
        // column 1, row 1, so x 200 and y 255; the last possible cell, 36, sits in row 5 and ends
        // at y 830, inside the 850-pixel canvas.
        const int cell = start + d;
        const int x = 60 + (cell % 7) * 140;
        const int y = 140 + (cell / 7) * 115;
        p.setPen(QColor(0xbbbbbb));
        p.drawRect(x, y, 140, 115);
        write(p, kSans, 24, QColor(0x333333), x + 10, y + 32, QString::number(d + 1));
        // About one day in seven gets a short blue note.
        if (between(r, 0, 6) == 0)
            write(p, kSans, 15, QColor(0x1565c0), x + 10, y + 80, wordsOf(r, 1, 2));
    }
    return image;
}

QImage titleCard(Random& r)
{
    // A flat random HSL colour; the word is white or black by a coin toss, centred in the whole
    // image at 140 pixels bold.
    QImage image =
        canvas(1080, 1080, QColor::fromHsl(between(r, 0, 359), between(r, 100, 230), between(r, 60, 170)));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font(kSans);
    font.setPixelSize(140);
    font.setBold(true);
    p.setFont(font);
    p.setPen(between(r, 0, 1) ? Qt::white : Qt::black);
    p.drawText(image.rect(), Qt::AlignCenter, wordsOf(r, 1, 1));
    return image;
}

QImage lightSlide(Random& r)
{
    // A light slide: purple side stripe, footer band and footer text, a bold serif title and two
    // to five bullets 100 pixels apart.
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
        // The bullet dot uses the brush with no pen; write then sets the pen again, so the text
        // still shows.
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
    const int lines = between(r, 12, 30);
    for (int i = 0; i < lines; ++i) {
        // One line in four is a green, lower-cased "$ " prompt; the rest are plain output lines of
        // 10 to 100 characters.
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
    for (int c = 0; c <= 10; ++c)
        p.drawLine(50 + c * 135, 70, 50 + c * 135, 860);
    for (int row = 0; row <= 30; ++row)
        p.drawLine(0, 100 + row * 25, 1400, 100 + row * 25);
    const int rows = between(r, 8, 28);
    const int columns = between(r, 3, 9);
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
        // Each series starts at 100–400 and moves by up to 60 a step; the clamp keeps it within
        // 20–490, so y stays between 170 and 640. With value 40 and a step of −50, the value is
        // clamped to 20 and y is 640.
        double value = between(r, 100, 400);
        for (int i = 0; i <= 20; ++i) {
            value = std::clamp(value + between(r, -60, 60), 20.0, 490.0);
            // 21 points 53 pixels apart run from x 90 to 1150, the ends of the grid lines.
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
    // A phone-sized chat: a header with a name, then bubbles until y passes 1180.
    QImage image = canvas(750, 1334, QColor(0xffffff));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(0, 0, 750, 140, QColor(0xf7f7f7));
    write(p, kSans, 34, Qt::black, 260, 100, nameOf(r), true);
    int y = 190;
    while (y < 1180) {
        const bool mine = between(r, 0, 1) == 1;
        const QString line = wordsOf(r, 2, 6);
        // Width grows 17 pixels per character from 40 and is capped at 560: a 20-character line
        // gives 380, and a bubble on the right then starts at x 350.
        const int width = std::min(560, 40 + int(line.size()) * 17);
        const int x = mine ? 730 - width : 20;
        p.setPen(Qt::NoPen);
        p.setBrush(mine ? QColor(0x34c759) : QColor(0xe9e9eb));
        p.drawRoundedRect(x, y, width, 70, 30, 30);
        write(p, kSans, 28, mine ? Qt::white : Qt::black, x + 20, y + 46, line);
        // A gap of 12 to 40 pixels between bubbles.
        y += 70 + between(r, 12, 40);
    }
    return image;
}

QImage productOnWhite(Random& r)
{
    // A product on white: a soft radial shadow, then a bottle, mug or box shaded by a horizontal
    // gradient.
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
    // The body gradient runs across x 300–700 at fixed coordinates, so it does not follow the
    // shape's width.
    QLinearGradient body(300, 0, 700, 0);
    body.setColorAt(0, colour.darker(130));
    body.setColorAt(0.4, colour.lighter(120));
    body.setColorAt(1, colour.darker(160));
    p.setBrush(body);
    const int w = between(r, 120, 260);
    const int h = between(r, 350, 700);
    // w and h are drawn before the shape is chosen, so the order of draws is the same whichever
    // shape comes out.
    switch (between(r, 0, 2)) {
    case 0: // a bottle
        p.drawRoundedRect(500 - w, 880 - h, 2 * w, h, 50, 50);
        p.drawRect(500 - w / 4, 880 - h - 120, w / 2, 130);
        break;
    case 1: // a mug
        p.drawRoundedRect(500 - w, 880 - h / 2, 2 * w, h / 2, 20, 20);
        // The handle is an outline only: no brush and a 30-pixel pen.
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
    // A paper-coloured canvas; the painter lives in the inner block so it has finished before the
    // grain loop below writes pixels directly.
    QImage image = canvas(1240, 1754, QColor(0xe9e6df));
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(620, 877);
        // A tilt of −0.6 to +0.6 degrees in steps of 0.15, applied about the page centre by
        // translating there and back.
        p.rotate(-0.6 + 0.15 * between(r, 0, 8));
        p.translate(-620, -877);
        write(p, kSerif, 26, QColor(0x222222), 820, 200,
              QStringLiteral("%1 May 2023").arg(between(r, 1, 31)));
        write(p, kSerif, 26, QColor(0x222222), 130, 320,
              QStringLiteral("Dear ") + nameOf(r) + QStringLiteral(","));
        int y = 400;
        const int lines = between(r, 12, 30);
        for (int i = 0; i < lines; ++i, y += 40) {
            // One line slot in seven is left empty, but y still advances, leaving a gap.
            if (between(r, 0, 6) == 0)
                continue;
            write(p, kSerif, 26, QColor(0x222222), 130, y, lineOf(r, between(r, 40, 66)));
        }
        write(p, kSerif, 26, QColor(0x222222), 130, y + 60, QStringLiteral("Yours sincerely,"));
    }
    // Grain with mean 0 and standard deviation 5, drawn from the same generator after painting, so
    // it also follows the seed.
    std::normal_distribution<double> grain(0.0, 5.0);
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // One value per pixel is added to all three channels and clamped to 0–255, so the
            // grain shifts brightness without tinting.
            const int g = int(std::lround(grain(r)));
            line[x] = qRgb(std::clamp(qRed(line[x]) + g, 0, 255), std::clamp(qGreen(line[x]) + g, 0, 255),
                           std::clamp(qBlue(line[x]) + g, 0, 255));
        }
    }
    return image;
}

QImage boardingPass(Random& r)
{
    // Nine codes indexed by between(r, 0, 8); origin and destination are drawn independently and
    // can match.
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
    write(p, kSans, 64, Qt::black, 40, 340, airports[between(r, 0, 8)], true);
    write(p, kSans, 64, Qt::black, 300, 340, airports[between(r, 0, 8)], true);
    write(p, kSans, 18, QColor(0x777777), 600, 260, QStringLiteral("FLIGHT   GATE   SEAT"));
    // Flight number, gate and seat; the seat letter runs from A to F.
    write(p, kSans, 30, Qt::black, 600, 310,
          QStringLiteral("LX%1   B%2   %3%4")
              .arg(between(r, 100, 999))
              .arg(between(r, 1, 60))
              .arg(between(r, 1, 40))
              .arg(QChar(u'A' + between(r, 0, 5))),
          true);
    // Sixty bars 4 pixels apart, each 1 to 3 pixels wide, imitate a barcode.
    for (int i = 0; i < 60; ++i)
        p.fillRect(1000 + i * 4, 150, between(r, 1, 3), 300, Qt::black);
    return image;
}

// A painted kind: the name serves as folder, file prefix and Picture kind, and paint returns the
// image.
struct PaintedKind {
    const char* name;
    QImage (*paint)(Random&);
};

const QList<PaintedKind>& paintedKinds()
{
    // The order fixes each kind's index k, which enters both its seed and its choice of edits in
    // paintedSet.
    static const QList<PaintedKind> kinds{
        {"sticky", &stickyNote},     {"invoice", &invoice},       {"calendar", &calendar},
        {"card", &titleCard},        {"lightslide", &lightSlide}, {"terminal", &terminal},
        {"sheet", &spreadsheet},     {"linechart", &lineChart},   {"chat", &chat},
        {"object", &productOnWhite}, {"letter", &scannedLetter},  {"pass", &boardingPass},
    };
    return kinds;
}

QByteArray darker(const QImage& source)
{
    // Converted to RGB32 so each scan line can be read and written as QRgb values.
    QImage image = source.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Maps each channel by v × 0.78 − 8: 255 becomes 191, 100 becomes 70, and 10 or less
            // becomes 0.
            auto curve = [](int v) { return std::clamp(int(std::lround(v * 0.78 - 8)), 0, 255); };
            line[x] = qRgb(curve(qRed(line[x])), curve(qGreen(line[x])), curve(qBlue(line[x])));
        }
    }
    // Saved as JPEG at quality 90, like the other near-copies.
    return GeneratedPhotos::jpeg(image, 90);
}

bool save(const QString& path, const QByteArray& bytes)
{
    // Makes the parent folder first; returns true only when every byte was written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
} // namespace

namespace LookAlikes {

// Builds one convert job per original and one per near-copy, runs all originals and then all
// copies, and returns every picture only if every job succeeded.
QList<Picture> drawnSet(const QString& folder, int seed, int perKind)
{
    // picture is what gets returned; arguments is the whole convert command line, ending with the
    // output path.
    struct Job {
        Picture picture;
        QStringList arguments;
    };
    QList<Job> originals;
    QList<Job> copies;
    const auto& kinds = drawnKinds();
    const auto& edits = drawnEdits();
    // scene counts originals across kinds, so it equals k × perKind + i; the copies reuse it.
    int scene = 0;
    for (int k = 0; k < kinds.size(); ++k) {
        for (int i = 0; i < perKind; ++i, ++scene) {
            // Unsigned arithmetic wraps modulo 2^32 rather than overflowing; seed 1, kind 2,
            // picture 3 gives 1000003 + 15838 + 3 = 1015844.
            Random random(uint32_t(seed) * 1000003u + uint32_t(k) * 7919u + uint32_t(i));
            const Drawing drawing = kinds[k].draw(random);
            // Originals go to kind/kind-i.ext, for example "note/note-0.png".
            const QString relative =
                QStringLiteral("%1/%1-%2.%3").arg(QLatin1String(kinds[k].name)).arg(i).arg(drawing.extension);
            originals.append({{relative, QLatin1String(kinds[k].name), scene, QString()},
                              drawing.arguments + QStringList{folder + QLatin1Char('/') + relative}});
            // The first two pictures of a kind get two near-copies each, the edits taken in turn.
            if (i >= 2)
                continue;
            for (int e = 0; e < 2; ++e) {
                // The copies of kind k, picture i use edits 2(k+i) and 2(k+i)+1 modulo six: kind
                // 0, picture 0 gets q40 and half; kind 1, picture 1 gets grey and crop3.
                const auto& [edit, arguments] = edits[(2 * (k + i) + e) % edits.size()];
                const QString copy =
                    QStringLiteral("copies/%1-%2-%3.jpg").arg(QLatin1String(kinds[k].name)).arg(i).arg(edit);
                // A copy's command reads the original file, applies the edit and writes a JPEG, so
                // the original must already be on disk.
                copies.append({{copy, QLatin1String(kinds[k].name), scene, edit},
                               QStringList{folder + QLatin1Char('/') + relative} + arguments +
                                   QStringList{folder + QLatin1Char('/') + copy}});
            }
        }
    }
    // All output folders are made before any convert run writes into them.
    QDir().mkpath(folder + QStringLiteral("/copies"));
    for (const auto& kind : kinds)
        QDir().mkpath(folder + QLatin1Char('/') + QLatin1String(kind.name));
    bool ok = true;
    // Originals run to completion before copies start, since each copy reads its original; each
    // pass uses four workers.
    for (const QList<Job>* jobs : {&originals, &copies}) {
        OrderedWork::forEach<bool>(
            size_t(jobs->size()), 4, [&](size_t i) { return runConvert((*jobs)[qsizetype(i)].arguments); },
            [&](size_t, bool done) {
                // Every job still runs after a failure, but a single failure is enough to fail the
                // set.
                ok = ok && done;
                return true;
            });
    }
    // An empty list tells lookAlikeSet that the set could not be made.
    if (!ok)
        return {};
    QList<Picture> pictures;
    // The returned order is originals, then copies, in job order, whichever process finished
    // first.
    for (const QList<Job>* jobs : {&originals, &copies})
        for (const Job& job : *jobs)
            pictures.append(job.picture);
    return pictures;
}

// Paints perKind pictures of each painted kind on four workers and encodes them; the last picture
// of each kind also gets three near-copies from the shared edits plus a darkening one.
QList<Picture> paintedSet(const QString& folder, int seed, int perKind)
{
    const auto& kinds = paintedKinds();
    QList<GeneratedPhotos::Edit> edits = GeneratedPhotos::nearCopyEdits();
    // The darkening edit is appended last, so it comes up only for kinds whose turn reaches that
    // index.
    edits.append({QStringLiteral("dark"), &darker});
    // Carries one work item's pictures from the worker to the collector.
    struct Made {
        QList<Picture> pictures;
    };
    QList<Picture> pictures;
    // perKind 0 makes total 0, so no work item runs and the divisions below never see a zero.
    const int total = int(kinds.size()) * perKind;
    OrderedWork::forEach<Made>(
        size_t(total), 4,
        [&](size_t n) {
            // Splits the flat index: perKind 4 and n 9 give kind 2, picture 1.
            const int k = int(n) / perKind;
            const int i = int(n) % perKind;
            // Mixes seed, kind and picture in unsigned arithmetic that wraps modulo 2^32.
            Random random(uint32_t(seed) * 2654435761u + uint32_t(k) * 104729u + uint32_t(i) * 31u + 5u);
            const QImage image = kinds[k].paint(random);
            Made made;
            const QString name = QLatin1String(kinds[k].name);
            // The two photo-like kinds are saved as JPEG at quality 88, the rest as lossless PNG
            // through an in-memory buffer.
            const bool photoLike = name == QLatin1String("object") || name == QLatin1String("letter");
            const QString relative =
                QStringLiteral("%1/%1 %2.%3").arg(name).arg(i).arg(photoLike ? "jpg" : "png");
            QByteArray bytes;
            if (photoLike) {
                bytes = GeneratedPhotos::jpeg(image, 88);
            } else {
                QBuffer buffer(&bytes);
                buffer.open(QIODevice::WriteOnly);
                image.save(&buffer, "png");
            }
            // A picture that fails to save is dropped together with its copies.
            if (!save(folder + QLatin1Char('/') + relative, bytes))
                return made;
            // The scene is the flat index n, unique per original; the copies below reuse it.
            made.pictures.append({relative, name, int(n), QString()});
            // The last picture of a kind gets three near-copies, the edits taken in turn.
            if (i != perKind - 1)
                return made;
            // Copies start from the saved bytes decoded again, with the format guessed from the
            // data, so photo-like kinds carry their JPEG loss into the copies.
            const QImage decoded = QImage::fromData(bytes);
            for (int e = 0; e < 3; ++e) {
                // Kind k takes edits 3k, 3k+1 and 3k+2 modulo the edit count, so neighbouring
                // kinds get different edits in turn.
                const GeneratedPhotos::Edit& edit = edits[(3 * k + e) % edits.size()];
                const QString copy = QStringLiteral("exported/%1 %2 %3.jpg").arg(name).arg(i).arg(edit.name);
                // A copy that fails to save is left out while the others are kept.
                if (save(folder + QLatin1Char('/') + copy, edit.apply(decoded)))
                    made.pictures.append({copy, name, int(n), edit.name});
            }
            return made;
        },
        [&](size_t, Made made) {
            // The collector is the only place that touches the shared list.
            pictures += made.pictures;
            return true;
        });
    return pictures;
}

} // namespace LookAlikes
