// The real program, started as a person would start it, on the offscreen
// platform with its own preference, data and runtime folders.
#include "index/SQLiteDatabase.h"
#include "support/PrivateSessionBus.h"
#include "support/TempDir.h"
#include "support/WaitingKeyring.h"
#include "support/Waiting.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <string>

namespace {
bool ended(const QProcess& process)
{
    return process.state() == QProcess::NotRunning;
}

class AppLaunchTest : public ::testing::Test {
protected:
    AppLaunchTest()
    {
        root = dir.mkdir(QStringLiteral("files"));
        database = dir.file(QStringLiteral("out/lib.sqlite"));
        QFile::setPermissions(dir.mkdir(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("HOME"), dir.file(QStringLiteral("home")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.file(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.file(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.file(QStringLiteral("runtime")));
        environment.remove(QStringLiteral("XCTestConfigurationFilePath"));
        // Leaks at a killed exit are not the program's.
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    }

    ~AppLaunchTest() override
    {
        for (QProcess* process : {&first, &second}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                waitUntil([process] { return ended(*process); });
            }
        }
    }

    void launch(QProcess& process)
    {
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(ONDREL_APP_BINARY),
                      {QStringLiteral("-OndrelIndexRoots"), root, QStringLiteral("-OndrelDatabase"), database,
                       QStringLiteral("-automaticallyChecksForUpdates"), QStringLiteral("false")});
        ASSERT_TRUE(waitUntil([&] { return process.state() != QProcess::Starting; }));
        // A second launch may have handed over and ended already.
        ASSERT_NE(process.error(), QProcess::FailedToStart) << process.errorString().toStdString();
    }

    // What the program has written to its library so far.
    qint64 libraryBytes() const
    {
        return QFileInfo(database).size() + QFileInfo(database + QStringLiteral("-wal")).size();
    }

    // Whether the library file lists `path`, read through a connection of our own.
    bool lists(const QString& path) const
    {
        if (!QFile::exists(database))
            return false;
        try {
            SQLiteDatabase db(database);
            return !db.query(QStringLiteral("SELECT id FROM files WHERE path = ?"), {SQLValue::text(path)}).isEmpty();
        } catch (const UserError&) {
            return false;
        }
    }

    // The libraries the program loads at start, as the dynamic loader lists
    // them (it ends the program there).
    QString loadedAtStart()
    {
        QProcess listing;
        QProcessEnvironment traced = environment;
        traced.insert(QStringLiteral("LD_TRACE_LOADED_OBJECTS"), QStringLiteral("1"));
        listing.setProcessEnvironment(traced);
        listing.start(QStringLiteral(ONDREL_APP_BINARY), {});
        EXPECT_TRUE(waitUntil([&] { return ended(listing); }));
        const QString loaded = QString::fromLocal8Bit(listing.readAllStandardOutput());
        EXPECT_TRUE(loaded.contains(QStringLiteral("libQt6Quick.so"))) << loaded.toStdString();
        return loaded;
    }

    TempDir dir;
    QString root;
    QString database;
    QProcessEnvironment environment;
    QProcess first;
    QProcess second;
};

TEST_F(AppLaunchTest, TheWindowLoadsNoReaderOfFileContentsAtStart)
{
    const QString loaded = loadedAtStart();
    // Movies, HEIF pictures and speech are read by modules loaded at their first use;
    // PDFs, text in pictures and archives by the extraction helper alone.
    for (const char* library : {"libavformat.so", "libavcodec.so", "libswscale.so", "libheif.so",
                                "libpocketsphinx.so", "libsphinxbase.so", "libOpenCL.so", "librsvg-2.so",
                                "libtesseract.so", "liblept.so", "libpoppler.so", "libpoppler-cpp.so",
                                "libnss3.so", "libarchive.so"})
        EXPECT_FALSE(loaded.contains(QLatin1String(library))) << library;
}

TEST_F(AppLaunchTest, TheWindowLoadsNoNetworkKeyringSoundOrChecksumLibraryAtStart)
{
    const QString loaded = loadedAtStart();
    // Talking to Claude, reading the key, recording and checking duplicates
    // load their libraries at their first use, never before the first frame.
    for (const char* library : {"libcurl.so", "libgnutls.so", "libssl.so", "libldap", "libssh2.so",
                                "libsecret-1.so", "libgio-2.0.so", "libpulse.so", "libsndfile.so",
                                "libFLAC.so", "libcrypto.so"})
        EXPECT_FALSE(loaded.contains(QLatin1String(library))) << library;
}

TEST_F(AppLaunchTest, IndexesTheGivenFolderFollowsItAndStaysAlone)
{
    const QString early = dir.write(QStringLiteral("files/early.txt"), "written before launch");
    launch(first);
    ASSERT_TRUE(waitUntil([&] { return lists(early); }, [&] { return libraryBytes(); }))
        << "the folder was never indexed";

    // A second launch while the first one runs hands over and ends.
    launch(second);
    ASSERT_TRUE(waitUntil([&] { return ended(second); }));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    // The watcher starts after the first full scan: write again until a change is seen.
    const QString late = dir.file(QStringLiteral("files/late.txt"));
    int writes = 0;
    EXPECT_TRUE(waitUntil(
        [&] {
            if (lists(late))
                return true;
            dir.write(QStringLiteral("files/late.txt"),
                      QByteArray("written while running ") + QByteArray::number(++writes));
            QThread::msleep(1000);
            return false;
        },
        [&] { return libraryBytes(); }))
        << "a new file was not followed";
    // The preferences file holds none of the launch arguments.
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("config/Ondrel/Ondrel.json"))));
}

