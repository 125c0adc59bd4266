/*
 * Checks the symbol table and its renderer. Every entry must name an existing resource, in the
 * fill or regular folder by its key's suffix. Rendering must keep the asked size and tint, and
 * every symbol name used by download sources or written in the source tree must resolve.
 * symbolNamesIn scans single lines of C++ or QML, so the last test can walk every .cpp, .h and
 * .qml file under src and report each unknown name with its file and line.
 */
#include "index/DownloadSource.h"
#include "support/QtPrinters.h"
#include "views/Symbols.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {
TEST(SymbolsTest, EveryTableEntryIsPacked)
{
    // The lower bound keeps an empty table from letting the loop below pass with nothing checked.
    ASSERT_GT(Symbols::table().size(), 50);
    for (auto it = Symbols::table().begin(); it != Symbols::table().end(); ++it) {
        EXPECT_TRUE(QFile::exists(it.value())) << it.key().toStdString() << " → " << it.value().toStdString();
        if (it.key().endsWith(QLatin1String(".fill")))
            EXPECT_TRUE(it.value().startsWith(QLatin1String(":/symbols/fill/"))) << it.key().toStdString();
        else
            EXPECT_TRUE(it.value().startsWith(QLatin1String(":/symbols/regular/"))) << it.key().toStdString();
    }
}

TEST(SymbolsTest, RendersTintedAtTheAskedSize)
{
    const QImage image = Symbols::render(QStringLiteral("house.fill"), QSize(48, 48), QColor(255, 0, 0));
    ASSERT_EQ(image.size(), QSize(48, 48));
    int red = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Only fully opaque pixels are checked; each must be pure red, and more than 200 of
            // the 2304 must qualify.
            if (pixel.alpha() == 255) {
                EXPECT_EQ(pixel.rgb(), qRgb(255, 0, 0));
                ++red;
            }
        }
    }
    EXPECT_GT(red, 200);

    SymbolImageProvider provider;
    QSize size;
    const QImage served = provider.requestImage(
        Symbols::imageSource(QStringLiteral("trash"), QColor(0, 0, 255)).mid(QStringLiteral("image://symbol/").size()),
        &size, QSize(20, 0));
    EXPECT_EQ(size, QSize(20, 20));
    EXPECT_FALSE(served.isNull());

    // An unknown name yields a transparent image, and a huge request is capped at 1024×1024.
    const QImage unknown = Symbols::render(QStringLiteral("no.such.symbol"), QSize(8, 8), Qt::black);
    EXPECT_EQ(unknown.pixelColor(4, 4).alpha(), 0);
    EXPECT_EQ(Symbols::render(QStringLiteral("trash"), QSize(100000, 100000), Qt::black).size(), QSize(1024, 1024));
}

TEST(SymbolsTest, EveryDownloadSourceSymbolResolves)
{
    for (const KnownSource& source : KnownSource::all())
        EXPECT_TRUE(Symbols::resolves(source.symbol)) << source.id.toStdString() << " " << source.symbol.toStdString();
    EXPECT_TRUE(Symbols::resolves(DownloadSource{QStringLiteral("web:example.com")}.symbol()));
}

// The symbol names a line of C++ or QML uses: the texts on a line that names
// a symbol ("symbol", "Symbol", "systemName", "image://symbol/...").
QStringList symbolNamesIn(const QString& line)
{
    // Case-insensitive, so a line qualifies through symbol, Symbol or systemName; each pattern is
    // compiled once.
    static const QRegularExpression mentions(QStringLiteral("symbol|systemName"),
                                             QRegularExpression::CaseInsensitiveOption);
    // A quoted lowercase name with optional dot-separated parts, such as "doc.on.doc"; a quoted
    // image URL fails it because of its colon and slashes.
    static const QRegularExpression literal(QStringLiteral("\"([a-z][a-z0-9]*(?:\\.[a-z0-9]+)*)\""));
    static const QRegularExpression source(QStringLiteral("image://symbol/([a-z][a-z0-9.]*)"));
    QStringList names;
    // Lines that never mention a symbol yield nothing, which keeps quoted titles such as
    // "doc.fill" out.
    if (!mentions.match(line).hasMatch())
        return names;
    for (const auto& pattern : {literal, source}) {
        auto matches = pattern.globalMatch(line);
        while (matches.hasNext()) {
            const QString name = matches.next().captured(1);
            // The image provider's own name.
            if (name != QLatin1String("symbol"))
                names.append(name);
        }
    }
    return names;
}

TEST(SymbolsTest, FindsSymbolNamesInLinesOfCode)
{
    EXPECT_EQ(symbolNamesIn(QStringLiteral("    symbol: \"trash\"")), QStringList{QStringLiteral("trash")});
    EXPECT_EQ(symbolNamesIn(QStringLiteral("source: Theme.symbol(\"house.fill\", Theme.accent)")),
              QStringList{QStringLiteral("house.fill")});
    EXPECT_EQ(symbolNamesIn(QStringLiteral("Image { source: \"image://symbol/doc.on.doc/ff000000\" }")),
              QStringList{QStringLiteral("doc.on.doc")});
    EXPECT_EQ(symbolNamesIn(QStringLiteral("return known ? known->symbol : QStringLiteral(\"globe\");")),
              QStringList{QStringLiteral("globe")});
    EXPECT_TRUE(symbolNamesIn(QStringLiteral("engine.addImageProvider(QStringLiteral(\"symbol\"), p);")).isEmpty());
    EXPECT_TRUE(symbolNamesIn(QStringLiteral("title: \"doc.fill\"")).isEmpty());
}

TEST(SymbolsTest, EverySymbolNamedInTheSourcesResolves)
{
    // When set, the environment variable overrides the source path built in at compile time.
    const QString root = qEnvironmentVariable("ONDREL_SOURCE_DIR", QStringLiteral(ONDREL_SOURCE_DIR));
    ASSERT_TRUE(QFile::exists(root + QStringLiteral("/src"))) << root.toStdString();
    QDirIterator it(root + QStringLiteral("/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.qml")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        int number = 0;
        while (!file.atEnd()) {
            const QString text = QString::fromUtf8(file.readLine());
            // Lines are counted from 1 so a failure names its file and line.
            ++number;
            for (const QString& name : symbolNamesIn(text)) {
                EXPECT_TRUE(Symbols::resolves(name)) << path.toStdString() << ":" << number << " names the symbol \""
                                                     << name.toStdString() << "\", which Symbols.table lacks";
            }
        }
    }
}
} // namespace
