// The copy check: copies of a picture made by the edits a library gathers are
// confirmed; pictures that only look alike are not; and the groups built on
// it hold only confirmed copies of their keeper, and stop when asked.
#include "tidy/CopyCheck.h"
#include "tidy/CopyGroups.h"

#include "LookAlikePictures.h"
#include "platform/Photos.h"

#include <QPainter>
#include <QSet>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <set>

namespace {
using LookAlikePictures::Filter;
using LookAlikePictures::described;
using LookAlikePictures::prepared;

std::string said(const CopyCheck::Likeness& likeness)
{
    return "structure " + std::to_string(likeness.structure) + ", differing " +
           std::to_string(likeness.differing) +
           ", worst inner block " + std::to_string(likeness.worstInner) + ", colour " +
           (likeness.colour ? std::to_string(*likeness.colour) : std::string("none")) +
           (likeness.colourMissing ? ", a vivid colour only one holds" : "");
}
} // namespace

TEST(CopyCheckTest, CopiesMadeByTheEditsALibraryGathersAreConfirmed)
{
    struct Case {
        const char* name;
        QImage original;
        QByteArray copy;
    };
    const QImage photo = Photos::photo(1);
    const QImage meme = LookAlikePictures::captioned(Photos::photo(2), QStringLiteral("WHEN THE BUILD"),
                                                     QStringLiteral("FINALLY PASSES"));
    const QImage red = LookAlikePictures::glyph(QColor(220, 30, 30));
    const QImage stars = LookAlikePictures::starField(1);
    const QImage code = LookAlikePictures::code(1);
    const QImage card = LookAlikePictures::businessCard(QStringLiteral("Ada Lovelace"), QStringLiteral("+44 20 7946 0018"));
    const QImage clock = LookAlikePictures::clockFace(10, 10);
    const QImage bill = LookAlikePictures::invoice(QStringLiteral("2024-0117"), QStringLiteral("128.40"));
    const QImage seven = LookAlikePictures::playingCard(QStringLiteral("7"), 7);
    const QImage dice = LookAlikePictures::dice({3, 5, 2, 6});
    const QImage line = LookAlikePictures::lineMap(3, 8, 12);
    const QList<Case> cases{
        {"photo q40", photo, Photos::jpeg(photo, 40)},
        {"photo halved", photo, Photos::png(Photos::half(photo))},
        {"photo brighter", photo, Photos::jpeg(Photos::brighter(photo))},
        {"photo darker", photo, Photos::jpeg(Photos::darker(photo))},
        {"photo grey", photo, Photos::jpeg(Photos::grey(photo))},
        {"photo cropped 3 %", photo, Photos::jpeg(Photos::cropped(photo, 3))},
        {"photo warm", photo, Photos::jpeg(LookAlikePictures::filtered(photo, Filter::Warm))},
        {"photo cool", photo, Photos::jpeg(LookAlikePictures::filtered(photo, Filter::Cool))},
        {"meme q40", meme, Photos::jpeg(meme, 40)},
        {"meme sepia", meme, Photos::jpeg(LookAlikePictures::filtered(meme, Filter::Sepia))},
        {"glyph q40", red, Photos::jpeg(red, 40)},
        // Neither colour nor the rest of the picture tells what grey the
        // glyph, the felt or the lines must turn: they only look alike.
        {"glyph grey", red, Photos::jpeg(Photos::grey(red))},
        {"stars halved", stars, Photos::jpeg(Photos::half(stars))},
        {"code cropped 3 %", code, Photos::png(Photos::cropped(code, 3))},
        // Pictures of one layout whose other members differ in a few small
        // marks: their own copies still pass.
        {"business card q40", card, Photos::jpeg(card, 40)},
        {"business card halved", card, Photos::png(Photos::half(card))},
        {"clock halved", clock, Photos::jpeg(Photos::half(clock))},
        {"clock brighter", clock, Photos::jpeg(Photos::brighter(clock))},
        {"invoice q40", bill, Photos::jpeg(bill, 40)},
        {"invoice grey", bill, Photos::png(Photos::grey(bill))},
        {"playing card halved", seven, Photos::jpeg(Photos::half(seven))},
        {"dice brighter", dice, Photos::jpeg(Photos::brighter(dice))},
        {"dice darker", dice, Photos::jpeg(Photos::darker(dice))},
        {"dice halved", dice, Photos::jpeg(Photos::half(dice))},
        {"transit line brighter", line, Photos::jpeg(Photos::brighter(line))},
        {"transit line darker", line, Photos::jpeg(Photos::darker(line))},
        {"transit line grey", line, Photos::jpeg(Photos::grey(line))},
    };
    const QSet<QString> untold{"glyph grey", "dice brighter", "transit line grey"};
    for (const Case& c : cases) {
        const CopyCheck::Likeness likeness =
            CopyCheck::compare(prepared(Photos::png(c.original)), prepared(c.copy));
        if (untold.contains(QString::fromUtf8(c.name)))
            EXPECT_EQ(CopyCheck::answer(likeness), CopyCheck::Answer::CannotTell) << c.name << ": " << said(likeness);
        else
            EXPECT_TRUE(CopyCheck::isCopy(likeness)) << c.name << ": " << said(likeness);
    }
}