TEST_F(AppLaunchTest, TheSignalsThatAskItToEndQuitItAsQuitDoes)
{
    for (const char* how : {"terminate", "interrupt", "hang up"}) {
        SCOPED_TRACE(how);
        // Once a file is listed, the program runs its event loop.
        const QString note = dir.write(QStringLiteral("files/%1.txt").arg(QLatin1String(how)), "a note");
        launch(first);
        ASSERT_TRUE(waitUntil([&] { return lists(note); }, [&] { return libraryBytes(); }));
        const int signal = how == std::string("terminate") ? SIGTERM : how == std::string("interrupt") ? SIGINT : SIGHUP;
        ASSERT_EQ(::kill(pid_t(first.processId()), signal), 0);
        ASSERT_TRUE(waitUntil([&] { return ended(first); }));
        EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(first.exitCode(), 0);
    }
}

// The keyring is locked and its unlock dialog left open: the key's read
// waits for the user, and neither indexing, a search nor a quit waits with it.
TEST_F(AppLaunchTest, AKeyringWaitingForItsPasswordHoldsUpNeitherIndexingNorSearchNorQuitting)
{
    QString whyNot;
    const std::unique_ptr<PrivateSessionBus> bus = PrivateSessionBus::start(&whyNot);
    ASSERT_TRUE(bus) << whyNot.toStdString();
    WaitingKeyring keyring(bus->address());
    ASSERT_TRUE(keyring.isRegistered());
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(bus->address()));
    environment.remove(QStringLiteral("ANTHROPIC_API_KEY"));
    // A search as soon as the library is open: whether to ask Claude too
    // depends on a key, which the keyring has not given yet.
    environment.insert(QStringLiteral("ONDREL_REPORT_SEARCH"), QStringLiteral("early"));
    const QString early = dir.write(QStringLiteral("files/early.txt"), "written before launch");
    launch(first);
    ASSERT_TRUE(waitUntil([&] { return keyring.prompting(); }, [&] { return libraryBytes(); }))
        << "the key was never asked of the keyring";
    ASSERT_TRUE(waitUntil([&] { return lists(early); }, [&] { return libraryBytes(); }))
        << "the folder was not indexed while the keyring waited";
    QByteArray said;
    EXPECT_TRUE(waitUntil([&] {
        said += first.readAllStandardOutput();
        return said.contains("search-answered");
    })) << "the search waited for the keyring";
    EXPECT_TRUE(keyring.prompting());

    ASSERT_EQ(::kill(pid_t(first.processId()), SIGTERM), 0);
    EXPECT_TRUE(waitUntil([&] { return ended(first); })) << "the program waited for the keyring to quit";
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_TRUE(waitUntil([&] { return !keyring.prompting(); })) << "the prompt was left open";
}

TEST_F(AppLaunchTest, TestHostModeUsesMemoryAndStartsNothing)
{
    dir.write(QStringLiteral("files/early.txt"), "x");
    environment.insert(QStringLiteral("XCTestConfigurationFilePath"), QString());
    launch(first);
    // It keeps running on an in-memory library and never makes the file.
    QThread::msleep(1500);
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_FALSE(QFile::exists(database));
}
} // namespace
