/*
 * Drives the whole application offscreen for shell tests. It is built with options that count
 * quits and record opened links, its store is seeded directly, and windows are opened and waited
 * on while indexing and the library move on. Lookups by name go through one depth-first walk over
 * object and visual children that visits each object once.
 */
#include "support/ShellFixture.h"

#include "support/TestKeys.h"
#include "support/TestRecords.h"

#include <QCoreApplication>
#include <QSet>
#include <QTest>

#include <algorithm>

ShellTest::ShellTest(QVariantMap arguments)
{
    keys = std::make_unique<APIKeyStore>(testKeyOptions(QStringLiteral("shelltests")));
    // Quits are counted and links recorded rather than acted on, so a test can assert on both; the
    // menu bar extra and desktop appearance watching stay off.
    OndrelApp::Options appOptions;
    appOptions.menuBarExtra = false;
    appOptions.watchDesktopAppearance = false;
    appOptions.quit = [this] { ++quits; };
    appOptions.openURL = [this](const QUrl& url) { opened.append(url); };
    ondrel = std::make_unique<OndrelApp>(
        std::make_shared<PreferencesStore>(dir.file(QStringLiteral("config/Ondrel.json")), std::move(arguments)), *keys,
        appOptions);
    ondrel->app();
}

void ShellTest::restartIn(const char* appearance, const QString& preferences)
{
    // The old application goes first, so its windows close before the new one exists; the
    // appearance is set before construction because it is read only then.
    ondrel.reset();
    qputenv("ONDREL_APPEARANCE", appearance);
    OndrelApp::Options options;
    options.menuBarExtra = false;
    options.watchDesktopAppearance = false;
    options.quit = [] {};
    options.openURL = [](const QUrl&) {};
    ondrel = std::make_unique<OndrelApp>(std::make_shared<PreferencesStore>(dir.file(preferences)), *keys, options);
    ondrel->app();
}

ShellTest::~ShellTest()
{
    // The windows go while test-host mode still holds.
    ondrel.reset();
}

bool ShellTest::showsFocus(QQuickItem* item)
{
    if (!item)
        return false;
    if (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit") || item->inherits("QQuickComboBox"))
        return true;
    const auto shownRing = [](const QQuickItem* next) {
        // A ring counts only when it is visible and not fully transparent.
        return next->objectName() == QLatin1String("focusRing") && next->isVisible() && next->opacity() > 0;
    };
    // Breadth-first over the item itself and all its visual descendants.
    QList<QQuickItem*> below{item};
    while (!below.isEmpty()) {
        QQuickItem* next = below.takeFirst();
        if (shownRing(next))
            return true;
        below += next->childItems();
    }
    // A list hands the keys to its current row, and its ring is drawn over
    // the whole list: the ring of a focus scope around the item shows it too.
    for (QQuickItem* scope = item->parentItem(); scope; scope = scope->parentItem()) {
        // Only ancestors that are focus scopes with active focus count, and only their direct
        // children are checked for a ring.
        if (!scope->isFocusScope() || !scope->hasActiveFocus())
            continue;
        const QList<QQuickItem*> children = scope->childItems();
        if (std::any_of(children.begin(), children.end(), shownRing))
            return true;
    }
    return false;
}

FileRecord ShellTest::record(const QString& path, FileKind kind, int64_t size)
{
    FileRecord r = recordAt(path, kind, size);
    r.modified = QDateTime::currentDateTimeUtc().addDays(-1);
    return r;
}

void ShellTest::seed(const QList<FileRecord>& records)
{
    app().store().fileRows().upsert(records, QStringLiteral("/seed"), 1);
}

void ShellTest::seedMany(int64_t count, const QString& kind)
{
    // A recursive query counts i from 1 up to count, so count 3 with kind "document" inserts
    // /many/document1.txt to /many/document3.txt, each of 1000 bytes; the four bindings are count,
    // then kind for the path, the name and the kind column.
    app().store().db().run(
        QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?)\n"
            "INSERT INTO files(path, root, name, ext, kind, size, modified)\n"
            "SELECT '/many/' || ? || i || '.txt', '/many', ? || i || '.txt', 'txt', ?, 1000, 1700000000 + i "
            "FROM n"),
        {SQLValue::integer(count), SQLValue::text(kind), SQLValue::text(kind), SQLValue::text(kind)});
}

QQuickWindow* ShellTest::openMainWindow()
{
    QQuickWindow* window = ondrel->showMainWindow();
    if (!window)
        return nullptr;
    // Expects activation but carries on either way, then waits for the library's first load and
    // lets the views settle.
    window->requestActivate();
    EXPECT_TRUE(waitForActive(window));
    waitFor([&] { return app().library().loaded(); });
    settle();
    return window;
}

QString ShellTest::textOf(QObject* root, const QString& name)
{
    QObject* object = find<QObject>(root, name);
    // A missing object yields "<no name>", so a failed comparison shows which object was absent
    // instead of an empty text.
    return object ? object->property("text").toString() : QStringLiteral("<no %1>").arg(name);
}

bool ShellTest::waitFor(const std::function<bool()>& done)
{
    // The tuple is the progress waitUntil watches: the indexing revision and text and whether the
    // library has loaded.
    return waitUntil(done, [this] {
        return std::tuple(app().indexing().revision(), app().indexing().text(), app().library().loaded());
    });
}

bool ShellTest::waitForActive(QWindow* window)
{
    return window && waitFor([window] { return window->isActive(); });
}

namespace {
// Depth-first: a window's content item, then visual children, then object children; seen stops an
// object reached by both paths from being visited twice, and visit returning false stops the
// descent below that object.
void collect(QObject* object, const std::function<bool(QObject*)>& visit, QSet<QObject*>& seen)
{
    if (!object || seen.contains(object))
        return;
    seen.insert(object);
    if (!visit(object))
        return;
    if (auto* window = qobject_cast<QQuickWindow*>(object))
        collect(window->contentItem(), visit, seen);
    if (auto* item = qobject_cast<QQuickItem*>(object)) {
        for (QQuickItem* child : item->childItems())
            collect(child, visit, seen);
    }
    for (QObject* child : object->children())
        collect(child, visit, seen);
}
} // namespace

QObject* ShellTest::findObject(QObject* root, const QString& name)
{
    QObject* found = nullptr;
    QSet<QObject*> seen;
    collect(
        root,
        [&](QObject* object) {
            // Once found, visit returns false for every later object, so nothing more is descended
            // into and the first match in walk order wins.
            if (!found && object->objectName() == name)
                found = object;
            return !found;
        },
        seen);
    return found;
}

QList<QObject*> ShellTest::findAll(QObject* root, const QString& prefix)
{
    QList<QObject*> found;
    QSet<QObject*> seen;
    collect(
        root,
        [&](QObject* object) {
            if (object->objectName().startsWith(prefix))
                found.append(object);
            return true;
        },
        seen);
    return found;
}

QStringList ShellTest::warnings() const
{
    QStringList list = loader.warnings();
    list.removeAll(QStringLiteral("This plugin does not support raise()"));
    return list;
}
