/*
 * Checks IndexingStatus from C++ and from QML: the status line for each phase, digit grouping by
 * locale, when phaseChanged, revisionChanged and libraryErrorChanged fire, and the beat that holds
 * back the shown line. Each test builds its own status object and drives it through setPhase with
 * the alternatives of the Phase variant, setOpeningLibrary, setChangesMayBeLate and the revision
 * setters. The line is read through the instance getter, the static text(phase), the Qt property
 * system and a live QML binding, and these must all agree. The beat test relies on a real timer,
 * so it spins the event loop through QSignalSpy::wait and QTest::qWait.
 */
#include "index/IndexingStatus.h"
#include "support/QtPrinters.h"
#include "support/TestText.h"

#include <QLocale>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {
// Restores the test locale however a test ends.
struct LocaleScope {
    // The member initializer runs before the body, so saved holds the previous default before
    // setDefault replaces it.
    explicit LocaleScope(const QLocale& locale) : saved(QLocale()) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(saved); }
    QLocale saved;
};
} // namespace

TEST(IndexingStatus, StartsIdleAtRevisionZero)
{
    IndexingStatus status;
    // phase() returns a std::variant, so the starting phase is checked with holds_alternative.
    EXPECT_TRUE(std::holds_alternative<IndexingStatus::Idle>(status.phase()));
    EXPECT_EQ(status.revision(), 0);
    EXPECT_EQ(status.text(), q("Getting ready"));
    EXPECT_EQ(status.phaseName(), q("idle"));
    EXPECT_FALSE(status.busy());
}

TEST(IndexingStatus, StatusLineOfEachPhase)
{
    struct Case {
        IndexingStatus::Phase phase;
        QString text;
        QString name;
        bool busy;
    };
    // The expected lines show the plural rule (1 item, but 0 and 1,200 items) and comma grouping
    // under the runner's default locale.
    const QList<Case> cases{
        {IndexingStatus::Scanning{q("Documents"), 1200}, q("Scanning Documents \u00b7 1,200 items"),
         q("scanning"), true},
        {IndexingStatus::Scanning{q("Documents"), 1}, q("Scanning Documents \u00b7 1 item"), q("scanning"),
         true},
        {IndexingStatus::Scanning{q("Café 📁"), 0}, q("Scanning Café 📁 \u00b7 0 items"), q("scanning"), true},
        {IndexingStatus::Reading{3}, q("Reading contents \u00b7 3 left"), q("reading"), true},
        {IndexingStatus::Reading{1234567}, q("Reading contents \u00b7 1,234,567 left"), q("reading"), true},
        {IndexingStatus::Idle{}, q("Getting ready"), q("idle"), false},
        {IndexingStatus::Ready{}, q("Up to date"), q("ready"), false},
    };
    IndexingStatus status;
    // One status object is reused, so each setPhase is also a change away from the previous case's
    // phase.
    for (const Case& c : cases) {
        status.setPhase(c.phase);
        EXPECT_EQ(status.text(), c.text);
        // The static text(phase) must match the instance line, because in these cases the library
        // is not opening and the late flag is unset.
        EXPECT_EQ(IndexingStatus::text(c.phase), c.text);
        EXPECT_EQ(status.property("text").toString(), c.text);
        EXPECT_EQ(status.phaseName(), c.name);
        EXPECT_EQ(status.busy(), c.busy);
    }
}

TEST(IndexingStatus, WhileTheLibraryOpensTheLineSaysSoAndIsBusy)
{
    IndexingStatus status;
    QSignalSpy phaseSpy(&status, &IndexingStatus::phaseChanged);
    status.setOpeningLibrary(true);
    // Setting the same flag again adds no second phaseChanged, so the count stays at 1.
    status.setOpeningLibrary(true);
    EXPECT_EQ(phaseSpy.count(), 1);
    EXPECT_EQ(status.text(), q("Updating the library\u2026"));
    EXPECT_EQ(status.property("text").toString(), q("Updating the library\u2026"));
    EXPECT_TRUE(status.busy());
    // Opening the library changes the text and busy, but the phase itself stays Idle.
    EXPECT_EQ(status.phaseName(), q("idle"));
    status.setOpeningLibrary(false);
    EXPECT_EQ(phaseSpy.count(), 2);
    EXPECT_EQ(status.text(), q("Getting ready"));
    EXPECT_FALSE(status.busy());
}