TEST(CopyCheckTest, PicturesThatOnlyLookAlikeAreNoCopies)
{
    struct Case {
        const char* name;
        QImage a;
        QImage b;
    };
    const QImage photo = Photos::photo(3);
    const QList<Case> cases{
        {"red and blue glyph", LookAlikePictures::glyph(QColor(220, 30, 30)),
         LookAlikePictures::glyph(QColor(30, 60, 220))},
        {"red and green glyph", LookAlikePictures::glyph(QColor(220, 30, 30)),
         LookAlikePictures::glyph(QColor(20, 160, 40))},
        {"two star fields", LookAlikePictures::starField(1), LookAlikePictures::starField(2)},
        {"two codes", LookAlikePictures::code(1), LookAlikePictures::code(2)},
        {"one photo, other captions",
         LookAlikePictures::captioned(photo, QStringLiteral("MONDAY MORNING"), QStringLiteral("EVERY WEEK")),
         LookAlikePictures::captioned(photo, QStringLiteral("MY CAT WHEN"), QStringLiteral("THE BOX ARRIVES"))},
        {"two photos", Photos::photo(4), Photos::photo(5)},
        {"red and blue bottle", Photos::objectOnWhite(QColor::fromHsl(0, 170, 110)),
         Photos::objectOnWhite(QColor::fromHsl(230, 170, 110))},
    };
    for (const Case& c : cases) {
        const CopyCheck::Likeness likeness = CopyCheck::compare(prepared(Photos::png(c.a)), prepared(Photos::png(c.b)));
        EXPECT_FALSE(CopyCheck::isCopy(likeness)) << c.name << ": " << said(likeness);
    }
    // A print stored without its detail confirms nothing, not even itself.
    const CopyCheck::Prepared photoDetail = prepared(Photos::png(photo));
    EXPECT_FALSE(CopyCheck::isCopy(CopyCheck::Prepared(), photoDetail));
    EXPECT_FALSE(CopyCheck::isCopy(CopyCheck::Prepared(), CopyCheck::Prepared()));
    EXPECT_TRUE(CopyCheck::isCopy(photoDetail, photoDetail));
}

