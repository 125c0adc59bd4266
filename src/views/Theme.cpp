/*
 * Defines the application's colours, fonts and text formats for C++ and QML. Fixed colours are
 * light/dark pairs built once in function-local statics. A tint that must read as text, or carry a
 * label as a fill, is adjusted by stepping its HSL lightness until the WCAG contrast from contrast
 * reaches textContrast on the grounds it sits on. Static members serve C++ callers; the const
 * members called from QML resolve those pairs for one appearance, parse kind and style names, and
 * cache adjusted tints per colour and appearance in inks_ and fills_. Theme relays Appearance's
 * dark changes as its own signal.
 */
#include "Theme.h"

#include "Appearance.h"
#include "Formatters.h"
#include "QmlSingleton.h"
#include "Symbols.h"
#include "platform/DisplayLocale.h"

#include <QDate>
#include <QGuiApplication>
#include <QHash>
#include <QLocale>
#include <QPalette>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// The colour with an alpha taken from opacity in 0 … 1: 0x000000 at 0.07 is black at 7%.
QColor hex(QRgb rgb, double opacity = 1)
{
    QColor color = QColor::fromRgb(rgb);
    color.setAlphaF(float(opacity));
    return color;
}

ThemeColor pair(QRgb light, QRgb dark) { return Theme::dynamicColor(hex(light), hex(dark)); }

// Sizes are in points of the interface, which are its logical pixels (a
// 13-point body text is 13 pixels high at scale 1, as the layout's sizes are).
QFont roundedFont(double points, QFont::Weight weight)
{
    QFont font = QGuiApplication::font();
    // Whole pixels only: lround turns 12.5 into 13.
    font.setPixelSize(int(std::lround(points)));
    font.setWeight(weight);
    return font;
}

} // namespace

Theme::Theme(Appearance& appearance, QObject* parent) : QObject(parent), appearance_(appearance)
{
    // Appearance decides dark; Theme only relays the change, so bindings on Theme.dark update.
    connect(&appearance_, &Appearance::darkChanged, this, &Theme::darkChanged);
}

Theme* Theme::create(QQmlEngine* engine, QJSEngine*)
{
    return QmlSingleton::take<Theme>(engine);
}

// Read from Appearance on each call; Theme keeps no copy.
bool Theme::dark() const { return appearance_.dark(); }

ThemeColor Theme::dynamicColor(const QColor& light, const QColor& dark) { return ThemeColor{light, dark, false}; }

const ThemeColor& Theme::background()
{
    // Each fixed colour is built on its first call and returned by reference from then on.
    static const ThemeColor color = pair(0xFAF7F3, 0x1A1816);
    return color;
}

const ThemeColor& Theme::surface()
{
    static const ThemeColor color = pair(0xFFFFFF, 0x252220);
    return color;
}

const ThemeColor& Theme::surfaceRaised()
{
    static const ThemeColor color = pair(0xFFFFFF, 0x2D2A27);
    return color;
}

const ThemeColor& Theme::border()
{
    // Hairlines and fills are translucent, black over light and white over dark, so they tint
    // whatever ground lies beneath.
    static const ThemeColor color = dynamicColor(hex(0x000000, 0.07), hex(0xFFFFFF, 0.08));
    return color;
}

const ThemeColor& Theme::subtleFill()
{
    static const ThemeColor color = dynamicColor(hex(0x000000, 0.04), hex(0xFFFFFF, 0.06));
    return color;
}

const ThemeColor& Theme::pageEdge()
{
    static const ThemeColor color = dynamicColor(hex(0x000000, 0.2), hex(0xFFFFFF, 0.16));
    return color;
}

const ThemeColor& Theme::ink()
{
    static const ThemeColor color = pair(0x1F1B18, 0xF4EFEA);
    return color;
}

const ThemeColor& Theme::accent()
{
    static const ThemeColor color = pair(0xA36500, 0xF4A300);
    return color;
}

const ThemeColor& Theme::recording()
{
    static const ThemeColor color = pair(0xE5484D, 0xFF6369);
    return color;
}

const ThemeColor& Theme::speakerMe()
{
    static const ThemeColor color = pair(0xC8553D, 0xF2A07A);
    return color;
}

const ThemeColor& Theme::speakerThem()
{
    static const ThemeColor color = pair(0x3B6FD8, 0x7AA7FF);
    return color;
}

const QColor& Theme::brand()
{
    static const QColor color = hex(0xF4A300);
    return color;
}