TEST(IndexingStatus, DigitsAreGroupedByTheLocale)
{
    {
        // German groups thousands with a period: 1200 becomes 1.200.
        LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
        EXPECT_EQ(IndexingStatus::text(IndexingStatus::Reading{1200}),
                  q("Reading contents \u00b7 1.200 left"));
    }
    {
        // A locale that names no language writes as American English.
        LocaleScope c(QLocale::c());
        EXPECT_EQ(IndexingStatus::text(IndexingStatus::Reading{1200}),
                  q("Reading contents \u00b7 1,200 left"));
    }
    // Once both scopes have ended the default locale is back, and commas return.
    EXPECT_EQ(IndexingStatus::text(IndexingStatus::Reading{1200}), q("Reading contents \u00b7 1,200 left"));
}

TEST(IndexingStatus, NotifiesOnlyWhenThePhaseChanges)
{
    IndexingStatus status;
    QSignalSpy phaseSpy(&status, &IndexingStatus::phaseChanged);
    QSignalSpy revisionSpy(&status, &IndexingStatus::revisionChanged);

    // A new status is already Idle, so setting Idle counts as no change.
    status.setPhase(IndexingStatus::Idle{});
    EXPECT_EQ(phaseSpy.count(), 0);
    status.setPhase(IndexingStatus::Reading{5});
    status.setPhase(IndexingStatus::Reading{5});
    EXPECT_EQ(phaseSpy.count(), 1);
    // A different count within the same alternative is a change and notifies.
    status.setPhase(IndexingStatus::Reading{4});
    EXPECT_EQ(phaseSpy.count(), 2);
    status.setPhase(IndexingStatus::Scanning{q("Documents"), 4});
    status.setPhase(IndexingStatus::Scanning{q("Documents"), 4});
    EXPECT_EQ(phaseSpy.count(), 3);
    status.setPhase(IndexingStatus::Scanning{q("Downloads"), 4});
    EXPECT_EQ(phaseSpy.count(), 4);
    status.setPhase(IndexingStatus::Ready{});
    status.setPhase(IndexingStatus::Ready{});
    EXPECT_EQ(phaseSpy.count(), 5);
    // Phase changes never touch the revision.
    EXPECT_EQ(revisionSpy.count(), 0);
}

TEST(IndexingStatus, TheShownLineTakesNewCountsOnTheBeat)
{
    using S = IndexingStatus;
    S status;
    QSignalSpy shown(&status, &S::shownTextChanged);
    QSignalSpy beats(&status, &S::beatChanged);
    EXPECT_EQ(status.shownText(), q("Getting ready"));

    // A new phase shows at once; its later counts wait for the next beat,
    // which shows the last of them.
    status.setPhase(S::Scanning{q("Documents"), 10});
    EXPECT_EQ(status.shownText(), q("Scanning Documents \u00b7 10 items"));
    // These 490 updates change only the count inside the same folder's Scanning phase, so text()
    // follows them while shownText() keeps showing 10.
    for (int found = 11; found <= 500; ++found)
        status.setPhase(S::Scanning{q("Documents"), found});
    EXPECT_EQ(status.text(), q("Scanning Documents \u00b7 500 items"));
    EXPECT_EQ(status.shownText(), q("Scanning Documents \u00b7 10 items"));
    EXPECT_EQ(shown.count(), 1);
    // Waits up to 60 seconds for the next beat, which shows only the last count, 500, and raises
    // shownTextChanged a single time.
    ASSERT_TRUE(beats.wait(60000));
    EXPECT_EQ(status.shownText(), q("Scanning Documents \u00b7 500 items"));
    EXPECT_EQ(shown.count(), 2);

    // Anything else the line says shows at once.
    struct Step {
        std::function<void()> change;
        QString line;
    };
    // Reading{6} after Reading{7} changes only the count, so the shown line stays at 7 left until
    // a beat. A new folder, a new phase or either flag shows at once.
    const QList<Step> steps{
        {[&] { status.setPhase(S::Scanning{q("Downloads"), 3}); }, q("Scanning Downloads \u00b7 3 items")},
        {[&] { status.setPhase(S::Reading{7}); }, q("Reading contents \u00b7 7 left")},
        {[&] { status.setChangesMayBeLate(true); }, q("Reading contents \u00b7 7 left \u00b7 Changes may show late")},
        {[&] { status.setChangesMayBeLate(false); }, q("Reading contents \u00b7 7 left")},
        {[&] { status.setOpeningLibrary(true); }, q("Updating the library\u2026")},
        {[&] { status.setOpeningLibrary(false); }, q("Reading contents \u00b7 7 left")},
        {[&] { status.setPhase(S::Reading{6}); }, q("Reading contents \u00b7 7 left")},
        {[&] { status.setPhase(S::Ready{}); }, q("Up to date")},
    };
    for (const Step& step : steps) {
        step.change();
        EXPECT_EQ(status.shownText(), step.line);
    }

    // At rest the beat stands still, and so does whatever moves on it.
    const qsizetype beatsAtRest = beats.count();
    // beatInterval is a chrono duration. Waiting three intervals at Ready would give at least
    // three beats if the timer were still running.
    QTest::qWait(int(3 * S::beatInterval.count()));
    EXPECT_EQ(beats.count(), beatsAtRest);
    EXPECT_EQ(status.shownText(), q("Up to date"));
}