TEST(CopyCheckTest, AFiltersCastIsUndoneBeforeColoursAreComparedAndObjectsOfOtherColoursAreNoCopies)
{
    // A warm or cool filter over a white canvas or a pale sky tints it all
    // in one hue, as sepia does; objects of their own colour stand apart
    // from that hue once the cast is undone, whatever their size.
    struct Case {
        std::string name;
        QImage a;
        QByteArray b;
        bool copy;
    };
    using namespace LookAlikePictures;
    const QColor red(220, 30, 30), blue(30, 60, 220), green(20, 160, 40), orange(240, 150, 0), teal(0, 160, 170);
    auto jpeg = [](const QImage& picture, std::optional<Filter> filter = std::nullopt) {
        return Photos::jpeg(filter ? filtered(picture, *filter) : picture);
    };
    QList<Case> cases;
    const std::pair<Filter, const char*> filters[]{{Filter::Cool, "cool"}, {Filter::Warm, "warm"}, {Filter::Sepia, "sepia"}};
    // A sepia leaves a glyph of one colour only its grey, which tells
    // nothing on a plain ground: it only looks alike (see below).
    for (const QColor& colour : {red, blue, green, teal})
        for (const auto& [filter, named] : filters)
            cases.append({"a " + colour.name().toStdString() + " glyph and its " + named + " copy", glyph(colour),
                          jpeg(glyph(colour), filter), true});
    for (const auto& [filter, named] : filters)
        cases.append({std::string("a traffic light and its ") + named + " copy", trafficLight(1),
                      jpeg(trafficLight(1), filter), true});
    const QList<Case> different{
        {"a red glyph and a green one under a cool filter", glyph(red), jpeg(glyph(green), Filter::Cool), false},
        {"a blue glyph and a red one under a cool filter", glyph(blue), jpeg(glyph(red), Filter::Cool), false},
        {"a red glyph and a teal one under a cool filter", glyph(red), jpeg(glyph(teal), Filter::Cool), false},
        {"a green glyph and an orange one under a warm filter", glyph(green), jpeg(glyph(orange), Filter::Warm), false},
        {"a blue and a red glyph, both under a cool filter", QImage::fromData(jpeg(glyph(blue), Filter::Cool)),
         jpeg(glyph(red), Filter::Cool), false},
        {"traffic lights, red and amber lit", trafficLight(0), jpeg(trafficLight(1)), false},
        {"traffic lights, amber and green lit", trafficLight(1), jpeg(trafficLight(2)), false},
        {"traffic lights, red lit and green lit under a cool filter", trafficLight(0),
         jpeg(trafficLight(2), Filter::Cool), false},
        {"traffic lights, green lit and amber lit under a warm filter", trafficLight(2),
         jpeg(trafficLight(1), Filter::Warm), false},
    };
    cases += different;
    for (const Case& c : cases) {
        const CopyCheck::Likeness likeness = CopyCheck::compare(prepared(Photos::png(c.a)), prepared(c.b));
        if (c.copy && c.name.ends_with("glyph and its sepia copy"))
            EXPECT_EQ(CopyCheck::answer(likeness), CopyCheck::Answer::CannotTell) << c.name << ": " << said(likeness);
        else
            EXPECT_EQ(CopyCheck::isCopy(likeness), c.copy) << c.name << ": " << said(likeness);
    }
}

TEST(CopyCheckTest, PicturesOfOneOutlineThatDifferOnlyInTheColourOfOneSmallPlaceAreNoCopies)
{
    // A pin or a status dot of another colour weighs a few cells of a
    // wide canvas: its grey is the same, and the colours of the whole
    // hardly move. Copies made by an edit of the whole picture, a filter's
    // among them, are still copies.
    struct Case {
        std::string name;
        QImage a;
        QByteArray b;
        bool copy;
    };
    using namespace LookAlikePictures;
    const QColor red(215, 40, 40), blue(30, 90, 210), green(30, 150, 60), amber(235, 160, 0);
    const QImage map = pinnedMap(red), row = contact(green);
    QList<Case> cases{
        {"a map and its copy cropped 3 %", map, Photos::jpeg(Photos::cropped(map, 3)), true},
        {"maps with a red and a blue pin", map, Photos::png(pinnedMap(blue)), false},
        {"maps with a red and a green pin", map, Photos::jpeg(pinnedMap(green)), false},
        {"maps with a red pin and a blue one, halved", map, Photos::jpeg(Photos::half(pinnedMap(blue))), false},
        {"maps with a red pin and an amber one under a warm filter", map,
         Photos::jpeg(filtered(pinnedMap(amber), Filter::Warm)), false},
        {"maps with a red pin and a blue one under a cool filter", map,
         Photos::jpeg(filtered(pinnedMap(blue), Filter::Cool)), false},
        {"contacts with a green and an amber dot", row, Photos::png(contact(amber)), false},
        {"contacts with a green and a red dot", row, Photos::jpeg(contact(red)), false},
    };
    for (const auto& [name, picture] : {std::pair{"map", map}, std::pair{"contact", row}}) {
        const std::string named(name);
        cases.append({"a " + named + " and its q40 copy", picture, Photos::jpeg(picture, 40), true});
        cases.append({"a " + named + " and its halved copy", picture, Photos::jpeg(Photos::half(picture)), true});
        cases.append({"a " + named + " and its brighter copy", picture, Photos::jpeg(Photos::brighter(picture)), true});
        cases.append({"a " + named + " and its darker copy", picture, Photos::jpeg(Photos::darker(picture)), true});
        cases.append({"a " + named + " and its grey copy", picture, Photos::jpeg(Photos::grey(picture)), true});
        cases.append({"a " + named + " and its warm copy", picture, Photos::jpeg(filtered(picture, Filter::Warm)), true});
        cases.append({"a " + named + " and its cool copy", picture, Photos::jpeg(filtered(picture, Filter::Cool)), true});
        cases.append(
            {"a " + named + " and its sepia copy", picture, Photos::jpeg(filtered(picture, Filter::Sepia)), true});
    }
    // The map's pale ground fixes no tone map for its pin: its grey and
    // sepia copies only look alike.
    const std::set<std::string> untold{"a map and its grey copy", "a map and its sepia copy"};
    for (const Case& c : cases) {
        const CopyCheck::Likeness likeness = CopyCheck::compare(prepared(Photos::png(c.a)), prepared(c.b));
        if (untold.contains(c.name))
            EXPECT_EQ(CopyCheck::answer(likeness), CopyCheck::Answer::CannotTell) << c.name << ": " << said(likeness);
        else
            EXPECT_EQ(CopyCheck::isCopy(likeness), c.copy)
                << c.name << ": " << said(likeness) << ", places "
                << (likeness.placeColour ? std::to_string(*likeness.placeColour) : std::string("none"));
    }
}

