/*
 * Checks the shared view helpers directly, without a QML engine: middle elision of names for a
 * font, width and line count, the choice of text colour on a fill, and the symbol and title looked
 * up for file kinds and sources. linesOf measures an elided result by wrapping it at word
 * boundaries or anywhere at a fixed width.
 */
#include "support/QtPrinters.h"
#include "views/SharedViews.h"
#include "views/Theme.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <gtest/gtest.h>

#include <cmath>

namespace {
// Gives every created line the same width and stops when the layout has no text left for another
// line, so the count is the number of lines the text wraps to.
int linesOf(const QString& text, const QFont& font, double width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return lines;
}

TEST(SharedViewsTest, NamesAreCutInTheMiddleToFitTheirLines)
{
    SharedViews views(nullptr);
    const QFont font = Theme::textFont(Theme::TextStyle::Callout);
    // A name that already fits two lines at 144 pixels comes back unchanged.
    EXPECT_EQ(views.elideMiddle(QStringLiteral("Garden.png"), font, 144, 2), QStringLiteral("Garden.png"));

    const QString longName =
        QStringLiteral("A very long file name that goes on and on about the project budget 2025 final v3.docx");
    const QString cut = views.elideMiddle(longName, font, 144, 2);
    EXPECT_TRUE(cut.contains(QChar(0x2026))) << cut.toStdString();
    EXPECT_TRUE(cut.startsWith(QStringLiteral("A very long"))) << cut.toStdString();
    EXPECT_TRUE(cut.endsWith(QStringLiteral("v3.docx"))) << cut.toStdString();
    EXPECT_LE(linesOf(cut, font, 144), 2);
    EXPECT_GT(cut.size(), 30) << "the lines are used, not left half empty";
    EXPECT_EQ(views.elideMiddle(longName, font, 144, 2), cut) << "the same answer from the cache";
    EXPECT_LE(linesOf(views.elideMiddle(longName, font, 144, 1), font, 144), 1);

    // Symbols outside the basic plane are never split.
    QString emoji;
    // Eighty copies of one emoji, each two UTF-16 units, force a cut; every high surrogate in the
    // result must be followed by a low one and every low one preceded by a high one.
    for (int i = 0; i < 80; ++i)
        emoji += QString::fromUcs4(U"\U0001F600");
    const QString cutEmoji = views.elideMiddle(emoji, font, 100, 1);
    for (qsizetype i = 0; i < cutEmoji.size(); ++i) {
        if (cutEmoji.at(i).isHighSurrogate()) {
            EXPECT_TRUE(i + 1 < cutEmoji.size() && cutEmoji.at(i + 1).isLowSurrogate());
        }
        if (cutEmoji.at(i).isLowSurrogate()) {
            EXPECT_TRUE(i > 0 && cutEmoji.at(i - 1).isHighSurrogate());
        }
    }

    // A width of zero, below zero or NaN, or a line count of zero, leaves the name uncut; an empty
    // name stays empty.
    for (const double width : {0.0, -5.0, std::nan("")})
        EXPECT_EQ(views.elideMiddle(longName, font, width, 2), longName);
    EXPECT_EQ(views.elideMiddle(longName, font, 144, 0), longName);
    EXPECT_EQ(views.elideMiddle(QString(), font, 144, 2), QString());
    // A width too narrow for anything leaves the ellipsis alone.
    EXPECT_EQ(views.elideMiddle(longName, font, 1, 1), QString(QChar(0x2026)));
}

TEST(SharedViewsTest, TextOnAFillIsWhiteOrInkWhicheverReadsBetter)
{
    SharedViews views(nullptr);
    EXPECT_EQ(views.textOn(QColor(0xA3, 0x65, 0x00)), QColor(Qt::white)) << "the light accent";
    EXPECT_EQ(views.textOn(QColor(0xF4, 0xA3, 0x00)), QColor(0x1F, 0x1B, 0x18)) << "the dark accent";
    EXPECT_EQ(views.textOn(QColor(0x2F, 0x74, 0xE0)), QColor(Qt::white)) << "the light blue";
}

TEST(SharedViewsTest, KindAndSourceSymbols)
{
    SharedViews views(nullptr);
    // The kind name is matched exactly: the capitalised Image falls through to the same doc.fill
    // as other.
    EXPECT_EQ(views.kindSymbol(QStringLiteral("image")), QStringLiteral("photo.fill"));
    EXPECT_EQ(views.kindSymbol(QStringLiteral("video")), QStringLiteral("play.rectangle.fill"));
    EXPECT_EQ(views.kindSymbol(QStringLiteral("audio")), QStringLiteral("music.note"));
    EXPECT_EQ(views.kindSymbol(QStringLiteral("document")), QStringLiteral("doc.text.fill"));
    EXPECT_EQ(views.kindSymbol(QStringLiteral("archive")), QStringLiteral("archivebox.fill"));
    EXPECT_EQ(views.kindSymbol(QStringLiteral("app")), QStringLiteral("app.badge.fill"));
    EXPECT_EQ(views.kindSymbol(QStringLiteral("other")), QStringLiteral("doc.fill"));
    EXPECT_EQ(views.kindSymbol(QStringLiteral("Image")), QStringLiteral("doc.fill"));
    // A web: source is titled by what follows the prefix and gets a globe; an unknown id is titled
    // as given, also with a globe.
    EXPECT_EQ(views.sourceTitle(QStringLiteral("web:news.example.org")), QStringLiteral("news.example.org"));
    EXPECT_EQ(views.sourceSymbol(QStringLiteral("web:news.example.org")), QStringLiteral("globe"));
    EXPECT_EQ(views.sourceTitle(QStringLiteral("mystery-id")), QStringLiteral("mystery-id"));
    EXPECT_EQ(views.sourceSymbol(QStringLiteral("mystery-id")), QStringLiteral("globe"));
    EXPECT_EQ(views.sourceTitle(QStringLiteral("gmail")), QStringLiteral("Gmail"));
    // The path becomes a file URL with the space as %20 and # as %23, ended by CR LF as
    // text/uri-list lines are.
    EXPECT_EQ(views.uriList(QStringLiteral("/home/ana/a b#c.pdf")), QStringLiteral("file:///home/ana/a%20b%23c.pdf\r\n"));
}
} // namespace