TEST(IndexingStatus, NotifiesOnlyWhenTheRevisionChanges)
{
    IndexingStatus status;
    QSignalSpy revisionSpy(&status, &IndexingStatus::revisionChanged);
    QSignalSpy phaseSpy(&status, &IndexingStatus::phaseChanged);

    // Setting the revision to its current value emits nothing.
    status.setRevision(0);
    EXPECT_EQ(revisionSpy.count(), 0);
    status.increaseRevision();
    status.increaseRevision();
    EXPECT_EQ(status.revision(), 2);
    EXPECT_EQ(revisionSpy.count(), 2);
    status.setRevision(2);
    EXPECT_EQ(revisionSpy.count(), 2);
    // setProperty returns true only if revision is a writable property that takes a qint64, and
    // here it must also notify.
    EXPECT_TRUE(status.setProperty("revision", qint64(7)));
    EXPECT_EQ(status.revision(), 7);
    EXPECT_EQ(revisionSpy.count(), 3);
    EXPECT_EQ(phaseSpy.count(), 0);
}

TEST(IndexingStatus, QmlReadsTheStatusLineAndFollowsIt)
{
    const QMetaObject& meta = IndexingStatus::staticMetaObject;
    const QMetaProperty text = meta.property(meta.indexOfProperty("text"));
    ASSERT_TRUE(text.isValid());
    // text is read-only and notifies through phaseChanged, so changes in the opening flag must
    // also emit phaseChanged, as the opening test counts.
    EXPECT_FALSE(text.isWritable());
    EXPECT_EQ(QByteArray(text.notifySignal().name()), QByteArray("phaseChanged"));

    IndexingStatus status;
    QQmlEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("status"), &status);
    QQmlComponent component(&engine);
    // The QML object binds to the context property, so its values follow the status without any
    // explicit refresh.
    component.setData(
        "import QtQml\nQtObject { property string line: status.text; property bool spinning: status.busy;"
        " property double revision: status.revision }",
        QUrl());
    // Declared after the engine, the created object is deleted before the engine is.
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    EXPECT_EQ(object->property("line").toString(), q("Getting ready"));
    status.setPhase(IndexingStatus::Scanning{q("Music"), 2500});
    EXPECT_EQ(object->property("line").toString(), q("Scanning Music \u00b7 2,500 items"));
    EXPECT_TRUE(object->property("spinning").toBool());
    status.increaseRevision();
    // QML reads the 64-bit revision as a double.
    EXPECT_EQ(object->property("revision").toDouble(), 1.0);
}

TEST(IndexingStatus, FolderNamesWithBrokenTextAreShownAsTheyAre)
{
    // With an explicit length of 3, the embedded NUL is kept in the name.
    const QString nul = QString::fromUtf8("a\0b", 3);
    // Decoding turns the invalid byte into U+FFFD, and the status line shows it as it is.
    const QString invalid = QString::fromUtf8("bad\xff");
    IndexingStatus status;
    status.setPhase(IndexingStatus::Scanning{nul, 1});
    EXPECT_EQ(status.text(), q("Scanning ") + nul + q(" \u00b7 1 item"));
    status.setPhase(IndexingStatus::Scanning{invalid, 1});
    EXPECT_EQ(status.text(), q("Scanning bad\ufffd \u00b7 1 item"));
}

TEST(IndexingStatus, KeepsTheFirstLibraryErrorAndTellsItOnce)
{
    IndexingStatus status;
    QSignalSpy told(&status, &IndexingStatus::libraryErrorChanged);
    EXPECT_EQ(status.libraryError(), QString());
    // Only the first error is kept. The later error and the empty report change nothing, so
    // libraryErrorChanged fires once.
    status.reportLibraryError(q("SQLite error 11: database disk image is malformed"));
    status.reportLibraryError(q("SQLite error 13: database or disk is full"));
    status.reportLibraryError(QString());
    EXPECT_EQ(status.libraryError(), q("SQLite error 11: database disk image is malformed"));
    EXPECT_EQ(told.count(), 1);
}