TEST(CopyCheckTest, PicturesThatDifferOnlyInTheColourOfAMarkSmallerThanAPlaceAreNoCopies)
{
    // A status light of 16 pixels on a canvas of 1,600 covers a fifth of the
    // place of the colour map it lies in: lights of other colours, whose
    // greys are alike, differ there by less than a copy's places may. Copies
    // made by an edit of the whole picture keep the light's hue.
    struct Case {
        std::string name;
        QImage a;
        QByteArray b;
        bool copy;
    };
    using namespace LookAlikePictures;
    const QColor red(200, 40, 40), blue(40, 80, 220), green(40, 150, 70), amber(230, 170, 30);
    const QImage lit = statusLight(red);
    QList<Case> cases{
        {"a red and a blue light", lit, Photos::png(statusLight(blue)), false},
        {"a red and a green light", lit, Photos::png(statusLight(green)), false},
        {"a red and a blue light, re-encoded", lit, Photos::jpeg(statusLight(blue)), false},
        {"a red and a blue light, halved", lit, Photos::jpeg(Photos::half(statusLight(blue))), false},
        {"an amber and a blue light", statusLight(amber), Photos::png(statusLight(blue)), false},
        // A brightening that clips the light's colour leaves nothing to
        // tell by; a darkening clips nothing.
        {"a green and a red light, darker", statusLight(green), Photos::jpeg(Photos::darker(lit)), false},
        {"the red light q40", lit, Photos::jpeg(lit, 40), true},
        {"the red light halved", lit, Photos::jpeg(Photos::half(lit)), true},
        {"the red light brighter", lit, Photos::jpeg(Photos::brighter(lit)), true},
        {"the red light darker", lit, Photos::jpeg(Photos::darker(lit)), true},
        {"the red light cropped 3 %", lit, Photos::jpeg(Photos::cropped(lit, 3)), true},
        {"the red light warm", lit, Photos::jpeg(filtered(lit, Filter::Warm)), true},
        {"the red light cool", lit, Photos::jpeg(filtered(lit, Filter::Cool)), true},
        {"the red light grey", lit, Photos::jpeg(Photos::grey(lit)), true},
        {"the blue light q40", statusLight(blue), Photos::jpeg(statusLight(blue), 40), true},
        {"the green light halved", statusLight(green), Photos::jpeg(Photos::half(statusLight(green))), true},
    };
    for (const Case& c : cases) {
        const CopyCheck::Likeness likeness = CopyCheck::compare(prepared(Photos::png(c.a)), prepared(c.b));
        EXPECT_EQ(CopyCheck::isCopy(likeness), c.copy)
            << c.name << ": " << said(likeness) << ", places "
            << (likeness.placeColour ? std::to_string(*likeness.placeColour) : std::string("none"))
            << ", hue " << (likeness.placeHue ? std::to_string(*likeness.placeHue) : std::string("none"));
    }
}

