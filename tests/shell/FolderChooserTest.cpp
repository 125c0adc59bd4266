// Choosing folders through the desktop portal's file chooser, answered by a
// stand-in portal on the session bus: the request it gets, the folders that
// come back, a cancel, and a session without a portal.
#include "shell/FolderChooser.h"
#include "support/Waiting.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");

// The file chooser of a portal: it records each request and answers it on
// the request's path, as the real one does once the person has chosen.
class FakeFileChooser : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.FileChooser")

public:
    explicit FakeFileChooser(QDBusConnection bus) : bus_(std::move(bus)) {}

    uint response = 0;
    QStringList uris;
    QString title;
    QVariantMap options;
    QString sender;

public slots:
    QDBusObjectPath OpenFile(const QString& parentWindow, const QString& title, const QVariantMap& options,
                             const QDBusMessage& message)
    {
        Q_UNUSED(parentWindow);
        this->title = title;
        this->options = options;
        sender = message.service();
        QString name = sender.mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/") + name + QLatin1Char('/') +
                             options.value(QStringLiteral("handle_token")).toString();
        // The answer comes later, as the person picks.
        QTimer::singleShot(20, this, [this, path] {
            QDBusMessage signal =
                QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
            signal << response << QVariantMap{{QStringLiteral("uris"), uris}};
            bus_.send(signal);
        });
        return QDBusObjectPath(path);
    }

private:
    QDBusConnection bus_;
};

class FolderChooserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus";
        portalBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-portal")));
        ASSERT_TRUE(portalBus->isConnected());
        chooser = std::make_unique<FakeFileChooser>(*portalBus);
        ASSERT_TRUE(portalBus->registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), chooser.get(),
                                              QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(portalBus->registerService(kService)) << "another portal holds the name";
    }

    void TearDown() override
    {
        if (!portalBus)
            return;
        portalBus->unregisterService(kService);
        portalBus->unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
        chooser.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
        portalBus.reset();
    }

    std::unique_ptr<QDBusConnection> portalBus;
    std::unique_ptr<FakeFileChooser> chooser;
};

TEST_F(FolderChooserTest, SeveralFoldersComeBackAsLocalPaths)
{
    chooser->uris = {QStringLiteral("file:///home/ann/Notes"), QStringLiteral("file:///data/Photos%20Old"),
                     QStringLiteral("https://example.org/not-a-folder")};
    FolderChooser folders;
    folders.setTitle(QStringLiteral("Add Folders"));
    QSignalSpy chosen(&folders, &FolderChooser::chosen);
    folders.open();
    EXPECT_TRUE(folders.busy());
    // A second request while the chooser is open asks nothing more.
    folders.open();
    ASSERT_TRUE(waitForSignal(chosen));
    EXPECT_FALSE(folders.busy());
    EXPECT_EQ(chosen.at(0).at(0).toStringList(), QStringList({"/home/ann/Notes", "/data/Photos Old"}));
    EXPECT_EQ(chooser->title, QStringLiteral("Add Folders"));
    EXPECT_EQ(chooser->options.value("directory").toBool(), true);
    EXPECT_EQ(chooser->options.value("multiple").toBool(), true);
    EXPECT_EQ(chooser->sender, QDBusConnection::sessionBus().baseService());
}

TEST_F(FolderChooserTest, ACancelledChooserChoosesNothing)
{
    chooser->response = 1;
    chooser->uris = {QStringLiteral("file:///home/ann/Notes")};
    FolderChooser folders;
    QSignalSpy chosen(&folders, &FolderChooser::chosen);
    QSignalSpy busy(&folders, &FolderChooser::busyChanged);
    folders.open();
    ASSERT_TRUE(waitUntil([&] { return !folders.busy(); }));
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_EQ(busy.count(), 2);
}

TEST(FolderChooserWithoutPortalTest, ASessionWithoutAPortalEndsTheRequest)
{
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus";
    if (QDBusConnection::sessionBus().interface()->isServiceRegistered(kService))
        GTEST_SKIP() << "this session has a portal";
    // A bus that cannot start the portal: Qt's own dialog would take over,
    // which a process without widgets cannot show, so the request just ends.
    FolderChooser folders;
    QSignalSpy chosen(&folders, &FolderChooser::chosen);
    folders.open();
    ASSERT_TRUE(waitUntil([&] { return !folders.busy(); }));
    EXPECT_TRUE(chosen.isEmpty());
}
} // namespace

#include "FolderChooserTest.moc"