// These tints are built anew on each call, unlike the cached colours above.
ThemeColor Theme::coral() { return pair(0xF2683F, 0xFF8A66); }
ThemeColor Theme::violet() { return pair(0x7C5CE6, 0xA48BFF); }
ThemeColor Theme::pink() { return pair(0xE0457B, 0xF576A2); }
ThemeColor Theme::blue() { return pair(0x2F74E0, 0x6AA2FF); }
ThemeColor Theme::amber() { return pair(0xE09416, 0xF7B84A); }
ThemeColor Theme::teal() { return pair(0x13A58F, 0x3FD2BA); }
ThemeColor Theme::gray() { return pair(0x6B7280, 0x9CA3AF); }
ThemeColor Theme::clay() { return pair(0x8A6A4F, 0xC9A88A); }
ThemeColor Theme::slate() { return pair(0x5B6B8C, 0x9DB0D6); }
ThemeColor Theme::cyan() { return pair(0x0E9AA7, 0x45C9D4); }
ThemeColor Theme::sky() { return pair(0x4C8DF6, 0x7AB0FF); }
ThemeColor Theme::green() { return pair(0x34C759, 0x30D158); }

const ThemeGradient& Theme::brandGradient()
{
    // The brand gradient is the same in both appearances, while the accent gradient uses darker
    // stops in the light one.
    static const ThemeGradient gradient{pair(0xF4A300, 0xF4A300), pair(0xE57A2C, 0xE57A2C)};
    return gradient;
}

const ThemeGradient& Theme::accentGradient()
{
    static const ThemeGradient gradient{pair(0xC27A00, 0xF4A300), pair(0xA84E1E, 0xE57A2C)};
    return gradient;
}

const QFont& Theme::heroFont()
{
    static const QFont font = roundedFont(30, QFont::Bold);
    return font;
}

const QFont& Theme::pageTitleFont()
{
    static const QFont font = roundedFont(26, QFont::Bold);
    return font;
}

const QFont& Theme::sectionFont()
{
    // The headline style: body size, semibold.
    static const QFont font = roundedFont(13, QFont::DemiBold);
    return font;
}

const QFont& Theme::statFont()
{
    static const QFont font = roundedFont(22, QFont::DemiBold);
    return font;
}

QString Theme::kindSymbol(FileKind kind)
{
    // Other, and any value outside the listed cases, falls through to doc.fill.
    switch (kind) {
    case FileKind::Image:
        return QStringLiteral("photo.fill");
    case FileKind::Video:
        return QStringLiteral("play.rectangle.fill");
    case FileKind::Audio:
        return QStringLiteral("music.note");
    case FileKind::Document:
        return QStringLiteral("doc.text.fill");
    case FileKind::Archive:
        return QStringLiteral("archivebox.fill");
    case FileKind::App:
        return QStringLiteral("app.badge.fill");
    case FileKind::Other:
        break;
    }
    return QStringLiteral("doc.fill");
}

ThemeColor Theme::kindColor(FileKind kind)
{
    switch (kind) {
    case FileKind::Image:
        return coral();
    case FileKind::Video:
        return violet();
    case FileKind::Audio:
        return pink();
    case FileKind::Document:
        return blue();
    case FileKind::Archive:
        return amber();
    case FileKind::App:
        return teal();
    case FileKind::Other:
        break;
    }
    return gray();
}

ThemeColor Theme::sourceColor(const QString& sourceID)
{
    // Known source ids with their light and dark colours; ids must match exactly, case included.
    static const QHash<QString, std::pair<QRgb, QRgb>> colors = {
        {QStringLiteral("gmail"), {0xD93025, 0xFF6B5E}},    {QStringLiteral("drive"), {0x1E8E3E, 0x4CC26E}},
        {QStringLiteral("chatgpt"), {0x10A37F, 0x3CCBA5}},  {QStringLiteral("claude"), {0xC8553D, 0xF2A07A}},
        {QStringLiteral("canva"), {0x7D2AE8, 0xA86BFF}},    {QStringLiteral("x"), {0x111111, 0xE7E7E7}},
        {QStringLiteral("slack"), {0x611F69, 0xC27BCB}},    {QStringLiteral("whatsapp"), {0x1FA855, 0x4FD683}},
        {QStringLiteral("github"), {0x24292F, 0xD0D7DE}},   {QStringLiteral("dropbox"), {0x0061FE, 0x5C9BFF}},
        {QStringLiteral("notion"), {0x2F2F2F, 0xDADADA}},   {QStringLiteral("figma"), {0xA259FF, 0xC08CFF}},
        {QStringLiteral("outlook"), {0x0F6CBD, 0x5AA9F0}},  {QStringLiteral("telegram"), {0x229ED9, 0x5CC2F2}},
        {QStringLiteral("discord"), {0x5865F2, 0x8E98FF}},  {QStringLiteral("airdrop"), {0x0A84FF, 0x64B1FF}},
        {QStringLiteral("icloud"), {0x0A84FF, 0x64B1FF}},   {QStringLiteral("messages"), {0x34C759, 0x5EE07F}},
    };
    const auto found = colors.constFind(sourceID);
    // Unknown sources are gray.
    if (found == colors.constEnd())
        return gray();
    return pair(found->first, found->second);
}

