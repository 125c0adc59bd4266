// The look-alike set drawn by ImageMagick's convert.
#include "LookAlikeParts.h"

#include "platform/OrderedWork.h"

#include <QDir>
#include <QProcess>

namespace {
using namespace LookAlikeParts;

struct Drawing {
    QString extension;
    QStringList arguments; // between "convert" and the output file
};

QString at(int x, int y)
{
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
    a << QStringLiteral("-font") << font << QStringLiteral("-pointsize") << QString::number(points)
      << QStringLiteral("-fill") << fill << QStringLiteral("-annotate") << at(x, y) << safe;
}

void box(QStringList& a, const QString& fill, int x0, int y0, int x1, int y1)
{
    a << QStringLiteral("-fill") << fill << QStringLiteral("-draw")
      << QStringLiteral("rectangle %1,%2 %3,%4").arg(x0).arg(y0).arg(x1).arg(y1);
}

Drawing note(Random& r)
{
    QStringList a{QStringLiteral("-size"), QStringLiteral("1000x700"), QStringLiteral("xc:white")};
    text(a, QStringLiteral("DejaVu-Sans"), 60, QStringLiteral("#222222"), 80, 370, wordsOf(r, 2, 4));
    return {QStringLiteral("png"), a};
}

Drawing templatePage(Random& r)
{
    QStringList a{QStringLiteral("-size"), QStringLiteral("1240x1754"), QStringLiteral("xc:white")};
    box(a, QStringLiteral("#1f4e79"), 0, 0, 1240, 140);
    text(a, QStringLiteral("DejaVu-Sans-Bold"), 48, QStringLiteral("white"), 60, 95,
         QStringLiteral("Northwind Quarterly"));
    text(a, QStringLiteral("DejaVu-Sans-Bold"), 40, QStringLiteral("#1f4e79"), 90, 260, wordsOf(r, 3, 6));
    int y = 340;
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
    QStringList a{QStringLiteral("-size"), QStringLiteral("900x900"),
                  QStringLiteral("xc:") + hexOf(hueOf(r, between(r, 120, 220), between(r, 90, 140))),
                  QStringLiteral("-gravity"), QStringLiteral("center")};
    text(a, QStringLiteral("DejaVu-Sans-Bold"), 120, QStringLiteral("white"), 0, 0, wordsOf(r, 1, 1));
    return {QStringLiteral("png"), a};
}

Drawing slide(Random& r)
{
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
    QStringList a{QStringLiteral("-size"), QStringLiteral("1600x1000"), QStringLiteral("xc:#1e1e1e")};
    box(a, QStringLiteral("#252526"), 0, 0, 260, 1000);
    box(a, QStringLiteral("#2d2d2d"), 260, 0, 1600, 40);
    box(a, QStringLiteral("#007acc"), 0, 975, 1600, 1000);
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
        int x = 340 + 40 * between(r, 0, 3);
        const int tokens = between(r, 1, 6);
        for (int t = 0; t < tokens; ++t) {
            const QString token = code[between(r, 0, int(code.size()) - 1)];
            text(a, QStringLiteral("DejaVu-Sans-Mono"), 17, colours[between(r, 0, int(colours.size()) - 1)],
                 x, y, token);
            x += 11 * (int(token.size()) + 1);
        }
    }
    return {QStringLiteral("png"), a};
}

