#pragma once

#include "ThemeColor.h"
#include "index/FileKind.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QObject>
#include <QPair>
#include <QPalette>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

class Appearance;
class QJSEngine;
class QQmlEngine;

// Two colours of a linear gradient from the top-leading to the bottom-trailing corner.
struct ThemeGradient {
    ThemeColor start;
    ThemeColor end;
    bool operator==(const ThemeGradient& other) const = default;
};

// The shared look of every screen. The static members are the named colours
// (each a light and a dark value), gradients, fonts, the colour of each file
// kind and download source, and the texts of list dates and durations; each
// constant is built once, on first use, from any thread. An instance is what
// QML reads as `Theme`: its colour properties are resolved for the current
// appearance and change with `dark`, so bindings follow the desktop.
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)
    Q_PROPERTY(QColor background READ backgroundNow NOTIFY darkChanged)
    Q_PROPERTY(QColor surface READ surfaceNow NOTIFY darkChanged)
    Q_PROPERTY(QColor surfaceRaised READ surfaceRaisedNow NOTIFY darkChanged)
    Q_PROPERTY(QColor border READ borderNow NOTIFY darkChanged)
    Q_PROPERTY(QColor subtleFill READ subtleFillNow NOTIFY darkChanged)
    Q_PROPERTY(QColor pageEdge READ pageEdgeNow NOTIFY darkChanged)
    Q_PROPERTY(QColor ink READ inkNow NOTIFY darkChanged)
    Q_PROPERTY(QColor accent READ accentNow NOTIFY darkChanged)
    Q_PROPERTY(QColor recording READ recordingNow NOTIFY darkChanged)
    Q_PROPERTY(QColor speakerMe READ speakerMeNow NOTIFY darkChanged)
    Q_PROPERTY(QColor speakerThem READ speakerThemNow NOTIFY darkChanged)
    Q_PROPERTY(QColor brand READ brandNow CONSTANT)
    Q_PROPERTY(QColor coral READ coralNow NOTIFY darkChanged)
    Q_PROPERTY(QColor violet READ violetNow NOTIFY darkChanged)
    Q_PROPERTY(QColor pink READ pinkNow NOTIFY darkChanged)
    Q_PROPERTY(QColor blue READ blueNow NOTIFY darkChanged)
    Q_PROPERTY(QColor amber READ amberNow NOTIFY darkChanged)
    Q_PROPERTY(QColor teal READ tealNow NOTIFY darkChanged)
    Q_PROPERTY(QColor gray READ grayNow NOTIFY darkChanged)
    Q_PROPERTY(QColor clay READ clayNow NOTIFY darkChanged)
    Q_PROPERTY(QColor slate READ slateNow NOTIFY darkChanged)
    Q_PROPERTY(QColor cyan READ cyanNow NOTIFY darkChanged)
    Q_PROPERTY(QColor sky READ skyNow NOTIFY darkChanged)
    Q_PROPERTY(QColor green READ greenNow NOTIFY darkChanged)
    Q_PROPERTY(QColor brandGradientStart READ brandGradientStartNow CONSTANT)
    Q_PROPERTY(QColor brandGradientEnd READ brandGradientEndNow CONSTANT)
    Q_PROPERTY(QColor accentGradientStart READ accentGradientStartNow NOTIFY darkChanged)
    Q_PROPERTY(QColor accentGradientEnd READ accentGradientEndNow NOTIFY darkChanged)
    Q_PROPERTY(QFont heroFont READ heroFontValue CONSTANT)
    Q_PROPERTY(QFont pageTitleFont READ pageTitleFontValue CONSTANT)
    Q_PROPERTY(QFont sectionFont READ sectionFontValue CONSTANT)
    Q_PROPERTY(QFont statFont READ statFontValue CONSTANT)
    // The hierarchical text colours and the system accent the shared views draw with.
    Q_PROPERTY(QColor secondaryInk READ secondaryInkNow NOTIFY darkChanged)
    Q_PROPERTY(QColor tertiaryInk READ tertiaryInkNow NOTIFY darkChanged)
    // Coloured text: the accent (links, Claude's marks and reasons), warnings,
    // failures, links to elsewhere and the two transcript speakers.
    Q_PROPERTY(QColor accentInk READ accentInkNow NOTIFY darkChanged)
    Q_PROPERTY(QColor warningInk READ warningInkNow NOTIFY darkChanged)
    Q_PROPERTY(QColor failureInk READ failureInkNow NOTIFY darkChanged)
    Q_PROPERTY(QColor linkInk READ linkInkNow NOTIFY darkChanged)
    Q_PROPERTY(QColor speakerMeInk READ speakerMeInkNow NOTIFY darkChanged)
    Q_PROPERTY(QColor speakerThemInk READ speakerThemInkNow NOTIFY darkChanged)
    Q_PROPERTY(QColor systemAccent READ systemAccentNow NOTIFY darkChanged)

    // The corner radii, spacings and margins the screens share, in logical pixels.
    Q_PROPERTY(int radiusXSmall READ radiusXSmallValue CONSTANT)
    Q_PROPERTY(int radiusSmall READ radiusSmallValue CONSTANT)
    Q_PROPERTY(int radiusMedium READ radiusMediumValue CONSTANT)
    Q_PROPERTY(int radiusCard READ radiusCardValue CONSTANT)
    Q_PROPERTY(int radiusLarge READ radiusLargeValue CONSTANT)
    Q_PROPERTY(int radiusXLarge READ radiusXLargeValue CONSTANT)
    Q_PROPERTY(int spacingHairline READ spacingHairlineValue CONSTANT)
    Q_PROPERTY(int spacingTight READ spacingTightValue CONSTANT)
    Q_PROPERTY(int spacingCompact READ spacingCompactValue CONSTANT)
    Q_PROPERTY(int spacingNormal READ spacingNormalValue CONSTANT)
    Q_PROPERTY(int spacingRelaxed READ spacingRelaxedValue CONSTANT)
    Q_PROPERTY(int spacingLoose READ spacingLooseValue CONSTANT)
    Q_PROPERTY(int spacingWide READ spacingWideValue CONSTANT)
    Q_PROPERTY(int cardPadding READ cardPaddingValue CONSTANT)
    Q_PROPERTY(int contentMargin READ contentMarginValue CONSTANT)
    Q_PROPERTY(int pageMargin READ pageMarginValue CONSTANT)

