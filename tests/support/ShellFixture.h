#pragma once

#include "claude/APIKeyStore.h"
#include "index/FileRecord.h"
#include "shell/OndrelApp.h"
#include "support/QmlTestLoader.h"
#include "support/TempDir.h"
#include "support/TestEnvironment.h"

#include <QList>
#include <QObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

// A recorder's observable face for the views that read it, which a test can
// put into any state (the recorder of this build cannot record yet).
class RecorderStub : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY stateChanged)
    Q_PROPERTY(QString state READ state NOTIFY stateChanged)

public:
    bool isRecording() const { return state_ == QLatin1String("recording"); }
    QString state() const { return state_; }
    void setState(const QString& state)
    {
        state_ = state;
        emit stateChanged();
    }

signals:
    void stateChanged();

private:
    QString state_ = QStringLiteral("idle");
};

// The application as a person starts it, offscreen and in test-host mode
// (an in-memory library, no update check, no indexing at start), with the
// links and quitting caught. The library is seeded through the root model's store.
class ShellTest : public ::testing::Test {
protected:
    // `arguments` stand for the launch arguments ("OndrelIndexRoots" → "/a:/b").
    explicit ShellTest(QVariantMap arguments = {});
    ~ShellTest() override;

    AppModel& app() { return ondrel->app(); }
    // Makes the application again in `appearance` ("light", "dark"), which is
    // read only when it is made, keeping its preferences in `preferences`
    // below the test's folder; links and quitting go nowhere.
    void restartIn(const char* appearance, const QString& preferences);
    // Seeds the library with `records` under the root "/seed".
    void seed(const QList<FileRecord>& records);
    // `count` documents of 1,000 bytes each, written in one statement.
    void seedMany(int64_t count, const QString& kind = QStringLiteral("document"));
    // Shows a main window, active, with its first statistics loaded.
    QQuickWindow* openMainWindow();

    // The first object named `name` below `root`, through object children and
    // visual children both (a repeater's rows have only a visual parent).
    static QObject* findObject(QObject* root, const QString& name);
    template <typename T = QQuickItem> T* find(QObject* root, const QString& name)
    {
        return qobject_cast<T*>(findObject(root, name));
    }
    // Every object below `root` whose name starts with `prefix`.
    static QList<QObject*> findAll(QObject* root, const QString& prefix);
    QString textOf(QObject* root, const QString& name);

    // The warnings of the run so far, but the offscreen platform's note that
    // it cannot raise windows (it has no stacking order to change).
    QStringList warnings() const;

    // Waits for `done` while the app's indexing, library counts or windows
    // move on; fails only once none of them has moved for a long time.
    bool waitFor(const std::function<bool()>& done);
    bool waitForActive(QWindow* window);
    void settle(int milliseconds = 50) { loader.settle(milliseconds); }

    static FileRecord record(const QString& path, FileKind kind, int64_t size = 1000);
    // Whether the item that has the keys shows it: a text field or a combo
    // box draws the style's frame; every other control its focus ring.
    static bool showsFocus(QQuickItem* item);

    // Test-host mode for the whole test: nothing indexes the machine's folders.
    ScopedEnvironment testHost{"XCTestConfigurationFilePath", QByteArray()};
    ScopedEnvironment appearance{"ONDREL_APPEARANCE", "light"};
    TempDir dir;
    // Installs the warning collector before anything draws.
    QmlTestLoader loader;
    std::unique_ptr<APIKeyStore> keys;
    std::unique_ptr<OndrelApp> ondrel;
    QList<QUrl> opened;
    int quits = 0;
};

// Fails the running test when the shell printed any warning.
#define EXPECT_NO_SHELL_WARNINGS() EXPECT_TRUE(warnings().isEmpty()) << warnings().join('\n').toStdString()