Drawing scan(Random& r)
{
    QStringList a{QStringLiteral("-size"), QStringLiteral("1275x1650"), QStringLiteral("xc:#f3efe6")};
    text(a, QStringLiteral("DejaVu-Serif-Bold"), 34, QStringLiteral("#2a2a2a"), 110, 180, wordsOf(r, 2, 5));
    int y = 260;
    for (int line = 0; line < 32; ++line, y += 40) {
        if (between(r, 0, 7) == 0)
            continue;
        text(a, QStringLiteral("DejaVu-Serif"), 26, QStringLiteral("#2a2a2a"), 110, y,
             lineOf(r, between(r, 50, 68)));
    }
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
    static const QStringList labels{QStringLiteral("Full name"),     QStringLiteral("Date of birth"),
                                    QStringLiteral("Street"),        QStringLiteral("City"),
                                    QStringLiteral("Phone"),         QStringLiteral("E-mail"),
                                    QStringLiteral("Member number"), QStringLiteral("Start date"),
                                    QStringLiteral("Plan"),          QStringLiteral("Signature")};
    QStringList a{QStringLiteral("-size"), QStringLiteral("1240x1754"), QStringLiteral("xc:white")};
    text(a, QStringLiteral("DejaVu-Sans-Bold"), 44, QStringLiteral("#000000"), 90, 150,
         QStringLiteral("Membership Application"));
    a << QStringLiteral("-stroke") << QStringLiteral("#888888") << QStringLiteral("-fill")
      << QStringLiteral("none");
    for (int i = 0; i < labels.size(); ++i)
        a << QStringLiteral("-draw")
          << QStringLiteral("rectangle 420,%1 1150,%2").arg(240 + i * 110).arg(300 + i * 110);
    a << QStringLiteral("-stroke") << QStringLiteral("none");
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
    QStringList a{QStringLiteral("-size"), QStringLiteral("1440x900"), QStringLiteral("xc:#f5f5f7")};
    box(a, QStringLiteral("#e8e8ea"), 0, 0, 1440, 60);
    box(a, QStringLiteral("#ececee"), 0, 60, 220, 900);
    const QStringList folders{QStringLiteral("Inbox"), QStringLiteral("Drafts"), QStringLiteral("Sent"),
                              QStringLiteral("Archive"), QStringLiteral("Junk")};
    for (int i = 0; i < folders.size(); ++i)
        text(a, QStringLiteral("DejaVu-Sans"), 18, QStringLiteral("#333333"), 30, 110 + i * 36, folders[i]);
    const int selected = between(r, 0, 13);
    for (int row = 0; row < 14; ++row) {
        const int y = 70 + row * 58;
        const bool on = row == selected;
        if (on)
            box(a, QStringLiteral("#0a84ff"), 222, y, 1440, y + 56);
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
    QStringList a{QStringLiteral("-size"), QStringLiteral("1200x1200"), QStringLiteral("xc:white")};
    const QColor colour = hueOf(r, between(r, 80, 220), between(r, 70, 150));
    a << QStringLiteral("-fill") << QStringLiteral("#e4e4e4") << QStringLiteral("-draw")
      << QStringLiteral("ellipse 600,1030 %1,40 0,360").arg(between(r, 220, 320));
    const int shape = between(r, 0, 2);
    const int w = between(r, 160, 300);
    const int h = between(r, 300, 420);
    a << QStringLiteral("-fill") << hexOf(colour) << QStringLiteral("-draw");
    if (shape == 0)
        a << QStringLiteral("roundrectangle %1,%2 %3,1020 40,40").arg(600 - w).arg(1020 - 2 * h).arg(600 + w);
    else if (shape == 1)
        a << QStringLiteral("circle 600,%1 600,%2").arg(1020 - h).arg(1020 - 2 * h + 40);
    else
        a << QStringLiteral("rectangle %1,%2 %3,1020").arg(600 - w).arg(1020 - h - 100).arg(600 + w);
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
    QStringList a{QStringLiteral("-size"), QStringLiteral("600x1400"), QStringLiteral("xc:white")};
    text(a, QStringLiteral("DejaVu-Sans-Mono-Bold"), 32, QStringLiteral("black"), 170, 80,
         QStringLiteral("CORNER MARKET"));
    text(a, QStringLiteral("DejaVu-Sans-Mono"), 20, QStringLiteral("black"), 140, 120,
         QStringLiteral("12 High Street, Leeds"));
    const int items = between(r, 10, 16);
    int y = 200;
    for (int i = 0; i < items; ++i, y += 40) {
        text(a, QStringLiteral("DejaVu-Sans-Mono"), 22, QStringLiteral("black"), 40, y,
             wordsOf(r, 1, 2).toUpper().left(18));
        text(a, QStringLiteral("DejaVu-Sans-Mono"), 22, QStringLiteral("black"), 460, y, money(r));
    }
    text(a, QStringLiteral("DejaVu-Sans-Mono-Bold"), 26, QStringLiteral("black"), 40, y + 40,
         QStringLiteral("TOTAL"));
    text(a, QStringLiteral("DejaVu-Sans-Mono-Bold"), 26, QStringLiteral("black"), 440, y + 40, money(r));
    a << QStringLiteral("-quality") << QStringLiteral("88");
    return {QStringLiteral("jpg"), a};
}

struct DrawnKind {
    const char* name;
    Drawing (*draw)(Random&);
};

const QList<DrawnKind>& drawnKinds()
{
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
    convert.start(QStringLiteral("/usr/bin/convert"), arguments);
    return convert.waitForFinished(120000) && convert.exitStatus() == QProcess::NormalExit &&
           convert.exitCode() == 0;
}

} // namespace

namespace LookAlikes {

QList<Picture> drawnSet(const QString& folder, int seed, int perKind)
{
    struct Job {
        Picture picture;
        QStringList arguments;
    };
    QList<Job> originals;
    QList<Job> copies;
    const auto& kinds = drawnKinds();
    const auto& edits = drawnEdits();
    int scene = 0;
    for (int k = 0; k < kinds.size(); ++k) {
        for (int i = 0; i < perKind; ++i, ++scene) {
            Random random(uint32_t(seed) * 1000003u + uint32_t(k) * 7919u + uint32_t(i));
            const Drawing drawing = kinds[k].draw(random);
            const QString relative =
                QStringLiteral("%1/%1-%2.%3").arg(QLatin1String(kinds[k].name)).arg(i).arg(drawing.extension);
            originals.append({{relative, QLatin1String(kinds[k].name), scene, QString()},
                              drawing.arguments + QStringList{folder + QLatin1Char('/') + relative}});
            // The first two pictures of a kind get two near-copies each, the edits taken in turn.
            if (i >= 2)
                continue;
            for (int e = 0; e < 2; ++e) {
                const auto& [edit, arguments] = edits[(2 * (k + i) + e) % edits.size()];
                const QString copy =
                    QStringLiteral("copies/%1-%2-%3.jpg").arg(QLatin1String(kinds[k].name)).arg(i).arg(edit);
                copies.append({{copy, QLatin1String(kinds[k].name), scene, edit},
                               QStringList{folder + QLatin1Char('/') + relative} + arguments +
                                   QStringList{folder + QLatin1Char('/') + copy}});
            }
        }
    }
    QDir().mkpath(folder + QStringLiteral("/copies"));
    for (const auto& kind : kinds)
        QDir().mkpath(folder + QLatin1Char('/') + QLatin1String(kind.name));
    bool ok = true;
    for (const QList<Job>* jobs : {&originals, &copies}) {
        OrderedWork::forEach<bool>(
            size_t(jobs->size()), 4, [&](size_t i) { return runConvert((*jobs)[qsizetype(i)].arguments); },
            [&](size_t, bool done) {
                ok = ok && done;
                return true;
            });
    }
    if (!ok)
        return {};
    QList<Picture> pictures;
    for (const QList<Job>* jobs : {&originals, &copies})
        for (const Job& job : *jobs)
            pictures.append(job.picture);
    return pictures;
}

} // namespace LookAlikes
