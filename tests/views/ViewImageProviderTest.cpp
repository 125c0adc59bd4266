#include "support/TempDir.h"
#include "views/SharedViews.h"
#include "views/Theme.h"
#include "views/ViewImageProvider.h"

#include <QIcon>
#include <QImage>
#include <gtest/gtest.h>

namespace {
TEST(ViewImageProviderTest, AppIconsComeFromTheIconThemeOrTheirFile)
{
    // An icon theme of one icon, and a picture named by its path.
    TempDir dir;
    // A throwaway hicolor theme with a single 48-pixel apps folder; the process-wide theme search
    // paths and name are saved first and restored at the end.
    dir.write(QStringLiteral("icons/hicolor/index.theme"),
              "[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n\n[48x48/apps]\nSize=48\nType=Fixed\n");
    dir.mkdir(QStringLiteral("icons/hicolor/48x48/apps"));
    dir.mkdir(QStringLiteral("opt"));
    QImage green(48, 48, QImage::Format_ARGB32);
    green.fill(QColor(0x20, 0xA0, 0x40));
    ASSERT_TRUE(green.save(dir.file(QStringLiteral("icons/hicolor/48x48/apps/org.example.Calc.png"))));
    QImage red(48, 48, QImage::Format_ARGB32);
    red.fill(QColor(0xD0, 0x20, 0x20));
    const QString redPath = dir.file(QStringLiteral("opt/red.png"));
    ASSERT_TRUE(red.save(redPath));
    const QStringList searchPaths = QIcon::themeSearchPaths();
    const QString theme = QIcon::themeName();
    QIcon::setThemeSearchPaths({dir.file(QStringLiteral("icons"))});
    QIcon::setThemeName(QStringLiteral("hicolor"));

    struct Case {
        QString icon;
        QColor color; // invalid: no icon
    };
    // Four cases: a theme name and a file path that both resolve, and a name and a path that do
    // not; an invalid colour marks the cases expected to give no icon and no source.
    for (const Case& c : {Case{QStringLiteral("org.example.Calc"), QColor(0x20, 0xA0, 0x40)},
                          Case{redPath, QColor(0xD0, 0x20, 0x20)},
                          Case{QStringLiteral("no-such-icon"), QColor()},
                          Case{dir.file(QStringLiteral("opt/missing.png")), QColor()}}) {
        SCOPED_TRACE(c.icon.toStdString());
        const QImage image = ViewImageProvider::appIcon(c.icon, 48);
        SharedViews views(nullptr);
        // 24 points at scale 2 asks for 48 pixels, which the source URL carries right after
        // appicon/.
        const QString source = views.appIconSource(c.icon, 24, 2);
        if (!c.color.isValid()) {
            EXPECT_TRUE(image.isNull());
            EXPECT_TRUE(source.isEmpty());
            continue;
        }
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), c.color);
        ASSERT_TRUE(source.startsWith(QStringLiteral("image://views/appicon/48/")));
        ViewImageProvider provider;
        QSize size;
        const QImage served = provider.requestImage(source.mid(QStringLiteral("image://views/").size()), &size, {});
        EXPECT_EQ(served.size(), QSize(48, 48));
        EXPECT_EQ(served.pixelColor(24, 24), c.color);
    }
    QIcon::setThemeSearchPaths(searchPaths);
    QIcon::setThemeName(theme);
}

TEST(ViewImageProviderTest, KindIconsAreGradientSquaresWithAWhiteSymbolAndAShadowOfTheirColour)
{
    // Size 40: corner radius 12, symbol 18, shadow blur 4.8 reaching 7.2, 2.4 down.
    const double margin = ViewImageProvider::kindIconMargin(40);
    EXPECT_EQ(margin, 10);
    // Margin 10 at size 40, so at scale 2 the image is (40 + 2 × 10) × 2 = 120 pixels and the
    // square starts at 20 and spans 80.
    const QImage icon = ViewImageProvider::kindIcon(FileKind::Document, 40, false, 2);
    ASSERT_EQ(icon.size(), QSize(120, 120));
    const QColor blue = Theme::kindColor(FileKind::Document).resolved(false);
    // Near the bottom-trailing corner the gradient reaches the full colour.
    const QColor deep = icon.pixelColor(20 + 74, 20 + 60);
    EXPECT_NEAR(deep.red(), blue.red(), 6);
    EXPECT_NEAR(deep.blue(), blue.blue(), 6);
    EXPECT_GT(deep.alpha(), 245);
    // The top-leading corner is lighter: 0.85 opacity.
    EXPECT_LT(icon.pixelColor(20 + 20, 20 + 6).alpha(), 240);
    // The symbol in the middle is white.
    int white = 0;
    for (int y = 40; y < 80; ++y)
        for (int x = 40; x < 80; ++x)
            white += icon.pixelColor(x, y) == QColor(Qt::white) ? 1 : 0;
    EXPECT_GT(white, 100);
    // Rounded: the square's very corner is clear but for the shadow.
    EXPECT_LT(icon.pixelColor(21, 21).alpha(), 90);
    // The shadow shows below the square, in the kind's colour, faint.
    const QColor below = icon.pixelColor(60, 20 + 80 + 6);
    EXPECT_GT(below.alpha(), 5);
    EXPECT_LT(below.alpha(), 80);
    EXPECT_GT(below.blue(), below.red());
    // Dark appearance: the dark value of the colour.
    const QImage dark = ViewImageProvider::kindIcon(FileKind::Document, 40, true, 1);
    const QColor darkBlue = Theme::kindColor(FileKind::Document).resolved(true);
    // At scale 1 the square starts at the margin of 10.
    EXPECT_NEAR(dark.pixelColor(10 + 37, 10 + 30).red(), darkBlue.red(), 8);
}

TEST(ViewImageProviderTest, CardShadowsAreNinePatches)
{
    // border is 36 for these arguments, so the image is 2 × 36 + 1 = 73 pixels square, with one
    // middle row and column for a nine-patch to stretch.
    const int border = ViewImageProvider::cardShadowBorder(20, 10);
    EXPECT_EQ(border, 36);
    const QImage shadow = ViewImageProvider::cardShadow(20, 10, 0.04);
    ASSERT_EQ(shadow.size(), QSize(2 * border + 1, 2 * border + 1));
    // Black at 0.04 under the card's middle, fading out towards the edge.
    EXPECT_NEAR(shadow.pixelColor(border, border).alphaF(), 0.04, 0.01);
    EXPECT_EQ(shadow.pixelColor(0, border).alpha(), 0);
}

TEST(ViewImageProviderTest, AnswersEveryIDWithAPicture)
{
    ViewImageProvider provider;
    QSize size;
    // kind/video/28/dark/1 comes back 42 pixels square, 14 more than the 28 asked, and the size
    // out-parameter reports the same.
    EXPECT_EQ(provider.requestImage(QStringLiteral("kind/video/28/dark/1"), &size, {}).size(), QSize(42, 42));
    EXPECT_EQ(size, QSize(42, 42));
    // Empty, unknown, non-numeric, negative, huge and missing-file ids must each still give a
    // non-null image.
    for (const char* id : {"", "nonsense", "kind", "kind/nokind/NaN/dark/x", "kind/image/-5/light/0",
                           "kind/image/1e300/light/1e300", "cardshadow/x/y/z", "drag/other/128/light/%2Fno%2Ffile"})
        EXPECT_FALSE(provider.requestImage(QString::fromLatin1(id), &size, {}).isNull()) << id;
}
} // namespace