QString Theme::relativeDate(const std::optional<QDateTime>& date, const QDateTime& now)
{
    // A missing or invalid date shows an em dash.
    if (!date || !date->isValid())
        return QStringLiteral("\u2014");
    const QLocale locale = DisplayLocale::current();
    // Both times are taken in local time, so "Today" follows the local calendar day.
    const QDateTime local = date->toLocalTime();
    const QDateTime localNow = now.toLocalTime();
    const QString time = locale.toString(local.time(), QLocale::ShortFormat);
    if (local.date() == localNow.date())
        return QStringLiteral("Today, ") + time;
    if (local.date() == localNow.date().addDays(-1))
        return QStringLiteral("Yesterday, ") + time;
    // By calendar days: a weekday name stands for the last six days only, so
    // that it never names today's weekday of a week ago, nor a day to come.
    const int64_t daysBack = local.date().daysTo(localNow.date());
    // Two to six days back names the weekday: with now on a Thursday, a Monday date is 3 days back
    // and shows its weekday and time. Future dates beyond today and dates a week or more back show
    // the abbreviated date.
    if (daysBack >= 2 && daysBack <= 6)
        return locale.toString(local, QStringLiteral("dddd")) + QLatin1Char(' ') + time;
    return locale.toString(local.date(), Formatters::abbreviatedDateFormat(locale));
}

QString Theme::durationText(double seconds)
{
    if (!std::isfinite(seconds))
        return QStringLiteral("\u2014");
    // Rounded to whole seconds first, so 59.6 shows as 1:00.
    const double rounded = std::round(seconds);
    // Magnitudes of 9.2e18 or more would not fit a long long, so they also show the em dash.
    if (std::fabs(rounded) >= 9.2e18)
        return QStringLiteral("\u2014");
    const long long total = static_cast<long long>(rounded);
    // A negative duration formats its magnitude after a minus: -75 becomes -1:15.
    if (total < 0)
        return QStringLiteral("-") + durationText(double(-total));
    // Under an hour the form is m:ss with the minutes unpadded; from an hour on it is h:mm:ss, so
    // 3725 is 1:02:05.
    if (total < 3600)
        return QString::asprintf("%lld:%02lld", total / 60, total % 60);
    return QString::asprintf("%lld:%02lld:%02lld", total / 3600, (total % 3600) / 60, total % 60);
}

QFont Theme::textFont(TextStyle style, QFont::Weight weight)
{
    switch (style) {
    case TextStyle::Body:
        return roundedFont(13, weight);
    case TextStyle::Callout:
        return roundedFont(12, weight);
    case TextStyle::Caption:
    case TextStyle::Caption2:
        return roundedFont(10, weight);
    case TextStyle::Title3:
        return roundedFont(15, weight);
    case TextStyle::Headline:
        // Headline turns a normal weight into semibold but keeps any other weight asked for.
        return roundedFont(13, weight == QFont::Normal ? QFont::DemiBold : weight);
    }
    // Reached only for a value outside the enumerators.
    return roundedFont(13, weight);
}

const ThemeColor& Theme::secondaryInk()
{
    // Ink thinned no further than a contrast of about 5.7:1 on every background (WCAG asks 4.5:1).
    static const ThemeColor color = dynamicColor(hex(0x1F1B18, 0.68), hex(0xF4EFEA, 0.64));
    return color;
}

const ThemeColor& Theme::tertiaryInk()
{
    // Fainter than the secondary ink, yet still readable text: at least 4.5:1 on every background.
    static const ThemeColor color = dynamicColor(hex(0x1F1B18, 0.62), hex(0xF4EFEA, 0.56));
    return color;
}