TEST(CopyCheckTest, LightsOfOtherColoursOnAWhiteDeviceAreNoCopiesAndTheirCopiesAre)
{
    // A light on a white device colours its place so faintly, and so near
    // white, that neither the colours of the whole nor the colour of places
    // weigh it; what it adds to the white around it still holds its hue.
    // Copies made by an edit of the whole picture keep that hue. (A darker,
    // cool or grey copy of the red light is left out: the grey of places
    // cannot weigh so small a light, and it only looks alike.)
    struct Case {
        std::string name;
        QImage a;
        QByteArray b;
        bool copy;
    };
    using namespace LookAlikePictures;
    const QColor red(210, 50, 60), blue(50, 120, 200), green(90, 170, 60), teal(30, 170, 170);
    const QImage hub = whiteHub(red);
    const QList<Case> cases{
        {"a red and a blue light", hub, Photos::png(whiteHub(blue)), false},
        {"a red and a green light", hub, Photos::png(whiteHub(green)), false},
        {"a blue and a teal light", whiteHub(blue), Photos::png(whiteHub(teal)), false},
        {"a red and a blue light, re-encoded", hub, Photos::jpeg(whiteHub(blue), 40), false},
        {"a red and a green light, halved", hub, Photos::jpeg(Photos::half(whiteHub(green))), false},
        {"a green and a red light, darker", whiteHub(green), Photos::jpeg(Photos::darker(hub)), false},
        {"the red light q40", hub, Photos::jpeg(hub, 40), true},
        {"the red light halved", hub, Photos::jpeg(Photos::half(hub)), true},
        {"the red light cropped 2 %", hub, Photos::jpeg(Photos::cropped(hub, 2)), true},
        {"the blue light q40", whiteHub(blue), Photos::jpeg(whiteHub(blue), 40), true},
        {"the green light halved", whiteHub(green), Photos::jpeg(Photos::half(whiteHub(green))), true},
        {"the teal light grey", whiteHub(teal), Photos::jpeg(Photos::grey(whiteHub(teal))), true},
    };
    for (const Case& c : cases) {
        const CopyCheck::Likeness likeness = CopyCheck::compare(prepared(Photos::png(c.a)), prepared(c.b));
        EXPECT_EQ(CopyCheck::isCopy(likeness), c.copy)
            << c.name << ": " << said(likeness) << ", colour mark " << likeness.colourMark;
    }
}

TEST(CopyCheckTest, PicturesOfOneLayoutThatDifferInAFewSmallMarksAreNoCopies)
{
    // Alike everywhere but in a name, the hands, a few figures or a corner:
    // a copy differs a little everywhere or only at the very edge, these a
    // lot in a few places inside.
    struct Case {
        const char* name;
        QImage a;
        QImage b;
    };
    using namespace LookAlikePictures;
    const QList<Case> cases{
        {"business cards of two people", businessCard(QStringLiteral("Ada Lovelace"), QStringLiteral("+44 20 7946 0018")),
         businessCard(QStringLiteral("Alan Turing"), QStringLiteral("+44 20 7946 0957"))},
        {"business cards of one name, other numbers",
         businessCard(QStringLiteral("Ada Lovelace"), QStringLiteral("+44 20 7946 0018")),
         businessCard(QStringLiteral("Ada Lovelace"), QStringLiteral("+44 20 3141 5371"))},
        {"clocks at ten past and twenty-five past ten", clockFace(10, 10), clockFace(10, 25)},
        {"clocks at three and four", clockFace(3, 0), clockFace(4, 0)},
        {"invoices of other totals", invoice(QStringLiteral("2024-0117"), QStringLiteral("128.40")),
         invoice(QStringLiteral("2024-0342"), QStringLiteral("931.75"))},
        {"seven and eight of hearts", playingCard(QStringLiteral("7"), 7), playingCard(QStringLiteral("8"), 8)},
        {"two smooth photos", smoothPhoto(1), smoothPhoto(2)},
        // A pip more or less on a white face: no copy turns black pips white.
        {"dice with a six and a four", dice({3, 5, 2, 6}), dice({3, 5, 2, 4})},
        {"dice with a four and a five", dice({1, 2, 4, 3}), dice({1, 2, 5, 3})},
        {"transit lines with another stop marked", lineMap(3, 8, 12), lineMap(4, 8, 12)},
        {"transit lines with other stops marked", lineMap(0, 11, 7), lineMap(6, 2, 7)},
    };
    for (const Case& c : cases) {
        const CopyCheck::Likeness likeness = CopyCheck::compare(prepared(Photos::png(c.a)), prepared(Photos::png(c.b)));
        EXPECT_FALSE(CopyCheck::isCopy(likeness)) << c.name << ": " << said(likeness);
    }
}

