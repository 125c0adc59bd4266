/*
 * Renders each gallery QML page in the light and then the dark appearance and saves a screenshot
 * of every page. galleryFixtures builds a map of file items and search hits from files written
 * into a temporary folder. The test hands that map to QML as the context property fixtures and
 * loads each page with its initial properties. It then waits for the page's settled flag and for
 * thumbnails to finish before grabbing the window. The appearance is chosen through
 * ONDREL_APPEARANCE before Appearance is made, and the application palette is restored after both
 * passes.
 */
#include "ViewFixtures.h"
#include "support/QmlTestLoader.h"
#include "support/TempDir.h"
#include "views/Appearance.h"
#include "views/FileContextMenu.h"
#include "views/FileItem.h"
#include "views/SharedViews.h"
#include "views/Theme.h"
#include "views/ThumbnailCache.h"
#include "support/Waiting.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPalette>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

namespace {
using namespace ViewFixtures;

// Screenshots go into a gallery folder beside the test binary; mkpath creates it when absent and
// succeeds when it already exists, so each run saves over the same file names.
QString galleryFolder()
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/gallery");
    QDir().mkpath(folder);
    return folder;
}

// Pages are read from the source tree's tests/views/qml folder, whose root is fixed at build time
// through ONDREL_SOURCE_DIR, so MenuGallery.qml becomes a file URL ending in
// tests/views/qml/MenuGallery.qml.
QUrl galleryPage(const QString& name)
{
    return QUrl::fromLocalFile(QStringLiteral(ONDREL_SOURCE_DIR "/tests/views/qml/") + name);
}

