// Pictures of the main window in the states a person meets (a library
// destination with the inspector and a toast, as grid and table, the
// Downloaded From overview and a source's files, the onboarding sheet, Quick
// Look on a text and on a PDF), light and dark, written beside the test
// binary in shell-gallery/ for review. Each must draw without a warning.
#include "support/ShellFixture.h"

#include <QDir>
#include <QPainter>
#include <QPdfWriter>
#include <QTest>

namespace {
// Each test instance restarts the shell through restartIn with its appearance name, "light" or
// "dark" from the instantiation at the bottom, and the name gallery.json, so every picture below
// is drawn once per appearance.
class ShellGalleryTest : public ShellTest, public ::testing::WithParamInterface<const char*> {
protected:
    ShellGalleryTest()
    {
        restartIn(GetParam(), QStringLiteral("gallery.json"));
    }

    // Lets the window settle, grabs it and writes shell-gallery/<name>-<appearance>.png beside the
    // test binary, so "library" in dark mode becomes shell-gallery/library-dark.png; the ASSERT
    // only returns from save, not from the test.
    void save(QQuickWindow* window, const QString& name)
    {
        settle(300);
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/shell-gallery");
        QDir().mkpath(folder);
        const QImage image = window->grabWindow();
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(QStringLiteral("%1/%2-%3.png").arg(folder, name, QLatin1String(GetParam()))));
    }
};

TEST_P(ShellGalleryTest, DrawsTheWindowInItsStates)
{
    QList<FileRecord> records;
    // Fourteen 2.4 MB images; the first has the gmail source and the next two share
    // web:example.org, so the Downloaded From overview shows two sources and the web one lists two
    // files.
    for (int i = 0; i < 14; ++i)
        records.append(record(QStringLiteral("/seed/photo %1.png").arg(i), FileKind::Image, 2'400'000));
    for (int i = 0; i < 3; ++i) {
        records[i].sourceID = i == 0 ? QStringLiteral("gmail") : QStringLiteral("web:example.org");
        records[i].sourceURL = QStringLiteral("https://example.org/photos/%1.png").arg(i);
    }
    // A document whose name is made of markup characters, so the pictures show how such a name
    // draws.
    records.append(
        record(QStringLiteral("/seed/<img src=x onerror=alert(1)>.pdf"), FileKind::Document, 80'000));
    seed(records);
    seedMany(3'200);
    // A short folder name, one of escaped non-ASCII characters and one with a 120-character
    // segment, so the pictures show each kind of name.
    app().settings().setPinnedFolders(
        {QStringLiteral("/home/me/Projects"),
         QStringLiteral("/home/me/\u0645\u0634\u0627\u0631\u064A\u0639 \u0627\u0644\u0639\u0645\u0644"),
         QStringLiteral("/home/me/") + QString(120, QLatin1Char('w'))});
    QQuickWindow* window = openMainWindow();
    ASSERT_NE(window, nullptr);
    // A reading phase with a count, so the library pictures show indexing still in progress.
    app().indexing().setPhase(IndexingStatus::Reading{1'234});
    app().setSelectionID(QStringLiteral("kind:image"));
    app().setInspectedFile(records.first());
    app().setShowInspector(true);
    app().setToast(QStringLiteral("Moved 3 files to the Trash \u00b7 7.2 MB comes back when the Trash is emptied"));
    // The toast's duration is lengthened so it is still up for both the grid and the table grabs.
    find<QObject>(window, QStringLiteral("toast"))->setProperty("duration", 60'000);
    save(window, QStringLiteral("library"));
    // The "list" view mode gives the table picture; grid is restored before the sources pictures.
    app().settings().setViewMode(QStringLiteral("list"));
    save(window, QStringLiteral("library-table"));
    app().settings().setViewMode(QStringLiteral("grid"));
    app().setToast(std::nullopt);
    app().library().load();
    app().setSelectionID(QStringLiteral("sources"));
    save(window, QStringLiteral("sources"));
    // Selecting the web source shows its two files (records 1 and 2); clearing it afterwards lets
    // the menus open over the overview.
    app().setSelectedSource(QStringLiteral("web:example.org"));
    save(window, QStringLiteral("sources-list"));
    app().setSelectedSource(std::nullopt);

    // The menus with their shortcuts.
    for (const char* name : {"fileMenu", "libraryMenu"}) {
        QObject* menu = findObject(window, QString::fromLatin1(name));
        ASSERT_NE(menu, nullptr) << name;
        // Each menu is placed 26 units from the top, opened, grabbed and closed again, so the next
        // picture shows only its own menu.
        menu->setProperty("y", 26);
        QMetaObject::invokeMethod(menu, "open");
        save(window, QString::fromLatin1(name));
        QMetaObject::invokeMethod(menu, "close");
    }

    // The onboarding sheet is drawn over a clean window: no toast or inspector, indexing finished.
    app().setToast(std::nullopt);
    app().setShowInspector(false);
    app().setSelectionID(QStringLiteral("ask"));
    app().indexing().setPhase(IndexingStatus::Ready{});
    app().setShowOnboarding(true);
    save(window, QStringLiteral("onboarding"));
    app().setShowOnboarding(false);

    const QString text =
        dir.write(QStringLiteral("look/notes.txt"), "Lease ends on 31 May.\nRent is due on the 1st.\n");
    const QString pdf = dir.file(QStringLiteral("look/report.pdf"));
    {
        QPdfWriter writer(pdf);
        QPainter painter(&writer);
        QFont font = painter.font();
        font.setPointSize(28);
        painter.setFont(font);
        painter.drawText(400, 800, QStringLiteral("Quarterly report"));
    }
    const FileRecord textRecord = record(text, FileKind::Document);
    const FileRecord pdfRecord = record(pdf, FileKind::Document);
    // The text is previewed first with the PDF next in the list, so goForward moves to the PDF;
    // each grab waits until previewKind reports the new kind.
    app().fileActions().preview(textRecord, {textRecord, pdfRecord});
    ASSERT_TRUE(waitFor([&] { return ondrel->quickLook().previewKind() == QLatin1String("text"); }));
    save(ondrel->quickLookWindow(), QStringLiteral("quicklook-text"));
    ondrel->quickLook().goForward();
    ASSERT_TRUE(waitFor([&] { return ondrel->quickLook().previewKind() == QLatin1String("pdf"); }));
    save(ondrel->quickLookWindow(), QStringLiteral("quicklook-pdf"));
    EXPECT_NO_SHELL_WARNINGS();
}

INSTANTIATE_TEST_SUITE_P(Appearances, ShellGalleryTest, ::testing::Values("light", "dark"));
} // namespace
