/*
 * Supplies the pieces the look-alike sets are painted from: words, names, colours and amounts
 * drawn from a seeded std::mt19937, a canvas with text painted on it, a darker JPEG copy, and
 * saving with folders made as needed. `paint` works a kind at a time. Each picture of a kind is
 * drawn until it differs from the ones already painted, then saved as PNG or JPEG, and the last
 * picture of each kind also gets edited near-copies under exported/. The PaintedSet overload turns
 * a set's few choices into a Painting: the order of its edits, a darker copy added last, and a
 * seed formula.
 */
#include "LookAlikeParts.h"

#include "platform/OrderedWork.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace LookAlikeParts {


// Built once, on the first call, by splitting one long string at spaces; every draw below picks an
// entry of this list by index.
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

// Both ends are inclusive, so between(r, 0, 2) gives 0, 1 or 2; `low` must not exceed `high`.
int between(Random& random, int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(random);
}

QString wordsOf(Random& random, int low, int high)
{
    // `low` must be at least 1, or the text has no first letter to raise to upper case.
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
    // Whole words are added until the length reaches `chars`, so the line can run past it by up to
    // a word. With 10 chars, "the " (4) and then "water " (10) stop the loop, and trimming the
    // last space leaves 9.
    QString text;
    while (text.size() < chars)
        text += words()[between(random, 0, int(words().size()) - 1)] + QLatin1Char(' ');
    return text.trimmed();
}

QString nameOf(Random& random)
{
    // Twelve first and twelve last names give 144 names, so two pictures can share one.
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
    // Gives the "#rrggbb" form; any alpha is dropped.
    return colour.name(QColor::HexRgb);
}

QColor hueOf(Random& random, int saturation, int lightness)
{
    // The hue is drawn at random over the whole circle, and saturation and lightness are fixed by
    // the caller on Qt's 0–255 scale.
    return QColor::fromHsl(between(random, 0, 359), saturation, lightness);
}

QString money(Random& random)
{
    // Both parts are drawn apart and the cents are padded to two digits, so 7 and 5 give "7.05".
    return QStringLiteral("%1.%2")
        .arg(between(random, 1, 99))
        .arg(between(random, 0, 99), 2, 10, QLatin1Char('0'));
}

QColor nth(const Palette& palette, int i)
{
    // Wraps every six pictures, so picture 7 takes colour 1; `i` must not be negative.
    return palette[size_t(i % 6)];
}

QColor nearHue(int first, int i, int saturation, int value, const std::array<int, 6>& order)
{
    // With first 350 and step 2, the hue is (350 + 30) % 360 = 20, so it wraps past red.
    return QColor::fromHsv((first + 15 * order[size_t(i % 6)]) % 360, saturation, value);
}

QImage canvas(int width, int height, const QColor& colour)
{
    // RGB32 has no alpha, so the fill colour is taken as opaque.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

void write(QPainter& p, const QString& family, int pixels, const QColor& colour, int x, int y,
           const QString& words, bool bold, bool italic)
{
    // The font is set again on every call, so a caller never has to track what the painter last
    // held.
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setItalic(italic);
    p.setFont(font);
    p.setPen(colour);
    // With this overload, (x, y) is where the text's baseline starts, not its top-left corner.
    p.drawText(x, y, words);
}

const QString kSans = QStringLiteral("DejaVu Sans");
const QString kSerif = QStringLiteral("DejaVu Serif");
const QString kMono = QStringLiteral("DejaVu Sans Mono");

QByteArray darker(const QImage& source)
{
    // Converting to RGB32 first lets each scan line be read and written as QRgb values, whatever
    // the source format.
    QImage image = source.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Each channel becomes v × 0.78 − 8, clamped to 0..255: 255 turns into 191, and
            // anything at or below 10 turns into 0.
            auto curve = [](int v) { return std::clamp(int(std::lround(v * 0.78 - 8)), 0, 255); };
            line[x] = qRgb(curve(qRed(line[x])), curve(qGreen(line[x])), curve(qBlue(line[x])));
        }
    }
    return GeneratedPhotos::jpeg(image, 90);
}