// WCAG contrast ratio, from 1 for equal colours to 21 for black against white. The text's alpha is
// first blended over the ground, so a translucent ink is judged as it is drawn; the ground's own
// alpha is ignored.
double Theme::contrast(const QColor& text, const QColor& ground)
{
    // Converts an sRGB channel to linear light, as WCAG's relative luminance defines it.
    const auto channel = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const double a = text.alphaF();
    const auto mixed = [a](double front, double back) { return front * a + back * (1 - a); };
    const auto luminance = [&](double r, double g, double b) {
        return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
    };
    const double lit = luminance(mixed(text.redF(), ground.redF()), mixed(text.greenF(), ground.greenF()),
                                 mixed(text.blueF(), ground.blueF()));
    const double back = luminance(ground.redF(), ground.greenF(), ground.blueF());
    // The lighter luminance over the darker, each plus 0.05: white on black gives 1.05 / 0.05 =
    // 21.
    return (std::max(lit, back) + 0.05) / (std::min(lit, back) + 0.05);
}

namespace {
// The tint as text in one appearance: its lightness moved away from the
// grounds one percent at a time until the worst of them reads.
QColor readableTint(const QColor& tint, bool dark)
{
    // Alpha is dropped, so the ink is judged and returned opaque.
    const QColor opaque = QColor::fromRgb(tint.rgb());
    QList<QColor> grounds;
    // Builds six grounds: each of the three surfaces bare, and the same surface with the tint
    // washed over it at tintWash.
    for (const ThemeColor* ground : {&Theme::background(), &Theme::surface(), &Theme::surfaceRaised()}) {
        const QColor bare = ground->resolved(dark);
        grounds.append(bare);
        // The wash over the ground, as the screens blend it.
        const double a = Theme::tintWash;
        grounds.append(QColor::fromRgbF(float(opaque.redF() * a + bare.redF() * (1 - a)),
                                        float(opaque.greenF() * a + bare.greenF() * (1 - a)),
                                        float(opaque.blueF() * a + bare.blueF() * (1 - a))));
    }
    // The weakest contrast over all grounds, which the ink must lift to textContrast.
    const auto worst = [&](const QColor& ink) {
        double least = std::numeric_limits<double>::max();
        for (const QColor& ground : grounds)
            least = std::min(least, Theme::contrast(ink, ground));
        return least;
    };
    // Hue and saturation stay fixed and only lightness moves, so the ink keeps the tint's colour.
    const float hue = opaque.hslHueF();
    const float saturation = opaque.hslSaturationF();
    float lightness = opaque.lightnessF();
    QColor ink = opaque;
    // The light appearance darkens and the dark one lightens, one percent per step. The walk stops
    // when the weakest ground reaches textContrast or lightness hits 0 or 1, and the last step is
    // returned whatever its contrast.
    while (worst(ink) < Theme::textContrast && lightness > 0 && lightness < 1) {
        lightness = std::clamp(lightness + (dark ? 0.01F : -0.01F), 0.0F, 1.0F);
        // Whole 8-bit values, as the colour is drawn.
        ink = QColor::fromRgb(QColor::fromHslF(hue, saturation, lightness).rgb());
    }
    return ink;
}

// The tint as a button's fill in one appearance (Theme::buttonFill).
QColor readableFill(const QColor& tint, bool dark)
{
    const QColor opaque = QColor::fromRgb(tint.rgb());
    // A fill reads when its label passes textContrast both on the fill and on the fill darkened by
    // pressedDarker, so the button stays readable while pressed.
    const auto reads = [](const QColor& fill) {
        const QColor label = Theme::labelOn(fill);
        return Theme::contrast(label, fill) >= Theme::textContrast &&
               Theme::contrast(label, fill.darker(Theme::pressedDarker)) >= Theme::textContrast;
    };
    const float hue = opaque.hslHueF();
    const float saturation = opaque.hslSaturationF();
    float lightness = opaque.lightnessF();
    QColor fill = opaque;
    // Same walk as readableTint: darker in the light appearance, lighter in the dark one, until
    // the label reads or lightness reaches an end.
    while (!reads(fill) && lightness > 0 && lightness < 1) {
        lightness = std::clamp(lightness + (dark ? 0.01F : -0.01F), 0.0F, 1.0F);
        fill = QColor::fromRgb(QColor::fromHslF(hue, saturation, lightness).rgb());
    }
    return fill;
}
} // namespace

ThemeColor Theme::textInk(const ThemeColor& tint)
{
    // A tint that follows the accent is worked out from the accent's own pair.
    if (tint.followsAccent)
        return textInk(accent());
    // Each side is adjusted for its own appearance.
    return ThemeColor{readableTint(tint.light, false), readableTint(tint.dark, true), false};
}

const ThemeColor& Theme::accentInk()
{
    // The lightness walks run once per ink, on first use.
    static const ThemeColor color = textInk(accent());
    return color;
}

const ThemeColor& Theme::warningInk()
{
    static const ThemeColor color = textInk(amber());
    return color;
}

const ThemeColor& Theme::failureInk()
{
    static const ThemeColor color = textInk(recording());
    return color;
}