// The files the gallery shows.
QVariantMap galleryFixtures(const TempDir& dir)
{
    QVariantMap files;
    auto item = [](const FileRecord& record) { return QVariant::fromValue(FileItem(record)); };

    FileRecord picture = record(1, png(dir, QStringLiteral("Garden.png"), QSize(400, 300), QColor(0x4C, 0xAF, 0x50)),
                                FileKind::Image, 482'000);
    picture.width = 400;
    picture.height = 300;
    files[QStringLiteral("png")] = item(picture);

    // The record states 80×160 while the image is written as 160×80, so pages get an item whose
    // stated dimensions are swapped against its pixels.
    FileRecord turned = record(2, orientedJpeg(dir, QStringLiteral("Turned.jpg"), QSize(160, 80), 6), FileKind::Image,
                               21'000);
    turned.width = 80;
    turned.height = 160;
    files[QStringLiteral("jpeg")] = item(turned);

    // Only 320×240 pixels are written, but the record claims 4032×3024, so stated dimensions
    // differ from the pixels behind them.
    FileRecord photo = record(3, png(dir, QStringLiteral("IMG_4032.png"), QSize(320, 240), QColor(0x2F, 0x74, 0xE0)),
                              FileKind::Image, 2'100'000);
    photo.width = 4032;
    photo.height = 3024;
    files[QStringLiteral("photo")] = item(photo);

    files[QStringLiteral("wide")] = item(record(
        4, png(dir, QStringLiteral("Panorama.png"), QSize(600, 150), QColor(0xE0, 0x94, 0x16)), FileKind::Image, 90'000));

    FileRecord document = record(5, pdf(dir, QStringLiteral("Quarterly report.pdf"), QColor(0xC8, 0x55, 0x3D)),
                                 FileKind::Document, 1'250'000);
    document.textExcerpt = QStringLiteral("Quarterly report");
    files[QStringLiteral("pdf")] = item(document);

    FileRecord clip = record(6, movie(dir, QStringLiteral("Clip.mp4"), QSize(160, 90), QColor(0x7C, 0x5C, 0xE6)),
                             FileKind::Video, 3'400'000);
    clip.duration = 65;
    files[QStringLiteral("movie")] = item(clip);

    // Nothing here writes Gone.png, so this item points at a path with no file behind it.
    files[QStringLiteral("missing")] = item(record(7, dir.file(QStringLiteral("Gone.png")), FileKind::Image, 100));
    files[QStringLiteral("text")]
        = item(record(8, dir.write(QStringLiteral("notes.txt"), "notes"), FileKind::Document, 5));

    FileRecord song = record(9, dir.write(QStringLiteral("Song.mp3"), "ID3"), FileKind::Audio, 3'400'000);
    song.duration = 65;
    files[QStringLiteral("song")] = item(song);

    // These names exercise text layout: one far longer than a tile, one holding HTML-like markup
    // and an ampersand, and one opening with a right-to-left override character and mixing in
    // Hebrew letters.
    files[QStringLiteral("longName")] = item(record(
        10, dir.write(QStringLiteral("A very long file name that goes on and on about the project budget 2025 final v3.docx"), "x"),
        FileKind::Document, 48'000));
    files[QStringLiteral("markupName")]
        = item(record(11, dir.write(QStringLiteral("<img src=x onerror=alert(1)> & <b>co.txt"), "x"), FileKind::Other, 2'000));
    files[QStringLiteral("rtlName")]
        = item(record(12, dir.write(QStringLiteral("\u202Efdp.exe report \u05D3\u05D5\u05D7.zip"), "x"), FileKind::Archive, 700));

    // Five hits vary which fields are filled: score, source, snippet and reason; a web source with
    // a snippet; the file alone; a snippet too long for two lines; and a reason holding markup.
    FileHit full;
    full.file = document;
    full.file.sourceID = QStringLiteral("gmail");
    full.score = 3;
    full.snippet = QStringLiteral("…the ⟦quarterly⟧ figures show the ⟦report⟧ was\nfiled on time <script>alert(1)</script> and…");
    full.reason = QStringLiteral("Mentions the quarterly figures you asked about");
    FileHit selected;
    selected.file = photo;
    selected.file.sourceID = QStringLiteral("web:photos.example.org");
    selected.snippet = QStringLiteral("⟦garden⟧ in spring");
    FileHit bare;
    bare.file = song;
    FileHit longHit;
    longHit.file = files[QStringLiteral("longName")].value<FileItem>().record();
    longHit.file.sourceID = QStringLiteral("slack");
    longHit.snippet = QStringLiteral("⟦budget⟧ line one and a very long continuation of the matched passage that "
                                     "should wrap onto a second line and then be cut at its end because it is far too long");
    FileHit strange;
    strange.file = files[QStringLiteral("rtlName")].value<FileItem>().record();
    strange.reason = QStringLiteral("<b>not bold</b> & kept as written");
    QVariantList hits;
    for (const FileHit& hit : {full, selected, bare, longHit, strange})
        hits.append(QVariant::fromValue(FileHitItem(hit)));
    files[QStringLiteral("hits")] = hits;
    return files;
}

class SharedViewsGalleryTest : public ::testing::Test {
protected:
    // Runs even when an assertion ends the test early, so later tests in the process do not
    // inherit the last appearance.
    void TearDown() override { qunsetenv("ONDREL_APPEARANCE"); }
};

TEST_F(SharedViewsGalleryTest, RendersEveryViewInLightAndDark)
{
    TempDir dir;
    const QVariantMap fixtures = galleryFixtures(dir);
    ASSERT_FALSE(fixtures[QStringLiteral("movie")].value<FileItem>().path().isEmpty());
    const QString folder = galleryFolder();
    // Kept to restore after the loop, since setPalette changes the whole application for any later
    // test.
    const QPalette original = QGuiApplication::palette();

    for (const char* appearanceName : {"light", "dark"}) {
        qputenv("ONDREL_APPEARANCE", appearanceName);
        Appearance appearance(nullptr, false);
        Theme theme(appearance);
        QGuiApplication::setPalette(theme.palette());
        QmlTestLoader loader;
        // installed is the instance the engine uses, and its thumbnails are what the loop waits
        // on; the views made per page below serve only to build a context menu.
        SharedViews* installed = SharedViews::install(loader.engine(), theme, nullptr);
        loader.engine().rootContext()->setContextProperty(QStringLiteral("fixtures"), fixtures);

        const QList<FileRecord> one{fixtures[QStringLiteral("pdf")].value<FileItem>().record()};
        const QList<FileRecord> two{one.first(), fixtures[QStringLiteral("png")].value<FileItem>().record()};
        struct Page {
            QString file;
            QString name;
            QVariantMap properties;
        };
        // The two MenuGallery entries load the same file and differ only in name, which picks both
        // the file list and the screenshot's name.
        const QList<Page> pages{
            {QStringLiteral("ComponentsGallery.qml"), QStringLiteral("components"), {}},
            {QStringLiteral("FilesGallery.qml"), QStringLiteral("files"), {}},
            {QStringLiteral("MenuGallery.qml"), QStringLiteral("menu-one-file"), {}},
            {QStringLiteral("MenuGallery.qml"), QStringLiteral("menu-two-files"), {}},
        };
        for (const Page& page : pages) {
            QVariantMap properties = page.properties;
            SharedViews views(nullptr);
            if (page.file == QLatin1String("MenuGallery.qml")) {
                // A name ending in one-file gives the menu just the PDF, otherwise the PDF and the
                // PNG; the second argument is the two-file list either way.
                const QList<FileRecord>& files = page.name.endsWith(QLatin1String("one-file")) ? one : two;
                properties[QStringLiteral("menuModel")] = QVariant::fromValue(
                    static_cast<QObject*>(views.contextMenu(FileItem::items(files), FileItem::items(two))));
            }
            auto* window = qobject_cast<QQuickWindow*>(loader.load(galleryPage(page.file), properties));
            ASSERT_NE(window, nullptr) << loader.warnings().join('\n').toStdString();
            // waitUntil can give up, so the flag is checked again to report which page never
            // settled.
            waitUntil([&] { return window->property("settled").toBool(); });
            EXPECT_TRUE(window->property("settled").toBool()) << page.name.toStdString();
            waitForIdle(installed->thumbnails());
            // Only pages with an item named hoveredTile take this step: the pointer goes 40 pixels
            // below the tile's top at its centre, then one pixel further, settling 50 ms after
            // each move.
            if (auto* hovered = window->findChild<QQuickItem*>(QStringLiteral("hoveredTile"))) {
                const QPointF centre = hovered->mapToScene(QPointF(hovered->width() / 2, 40));
                QTest::mouseMove(window, centre.toPoint());
                loader.settle(50);
                QTest::mouseMove(window, centre.toPoint() + QPoint(1, 1));
                loader.settle(50);
                EXPECT_TRUE(hovered->property("hovering").toBool());
            }
            loader.settle(150);
            const QImage image = window->grabWindow();
            ASSERT_FALSE(image.isNull());
            // For example, the files page in the dark pass is saved as gallery/files-dark.png.
            const QString path = folder + QStringLiteral("/%1-%2.png").arg(page.name, QLatin1String(appearanceName));
            EXPECT_TRUE(image.save(path)) << path.toStdString();
            // The window's own background shows where nothing is drawn.
            EXPECT_EQ(image.pixelColor(2, 2).rgb(), theme.backgroundNow().rgb()) << page.name.toStdString();
        }
        EXPECT_NO_QML_WARNINGS(loader);
    }
    QGuiApplication::setPalette(original);
}
} // namespace