TEST(CopyCheckTest, PicturesThatDifferOnlyInATickInGreyAreNotConfirmedAndTheirCopiesAre)
{
    // A tick in another box, one tick more, a tick and none: the rest of the
    // page is the same to the pixel, the tick a thin black line beside the
    // box's own strong edges, and no colour could tell.
    using namespace LookAlikePictures;
    const QImage third = checklist({false, false, true, false, false, false, false, false});
    const QImage sixth = checklist({false, false, false, false, false, true, false, false});
    const QImage none = checklist({false, false, false, false, false, false, false, false});
    const QImage two = checklist({true, false, false, true, false, false, false, false});
    const QImage three = checklist({true, false, false, true, false, false, true, false});
    struct Case {
        const char* name;
        QByteArray a;
        QByteArray b;
    };
    const QList<Case> different{
        {"a tick in another box", Photos::png(third), Photos::png(sixth)},
        {"a tick and none", Photos::png(third), Photos::png(none)},
        {"one tick more", Photos::png(two), Photos::png(three)},
        {"one tick more, re-encoded", Photos::png(two), Photos::jpeg(three, 40)},
        {"a tick in another box, halved", Photos::png(third), Photos::jpeg(Photos::half(sixth))},
        // Not the other way round: a lighter picture without a faint mark
        // may be a brightened copy that lost it.
        {"a tick and none, darker", Photos::png(third), Photos::jpeg(Photos::darker(none))},
    };
    for (const Case& c : different) {
        const CopyCheck::Likeness likeness = CopyCheck::compare(prepared(c.a), prepared(c.b));
        EXPECT_FALSE(CopyCheck::isCopy(likeness)) << c.name << ": " << said(likeness) << ", mark " << likeness.mark;
    }
    const QList<Case> copies{
        {"q40", {}, Photos::jpeg(third, 40)},
        {"halved", {}, Photos::jpeg(Photos::half(third))},
        {"brighter", {}, Photos::jpeg(Photos::brighter(third))},
        {"darker", {}, Photos::jpeg(Photos::darker(third))},
        {"grey", {}, Photos::jpeg(Photos::grey(third))},
        {"cut 2 % at the bottom right", {}, Photos::jpeg(third.copy(0, 0, third.width() * 98 / 100, third.height() * 98 / 100))},
        {"warm", {}, Photos::jpeg(filtered(third, Filter::Warm))},
        {"cool", {}, Photos::jpeg(filtered(third, Filter::Cool))},
    };
    for (const Case& c : copies) {
        const CopyCheck::Likeness likeness = CopyCheck::compare(prepared(Photos::png(third)), prepared(c.b));
        EXPECT_TRUE(CopyCheck::isCopy(likeness)) << c.name << ": " << said(likeness) << ", mark " << likeness.mark;
    }
}