bool save(const QString& path, const QByteArray& bytes)
{
    // The parent folders are made first; if that fails, the open below fails and false comes back.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // True only when the file opened and every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QList<LookAlikes::Picture> paint(const QString& folder, const Painting& painting, int perKind)
{
    const auto& kinds = painting.kinds;
    const auto& edits = painting.edits;
    // What one kind yields. The counts are summed over kinds and reported on stderr.
    struct Made {
        QList<LookAlikes::Picture> pictures;
        // Pictures whose first draw came out as another picture of their
        // kind, and those left out as still the same after every draw.
        int drawnAgain = 0;
        int same = 0;
    };
    QList<LookAlikes::Picture> pictures;
    int drawnAgain = 0, same = 0;
    // A kind at a time, so that each picture is drawn knowing the ones
    // before it: two pictures of a kind must differ, or a picture and its
    // double would count as a different pair that looks as alike as copies.
    OrderedWork::forEach<Made>(
        size_t(kinds.size()), 4,
        [&](size_t kind) {
            const int k = int(kind);
            Made made;
            QList<QImage> painted;
            // The last picture first: it carries the near-copies, so it is
            // never the one left out.
            for (int step = 0; step < perKind; ++step) {
                // The last picture is drawn first, then the rest in order: with perKind 4, the
                // steps draw pictures 3, 0, 1, 2.
                const int i = (step + perKind - 1) % perKind;
                QImage image;
                constexpr int kDraws = 64;
                int draw = 0;
                for (; draw < kDraws; ++draw) {
                    // Draw 0 uses the picture's own seed, so a picture that needs no redraw comes
                    // out the same whatever other pictures needed.
                    Random random(painting.seedOf(k, i) + uint32_t(draw) * 0x9E3779B9u);
                    // A kind with paintNth is handed the picture's index; otherwise it paints from
                    // the random source alone.
                    image = kinds[k].paintNth ? kinds[k].paintNth(random, i) : kinds[k].paint(random);
                    // QImage equality compares size, format and pixels, so only a picture
                    // identical to an earlier one of its kind is drawn again.
                    if (!painted.contains(image))
                        break;
                }
                made.drawnAgain += draw > 0 ? 1 : 0;
                // The last picture meets an empty list on its first draw, so it is always kept.
                if (draw == kDraws) {
                    // A kind of fewer different pictures than asked for
                    // (a traffic light has three) holds each once.
                    ++made.same;
                    continue;
                }
                painted.append(image);
                // The scene number: unique for each kind and index, and shared with this picture's
                // near-copies.
                const int n = k * perKind + i;
                const QString name = QLatin1String(kinds[k].name);
                const bool photoLike = painting.photoLike.contains(name);
                // Kind "card", picture 2 gives "card/card 2.png", or ".jpg" when the kind is
                // photo-like.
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
                // A picture that fails to save is left out of the list. If it is the last one, its
                // near-copies are skipped as well.
                if (!save(folder + QLatin1Char('/') + relative, bytes))
                    continue;
                made.pictures.append({relative, name, n, QString()});
                if (i != perKind - 1)
                    continue;
                // Copies start from the saved bytes decoded again, so a JPEG kind's copies carry
                // its compression too.
                const QImage decoded = QImage::fromData(bytes);
                for (int e = 0; e < painting.copies; ++e) {
                    // The edits rotate across kinds: with 3 copies, kind 2 takes edits 6, 7 and 8,
                    // modulo the count. When copies is above zero, `edits` must not be empty.
                    const GeneratedPhotos::Edit& edit = edits[(painting.copies * k + e) % edits.size()];
                    const QString copy = QStringLiteral("exported/%1 %2 %3.jpg").arg(name).arg(i).arg(edit.name);
                    if (save(folder + QLatin1Char('/') + copy, edit.apply(decoded)))
                        made.pictures.append({copy, name, n, edit.name});
                }
            }
            // In the order of the pictures, as the set lists them.
            std::stable_sort(made.pictures.begin(), made.pictures.end(),
                             [](const LookAlikes::Picture& a, const LookAlikes::Picture& b) { return a.scene < b.scene; });
            return made;
        },
        [&](size_t, Made made) {
            // Adds each kind's pictures and counts to the totals.
            pictures += made.pictures;
            drawnAgain += made.drawnAgain;
            same += made.same;
            return true;
        });
    if (drawnAgain > 0)
        std::fprintf(stderr, "%d pictures drawn again: their first draw came out as another picture of their kind\n",
                     drawnAgain);
    if (same > 0)
        std::fprintf(stderr, "%d pictures left out: every draw came out as another picture of their kind\n", same);
    return pictures;
}

QList<LookAlikes::Picture> paint(const QString& folder, const PaintedSet& set, int seed, int perKind)
{
    Painting painting;
    painting.kinds = set.kinds;
    painting.photoLike = set.photoLike;
    const auto& nearCopies = GeneratedPhotos::nearCopyEdits();
    const auto& filters = GeneratedPhotos::filterEdits();
    // Picks one of three edit orders. Which edit a copy gets depends on its place in this list.
    painting.edits = set.edits == Edits::NearCopies              ? nearCopies
                     : set.edits == Edits::NearCopiesThenFilters ? nearCopies + filters
                                                                 : filters + nearCopies;
    // Added after the chosen edits in every set, so the edit list is never empty.
    painting.edits.append({QStringLiteral("dark"), &darker});
    painting.copies = set.copies;
    // Seed and terms are captured by value, so the function keeps working after this call returns.
    // The arithmetic is unsigned and wraps modulo 2^32.
    painting.seedOf = [seed, terms = set.seedTerms](int k, int i) {
        return uint32_t(seed) * terms[0] + uint32_t(k) * terms[1] + uint32_t(i) * terms[2] + terms[3];
    };
    return paint(folder, painting, perKind);
}

} // namespace LookAlikeParts
