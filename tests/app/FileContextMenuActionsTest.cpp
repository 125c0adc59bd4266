// The file context menu on real files through the real root model, in a
// temporary home folder with a stand-in file manager on the session bus.
#include "app/AppModel.h"
#include "platform/NativePath.h"
#include "support/ByteNames.h"
#include "support/CaughtLinks.h"
#include "support/QuietPreferences.h"
#include "support/TempDir.h"
#include "support/TestEnvironment.h"
#include "support/TestKeys.h"
#include "views/FileContextMenu.h"
#include "views/ViewFixtures.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QMimeData>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

namespace {


// org.freedesktop.FileManager1 as file managers offer it: it records what it was asked to show.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // The URI list of each ShowItems call, in the order the calls arrived.
    QList<QStringList> shown;
public slots:
    // Exported through ExportAllSlots; the startup ID is ignored.
    void ShowItems(const QStringList& uris, const QString& startupID)
    {
        Q_UNUSED(startupID);
        shown.append(uris);
    }
};

// A single key store shared by every test here, made on first use.
APIKeyStore& testKeys()
{
    static APIKeyStore keys(testKeyOptions(QStringLiteral("menutests")));
    return keys;
}

// A temporary home folder, a stand-in file manager on the session bus, and
// the real root model over a library in that home.
class FileContextMenuActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Unset so the model built below does not find the variable.
        qunsetenv("XCTestConfigurationFilePath");
        ASSERT_TRUE(bus.isConnected()) << "the tests run on a session bus (scripts/run-tests)";
        ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager,
                                       QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.FileManager1")));
        const QString database = home.file(QStringLiteral("db/Library.sqlite"));
        // Quiet preferences that point the database into the temporary home; they are written
        // before AppSettings reads the file.
        home.write(QStringLiteral("config/Ondrel.json"), QJsonDocument(quietPreferences(database)).toJson());
        settings = std::make_unique<AppSettings>(
            std::make_shared<PreferencesStore>(home.file(QStringLiteral("config/Ondrel.json"))));
        model = std::make_unique<AppModel>(*settings, testKeys());
        actions = &model->fileActions();
    }
    void TearDown() override
    {
        // Teardown runs in reverse order: the model goes before the bus registrations it may call,
        // and the named connection goes last.
        actions = nullptr;
        model.reset();
        bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
        bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-file-manager"));
    }

    TempDir home;
    // HOME and XDG_DATA_HOME point into the temporary folder, so the Trash is created under
    // home/.local/share/Trash.
    ScopedEnvironment homeVariable{"HOME", home.path().toUtf8()};
    ScopedEnvironment dataHome{"XDG_DATA_HOME", home.file(QStringLiteral(".local/share")).toUtf8()};
    ScopedEnvironment notTestHost{"XCTestConfigurationFilePath", QByteArray()};
    // A connection of its own, so the service can be registered and dropped in each test.
    QDBusConnection bus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-file-manager"));
    FakeFileManager fileManager;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<AppModel> model;
    AppFileActions* actions = nullptr;
};