const ThemeColor& Theme::linkInk()
{
    static const ThemeColor color = textInk(blue());
    return color;
}

const ThemeColor& Theme::speakerMeInk()
{
    static const ThemeColor color = textInk(speakerMe());
    return color;
}

const ThemeColor& Theme::speakerThemInk()
{
    static const ThemeColor color = textInk(speakerThem());
    return color;
}

QColor Theme::labelOn(const QColor& fill)
{
    // The fill's alpha is dropped. White wins ties; otherwise the label is the light appearance's
    // near-black ink.
    const QColor opaque = QColor::fromRgb(fill.rgb());
    const QColor dark = ink().resolved(false);
    return contrast(Qt::white, opaque) >= contrast(dark, opaque) ? QColor(Qt::white) : dark;
}

ThemeColor Theme::buttonFill(const ThemeColor& tint)
{
    if (tint.followsAccent)
        return buttonFill(accent());
    return ThemeColor{readableFill(tint.light, false), readableFill(tint.dark, true), false};
}

QColor Theme::fillOf(const QColor& tint, bool dark) const
{
    // Cached per tint, alpha included, and per appearance; a miss runs readableFill once and
    // stores the result.
    const QPair<QRgb, bool> key(tint.rgba(), dark);
    auto known = fills_.constFind(key);
    if (known == fills_.constEnd())
        known = fills_.insert(key, readableFill(tint, dark));
    return *known;
}

QColor Theme::inkOf(const QColor& tint, bool dark) const
{
    // Text inks use the same cache scheme, through readableTint.
    const QPair<QRgb, bool> key(tint.rgba(), dark);
    auto known = inks_.constFind(key);
    if (known == inks_.constEnd())
        known = inks_.insert(key, readableTint(tint, dark));
    return *known;
}

QFont Theme::font(const QString& style, int weight) const
{
    static const QHash<QString, TextStyle> styles{
        {QStringLiteral("body"), TextStyle::Body},         {QStringLiteral("callout"), TextStyle::Callout},
        {QStringLiteral("caption"), TextStyle::Caption},   {QStringLiteral("caption2"), TextStyle::Caption2},
        {QStringLiteral("title3"), TextStyle::Title3},     {QStringLiteral("headline"), TextStyle::Headline},
    };
    // Held to 100 … 900, the span of QFont::Weight; unknown style names fall back to body.
    const int bounded = std::clamp(weight, 100, 900);
    return textFont(styles.value(style, TextStyle::Body), QFont::Weight(bounded));
}

QColor Theme::kindColor(const QString& kind, bool dark) const
{
    // Unknown kind names give Other's gray.
    return kindColor(FileKinds::fromString(kind).value_or(FileKind::Other)).resolved(dark);
}

QColor Theme::sourceColor(const QString& sourceID, bool dark) const { return sourceColor(sourceID).resolved(dark); }

QString Theme::relativeDateText(const QVariant& date) const
{
    // An undefined or null value, or one that cannot become a date, shows the em dash through
    // relativeDate.
    if (!date.isValid() || date.isNull() || !date.canConvert<QDateTime>())
        return relativeDate(std::nullopt);
    return relativeDate(date.toDateTime());
}

QString Theme::fileSize(qint64 bytes) const { return Formatters::fileSize(bytes); }

QString Theme::count(qint64 value) const { return Formatters::count(value); }

QString Theme::counted(qint64 value, const QString& one, const QString& many) const
{
    return Formatters::counted(value, one, many);
}

QString Theme::compactCount(qint64 value) const { return Formatters::compactCount(value); }

// The URL under which SymbolImageProvider serves this symbol in this colour.
QString Theme::symbol(const QString& name, const QColor& color) const { return Symbols::imageSource(name, color); }

QPalette Theme::palette() const
{
    QPalette palette;
    const QColor window = resolve(background());
    const QColor base = resolve(surface());
    const QColor text = resolve(ink());
    const QColor highlight = resolve(accent());
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, resolve(surfaceRaised()));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, resolve(surfaceRaised()));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, resolve(gray()));
    palette.setColor(QPalette::Highlight, highlight);
    // The accent is bright in the dark appearance, so selected text is black there and white in
    // the light one.
    palette.setColor(QPalette::HighlightedText, dark() ? QColor(Qt::black) : QColor(Qt::white));
    palette.setColor(QPalette::Link, resolve(linkInk()));
    // Every disabled text role uses the gray tint.
    palette.setColor(QPalette::Disabled, QPalette::Text, resolve(gray()));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, resolve(gray()));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, resolve(gray()));
    return palette;
}