public:
    explicit Theme(Appearance& appearance, QObject* parent = nullptr);
    // The theme given to the engine (SharedViews::install).
    static Theme* create(QQmlEngine* engine, QJSEngine*);

    // MARK: Constants
    static ThemeColor dynamicColor(const QColor& light, const QColor& dark);

    static const ThemeColor& background();
    static const ThemeColor& surface();
    static const ThemeColor& surfaceRaised();
    static const ThemeColor& border();
    static const ThemeColor& subtleFill();
    // The hairline around the picture of a page: stronger than a card's
    // border, since a white page on a white card has no edge of its own.
    static const ThemeColor& pageEdge();
    static const ThemeColor& ink();
    static const ThemeColor& accent();
    static const ThemeColor& recording();
    static const ThemeColor& speakerMe();
    static const ThemeColor& speakerThem();
    static const QColor& brand();

    static ThemeColor coral();
    static ThemeColor violet();
    static ThemeColor pink();
    static ThemeColor blue();
    static ThemeColor amber();
    static ThemeColor teal();
    static ThemeColor gray();
    static ThemeColor clay();
    static ThemeColor slate();
    static ThemeColor cyan();
    static ThemeColor sky();
    // The system green of success marks ("Up to date").
    static ThemeColor green();

    static const ThemeGradient& brandGradient();
    static const ThemeGradient& accentGradient();

    static const QFont& heroFont();
    static const QFont& pageTitleFont();
    static const QFont& sectionFont();
    static const QFont& statFont();

    // The text styles of the shared views (sizes in points, which are the
    // interface's logical pixels): body 13, callout 12, caption 10, caption 2
    // 10, title 3 15 and headline 13 semibold.
    enum class TextStyle { Body, Callout, Caption, Caption2, Title3, Headline };
    static QFont textFont(TextStyle style, QFont::Weight weight = QFont::Normal);
    // The second and third levels of the ink colour: secondary and tertiary text.
    static const ThemeColor& secondaryInk();
    static const ThemeColor& tertiaryInk();

    // Coloured text. A tint drawn as text is its own hue darkened (light) or
    // lightened (dark) just enough to read at `textContrast` on every ground
    // text is drawn on: the background, a surface or a raised surface, bare or
    // under a wash of the same tint up to `tintWash` opaque. A tint that
    // reads already is itself.
    static constexpr double textContrast = 4.5;
    static constexpr double tintWash = 0.16;
    static ThemeColor textInk(const ThemeColor& tint);
    static const ThemeColor& accentInk();
    // Amber, for warnings.
    static const ThemeColor& warningInk();
    // The recording red, for failures.
    static const ThemeColor& failureInk();
    // Blue, for links that leave the app.
    static const ThemeColor& linkInk();
    static const ThemeColor& speakerMeInk();
    static const ThemeColor& speakerThemInk();
    // The WCAG contrast ratio of `text` (its opacity blended) over an opaque `ground`.
    static double contrast(const QColor& text, const QColor& ground);

    // Labels on fills. A filled (prominent) button's label is white or the
    // light appearance's ink, whichever reads better on its fill.
    static QColor labelOn(const QColor& fill);
    // How much darker a pressed button's fill is (QColor::darker, Qt.darker).
    static constexpr int pressedDarker = 115;
    // A tint as the fill of a prominent button: itself where its label reads
    // at `textContrast`, pressed too; else its lightness moved, hue kept, a
    // percent at a time until it does: darker under a white label in the
    // light appearance, lighter under the ink in the dark one.
    static ThemeColor buttonFill(const ThemeColor& tint);

    static ThemeColor kindColor(FileKind kind);
    // The symbol of a kind, the same on its sidebar row and on its icon.
    static QString kindSymbol(FileKind kind);
    // By exact, case-sensitive id; every other id (web sources too) is gray.
    static ThemeColor sourceColor(const QString& sourceID);

    // The date text of lists: "—", "Today, 3:42 PM", "Yesterday, 3:42 PM",
    // "Tuesday 3:42 PM" within a week either way, else "Mar 5, 2025".
    static QString relativeDate(const std::optional<QDateTime>& date,
                                const QDateTime& now = QDateTime::currentDateTime());
    // "0:05", "59:59", "1:00:00"; "—" for a duration that is not finite or too large.
    static QString durationText(double seconds);

    // MARK: Geometry
    // Corner radii, from small marks and menu rows to the hero cards.
    static constexpr int radiusXSmall = 5;
    static constexpr int radiusSmall = 8;
    static constexpr int radiusMedium = 12;
    static constexpr int radiusCard = 14;
    static constexpr int radiusLarge = 16;
    static constexpr int radiusXLarge = 20;
    // Spacings between the items of a row or column, from tight to wide.
    static constexpr int spacingHairline = 2;
    static constexpr int spacingTight = 4;
    static constexpr int spacingCompact = 6;
    static constexpr int spacingNormal = 8;
    static constexpr int spacingRelaxed = 10;
    static constexpr int spacingLoose = 12;
    static constexpr int spacingWide = 14;
    // The inset of a card's content, of a screen's content and of a page's sides.
    static constexpr int cardPadding = 16;
    static constexpr int contentMargin = 24;
    static constexpr int pageMargin = 28;

    // MARK: For QML
    bool dark() const;
    QColor resolve(const ThemeColor& color) const { return color.resolved(dark()); }

    // Colours take the appearance as an argument so that a binding reading
    // `Theme.dark` for it is re-evaluated when the appearance changes.
    Q_INVOKABLE QColor kindColor(const QString& kind, bool dark) const;
    Q_INVOKABLE QColor sourceColor(const QString& sourceID, bool dark) const;
    // The text form of a tint resolved for the appearance `dark` (textInk).
    Q_INVOKABLE QColor inkOf(const QColor& tint, bool dark) const;
    // The fill of a prominent button of a tint resolved for `dark` (buttonFill).
    Q_INVOKABLE QColor fillOf(const QColor& tint, bool dark) const;
    Q_INVOKABLE QString relativeDateText(const QVariant& date) const;
    Q_INVOKABLE QString duration(double seconds) const { return durationText(seconds); }
    // A text style by name ("body", "callout", "caption", "caption2",
    // "title3", "headline") at a weight (Font.Normal, Font.DemiBold, …).
    Q_INVOKABLE QFont font(const QString& style, int weight = QFont::Normal) const;
    Q_INVOKABLE QString fileSize(qint64 bytes) const;
    Q_INVOKABLE QString count(qint64 value) const;
    // The count and the word that agrees with it: "1 item", "2 items".
    Q_INVOKABLE QString counted(qint64 value, const QString& one, const QString& many) const;
    Q_INVOKABLE QString compactCount(qint64 value) const;
    // The image source of a symbol drawn in `color` ("image://symbol/...").
    Q_INVOKABLE QString symbol(const QString& name, const QColor& color) const;

    // A Fusion palette in the theme's colours for the current appearance.
    QPalette palette() const;