TEST_F(FileContextMenuActionsTest, EveryEntryActsOnRealFiles)
{

    // The ids start at 0; rereading the rows after the upsert replaces them with the stored ones.
    FileRecord report = ViewFixtures::record(0, home.write(QStringLiteral("Documents/report.txt"), "quarterly figures"),
                                             FileKind::Document, 17);
    FileRecord photo = ViewFixtures::record(0, ViewFixtures::png(home, QStringLiteral("photo.png"), QSize(8, 8), Qt::red),
                                            FileKind::Image, 100);
    QDir().mkpath(home.file(QStringLiteral("Pictures")));
    model->store().fileRows().upsert({report, photo}, home.path(), 1);
    // Rereads the single row for the path, which picks up the assigned id and, later, the excerpt.
    auto reread = [&](FileRecord& file) {
        const auto rows = model->store().db().query(QStringLiteral("SELECT * FROM files WHERE path = ?"),
                                                    {SQLValue::text(file.path)});
        ASSERT_EQ(rows.size(), 1);
        file = FileRecord::fromRow(rows.first());
    };
    reread(report);
    reread(photo);
    // Its text, as extraction stores it: passages and an excerpt.
    ASSERT_TRUE(model->store().passages().storeText(
        report.id, report, QStringLiteral("quarterly figures for the board"), std::nullopt));
    reread(report);
    ASSERT_TRUE(report.textExcerpt.has_value());

    // Right-clicked on report while photo and report are shown: single-file actions act on report,
    // and Quick Look pages through both files in shown order.
    FileContextMenu menu(*actions, {report}, {photo, report});
    // A single document selection offers eight entries.
    ASSERT_EQ(FileContextMenu::entries(menu.files()).size(), 8);

    menu.trigger(FileContextMenu::Action::QuickLook);
    EXPECT_EQ(model->previewURL(), std::optional<QUrl>(QUrl::fromLocalFile(report.path)));
    EXPECT_EQ(model->previewURLs(), (QList<QUrl>{QUrl::fromLocalFile(photo.path), QUrl::fromLocalFile(report.path)}));

    {
        // opened.urls holds the URLs opened while it is in scope.
        CaughtLinks opened;
        menu.trigger(FileContextMenu::Action::Open);
        EXPECT_EQ(opened.urls, QList<QUrl>{QUrl::fromLocalFile(report.path)});
    }

    menu.trigger(FileContextMenu::Action::ShowInFiles);
    ASSERT_TRUE(waitUntil([&] { return !fileManager.shown.isEmpty(); })) << "the file manager was never asked";
    EXPECT_EQ(fileManager.shown.first(), QStringList{QUrl::fromLocalFile(report.path).toString(QUrl::FullyEncoded)});

    QClipboard* clipboard = QGuiApplication::clipboard();
    menu.trigger(FileContextMenu::Action::Copy);
    const QMimeData* copied = clipboard->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->urls(), QList<QUrl>{QUrl::fromLocalFile(report.path)});
    EXPECT_TRUE(copied->hasFormat(QStringLiteral("text/uri-list")));
    // GNOME's copied-files format: the operation word, a newline, then the encoded URL.
    EXPECT_EQ(copied->data(QStringLiteral("x-special/gnome-copied-files")),
              QByteArray("copy\n") + QUrl::fromLocalFile(report.path).toEncoded());

    menu.trigger(FileContextMenu::Action::CopyPath);
    EXPECT_EQ(clipboard->text(), report.path);

    menu.trigger(FileContextMenu::Action::CopyText);
    // The text is read in the background and reaches the clipboard on this thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->toast().has_value(); }, 60000));
    EXPECT_EQ(clipboard->text(), QStringLiteral("quarterly figures for the board"));
    EXPECT_EQ(model->toast(), std::optional<QString>(QStringLiteral("Copied text from report.txt")));

    // Pinning twice leaves a single pinned folder, the file's parent Documents.
    menu.trigger(FileContextMenu::Action::PinFolder);
    menu.trigger(FileContextMenu::Action::PinFolder);
    EXPECT_EQ(settings->pinnedFolders(), QStringList{home.file(QStringLiteral("Documents"))});

    // The toast's 17 bytes is the size given to the record.
    menu.trigger(FileContextMenu::Action::MoveToTrash);
    EXPECT_FALSE(QFile::exists(report.path));
    EXPECT_TRUE(QFile::exists(home.file(QStringLiteral(".local/share/Trash/files/report.txt"))));
    EXPECT_EQ(model->toast(), std::optional<QString>(QStringLiteral("Moved 1 file to the Trash \u00b7 17 bytes comes back when the Trash is emptied")));
    // The trashed file's row has left the library.
    EXPECT_TRUE(model->store().db().query(QStringLiteral("SELECT id FROM files WHERE path = ?"),
                                          {SQLValue::text(report.path)}).isEmpty());

}
TEST_F(FileContextMenuActionsTest, ANameThatIsNoTextIsOpenedShownCopiedAndTrashedByItsBytes)
{

    // A name containing byte 0xFF, which is not valid UTF-8.
    const QString path = ByteNames::write(home.mkdir(QStringLiteral("Documents")), "budget\xFF.txt", "figures");
    // How that byte appears, percent-encoded, in the URLs the actions hand out.
    const QByteArray encoded = "/Documents/budget%FF.txt";
    FileContextMenu menu(*actions, {ViewFixtures::record(1, path, FileKind::Document, 7)}, {});

    menu.trigger(FileContextMenu::Action::QuickLook);
    ASSERT_TRUE(model->previewURL());
    // The preview URL maps back to the same bytes through NativePath.
    EXPECT_EQ(NativePath::fromFileUrl(*model->previewURL()), path);
    {
        CaughtLinks opened;
        menu.trigger(FileContextMenu::Action::Open);
        ASSERT_EQ(opened.urls.size(), 1);
        EXPECT_TRUE(opened.urls.first().toEncoded().endsWith(encoded)) << opened.urls.first().toEncoded().constData();
    }
    menu.trigger(FileContextMenu::Action::ShowInFiles);
    ASSERT_TRUE(waitUntil([&] { return !fileManager.shown.isEmpty(); })) << "the file manager was never asked";
    // The file manager receives the byte percent-encoded as well.
    EXPECT_TRUE(fileManager.shown.first().value(0).endsWith(QString::fromLatin1(encoded)));
    menu.trigger(FileContextMenu::Action::Copy);
    ASSERT_NE(QGuiApplication::clipboard()->mimeData(), nullptr);
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("text/uri-list")).contains(encoded));

    menu.trigger(FileContextMenu::Action::MoveToTrash);
    EXPECT_FALSE(ByteNames::exists(path));
    // The Trash copy keeps the raw bytes of the name.
    EXPECT_TRUE(ByteNames::exists(NativePath::fromNative(NativePath::toNative(home.path()) +
                                                         "/.local/share/Trash/files/budget\xFF.txt")));

}
} // namespace

#include "FileContextMenuActionsTest.moc"