TEST(CopyCheckTest, AnObjectWhoseGreyIsNotWhatItsColourTurnsIntoIsNoCopyOfAGreyOrSepiaPicture)
{
    // A grey or sepia copy has lost the colours that would tell one chart
    // from another of the same outline; its grey has not. A dark red chip
    // turns a dark grey under every conversion tools use, a yellow one a
    // light grey: against the greys of the rest, made by the same
    // conversion and tone map, the chip's grey tells.
    struct Case {
        std::string name;
        QImage a;
        QByteArray b;
        bool copy;
    };
    auto chart = [](const QColor& chip) {
        QImage image(900, 600, QImage::Format_RGB32);
        image.fill(QColor(248, 248, 246));
        QPainter p(&image);
        for (int patch = 0; patch < 6; ++patch)
            p.fillRect(QRect(60 + patch * 130, 60, 110, 110), QColor::fromHsv(0, 0, 30 + patch * 40));
        p.fillRect(QRect(60, 230, 500, 300), chip);
        p.setPen(QPen(QColor(40, 40, 40), 4));
        p.drawRect(QRect(600, 230, 240, 300));
        return image;
    };
    // Grey as tools make it: Rec. 709 luma of the encoded channels (ImageMagick's Gray).
    auto luma = [](const QImage& picture) {
        QImage image = picture.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int v = int(std::lround(0.2126 * qRed(line[x]) + 0.7152 * qGreen(line[x]) + 0.0722 * qBlue(line[x])));
                line[x] = qRgb(v, v, v);
            }
        }
        return image;
    };
    using LookAlikePictures::filtered;
    const QColor darkRed(150, 20, 20), yellow(230, 210, 60), navy(20, 30, 110), paleGreen(150, 220, 150);
    QList<Case> cases{
        {"a dark red chip and the grey copy of a yellow one", chart(darkRed), Photos::jpeg(Photos::grey(chart(yellow))), false},
        {"a yellow chip and the grey copy of a dark red one", chart(yellow), Photos::jpeg(Photos::grey(chart(darkRed))), false},
        {"a navy chip and the luma copy of a pale green one", chart(navy), Photos::jpeg(luma(chart(paleGreen))), false},
        {"a pale green chip and the sepia copy of a navy one", chart(paleGreen),
         Photos::jpeg(filtered(chart(navy), Filter::Sepia)), false},
        {"a dark red chip and the halved grey copy of a yellow one", chart(darkRed),
         Photos::jpeg(Photos::half(Photos::grey(chart(yellow)))), false},
    };
    for (const QColor& chip : {darkRed, yellow, navy, paleGreen}) {
        const std::string named = chip.name().toStdString();
        cases.append({"a " + named + " chip and its grey copy", chart(chip), Photos::jpeg(Photos::grey(chart(chip))), true});
        cases.append({"a " + named + " chip and its luma copy", chart(chip), Photos::jpeg(luma(chart(chip))), true});
        // (A sepia turns the yellow chip and the light patches white alike,
        // and so their outline, which no check of the grey can weigh.)
        if (chip != yellow)
            cases.append({"a " + named + " chip and its sepia copy", chart(chip),
                          Photos::jpeg(filtered(chart(chip), Filter::Sepia)), true});
        cases.append({"a " + named + " chip and its halved grey copy", chart(chip),
                      Photos::jpeg(Photos::half(Photos::grey(chart(chip)))), true});
        cases.append({"a " + named + " chip and its darker grey copy", chart(chip),
                      Photos::jpeg(Photos::darker(Photos::grey(chart(chip)))), true});
    }
    for (const Case& c : cases) {
        const CopyCheck::Likeness likeness = CopyCheck::compare(prepared(Photos::png(c.a)), prepared(c.b));
        EXPECT_EQ(CopyCheck::isCopy(likeness), c.copy)
            << c.name << ": " << said(likeness) << ", greys "
            << (likeness.placeGrey ? std::to_string(*likeness.placeGrey) : std::string("none"));
    }
}

TEST(CopyGroupsTest, AGroupHoldsOnlyConfirmedCopiesOfItsKeeperAndStopsWhenAsked)
{
    const QImage photo = Photos::photo(6);
    const QImage other = LookAlikePictures::captioned(photo, QStringLiteral("NOT THE"), QStringLiteral("SAME"));
    // 0 and 2 are copies of the photo; 1 and 3 of the captioned one, which
    // only looks like it; 4 stands alone.
    const QList<QByteArray> files{Photos::png(photo), Photos::png(other), Photos::jpeg(photo, 40),
                                  Photos::jpeg(Photos::half(other)), Photos::png(Photos::photo(7))};
    std::vector<FeaturePrint::Print> prints;
    std::vector<CopyCheck::Prepared> details;
    for (const QByteArray& bytes : files) {
        const FeaturePrint::Described made = described(bytes);
        prints.push_back(made.print);
        details.emplace_back(made.detail);
    }
    // Every print linked, as pictures of one layout are.
    std::vector<FeaturePrint::Print> linked(prints.size(), prints.front());
    auto first = [](const QList<int>&) { return qsizetype(0); };
    const std::optional<QList<CopyGroups::Found>> groups = CopyGroups::find(linked, details, 0.45f, first, {});
    ASSERT_TRUE(groups);
    ASSERT_EQ(groups->size(), 2);
    EXPECT_EQ(groups->at(0).members, (QList<int>{0, 2}));
    EXPECT_EQ(groups->at(0).keeper, 0);
    EXPECT_EQ(groups->at(1).members, (QList<int>{1, 3}));

    // A cancel while the groups are made: nothing, at once.
    CancellationToken token;
    auto cancelling = [&](const QList<int>&) {
        token.cancel();
        return qsizetype(0);
    };
    EXPECT_FALSE(CopyGroups::find(linked, details, 0.45f, cancelling, token));
    CancellationToken cancelled;
    cancelled.cancel();
    EXPECT_FALSE(CopyGroups::find(linked, details, 0.45f, first, cancelled));
}