#define ONDREL_THEME_NOW(name)                                                                                    \
    QColor name##Now() const { return resolve(name()); }
    ONDREL_THEME_NOW(background)
    ONDREL_THEME_NOW(surface)
    ONDREL_THEME_NOW(surfaceRaised)
    ONDREL_THEME_NOW(border)
    ONDREL_THEME_NOW(subtleFill)
    ONDREL_THEME_NOW(pageEdge)
    ONDREL_THEME_NOW(ink)
    ONDREL_THEME_NOW(accent)
    ONDREL_THEME_NOW(recording)
    ONDREL_THEME_NOW(speakerMe)
    ONDREL_THEME_NOW(speakerThem)
    ONDREL_THEME_NOW(coral)
    ONDREL_THEME_NOW(violet)
    ONDREL_THEME_NOW(pink)
    ONDREL_THEME_NOW(blue)
    ONDREL_THEME_NOW(amber)
    ONDREL_THEME_NOW(teal)
    ONDREL_THEME_NOW(gray)
    ONDREL_THEME_NOW(clay)
    ONDREL_THEME_NOW(slate)
    ONDREL_THEME_NOW(cyan)
    ONDREL_THEME_NOW(sky)
    ONDREL_THEME_NOW(green)
#undef ONDREL_THEME_NOW
    QColor brandNow() const { return brand(); }
    QColor brandGradientStartNow() const { return resolve(brandGradient().start); }
    QColor brandGradientEndNow() const { return resolve(brandGradient().end); }
    QColor accentGradientStartNow() const { return resolve(accentGradient().start); }
    QColor accentGradientEndNow() const { return resolve(accentGradient().end); }
    QFont heroFontValue() const { return heroFont(); }
    QFont pageTitleFontValue() const { return pageTitleFont(); }
    QFont sectionFontValue() const { return sectionFont(); }
    QFont statFontValue() const { return statFont(); }
    int radiusXSmallValue() const { return radiusXSmall; }
    int radiusSmallValue() const { return radiusSmall; }
    int radiusMediumValue() const { return radiusMedium; }
    int radiusCardValue() const { return radiusCard; }
    int radiusLargeValue() const { return radiusLarge; }
    int radiusXLargeValue() const { return radiusXLarge; }
    int spacingHairlineValue() const { return spacingHairline; }
    int spacingTightValue() const { return spacingTight; }
    int spacingCompactValue() const { return spacingCompact; }
    int spacingNormalValue() const { return spacingNormal; }
    int spacingRelaxedValue() const { return spacingRelaxed; }
    int spacingLooseValue() const { return spacingLoose; }
    int spacingWideValue() const { return spacingWide; }
    int cardPaddingValue() const { return cardPadding; }
    int contentMarginValue() const { return contentMargin; }
    int pageMarginValue() const { return pageMargin; }
    QColor secondaryInkNow() const { return resolve(secondaryInk()); }
    QColor tertiaryInkNow() const { return resolve(tertiaryInk()); }
    QColor accentInkNow() const { return resolve(accentInk()); }
    QColor warningInkNow() const { return resolve(warningInk()); }
    QColor failureInkNow() const { return resolve(failureInk()); }
    QColor linkInkNow() const { return resolve(linkInk()); }
    QColor speakerMeInkNow() const { return resolve(speakerMeInk()); }
    QColor speakerThemInkNow() const { return resolve(speakerThemInk()); }
    QColor systemAccentNow() const { return resolve(ThemeColor::systemAccent()); }

signals:
    void darkChanged();

private:
    Appearance& appearance_;
    // The inks already worked out, by tint and appearance: chips and badges
    // ask in every row they draw, and the tints are few.
    mutable QHash<QPair<QRgb, bool>, QColor> inks_;
    mutable QHash<QPair<QRgb, bool>, QColor> fills_;
};
