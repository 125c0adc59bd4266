// Tab and Shift+Tab through every screen of the main window at its smallest
// size, light and dark: each stop the keys land on shows its focus ring and
// lies in sight, so that Space or Return never presses something unseen.
#include "support/HeldAnimations.h"
#include "support/ShellFixture.h"

#include "meetings/notes/MeetingsModel.h"
#include "search/SearchModel.h"
#include "tidy/DuplicatesModel.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTest>

#include <algorithm>

#include <tuple>

namespace {
using Walk = std::tuple<const char*, const char*>;

class FocusWalkTest : public ShellTest, public ::testing::WithParamInterface<Walk> {
protected:
    FocusWalkTest()
    {
        restartIn(std::get<1>(GetParam()), QStringLiteral("walk.json"));
    }

    QString screenID() const { return QString::fromLatin1(std::get<0>(GetParam())); }

    // Real files, so that the duplicate scan finds its groups: two pairs of
    // copies and a group of five that runs on past the card's width.
    void seedLibrary()
    {
        QList<FileRecord> records;
        const auto add = [&](const QString& relative, qsizetype size, char fill, FileKind kind) {
            const QString path = dir.write(QStringLiteral("files/") + relative, QByteArray(size, fill));
            records.append(record(path, kind, size));
            return records.size() - 1;
        };
        for (int i = 0; i < 5; ++i)
            add(QStringLiteral("Photos/burst %1.png").arg(i), 9000, 'p', FileKind::Image);
        add(QStringLiteral("Reports/report.pdf"), 5000, 'a', FileKind::Document);
        add(QStringLiteral("Reports/report copy.pdf"), 5000, 'a', FileKind::Document);
        for (int i = 0; i < 14; ++i)
            add(QStringLiteral("Pictures/photo %1.png").arg(i), 2000 + i, char('b' + i), FileKind::Image);
        const qsizetype shot = add(QStringLiteral("Pictures/Screenshot 1.png"), 3000, 's', FileKind::Image);
        records[shot].isScreenshot = true;
        add(QStringLiteral("Movies/long film.mov"), 400'000, 'm', FileKind::Video);
        for (int i = 0; i < 12; ++i) {
            const qsizetype at = add(QStringLiteral("Downloads/invoice %1.pdf").arg(i), 1500 + i, char('A' + i),
                                     FileKind::Document);
            records[at].sourceID = QStringLiteral("gmail");
            records[at].sourceURL = QStringLiteral("https://mail.google.com/%1").arg(i);
        }
        // Old installers and an old screenshot, for Clean Up's cards.
        for (int i = 0; i < 3; ++i) {
            const qsizetype at = add(QStringLiteral("Installers/setup-%1.dmg").arg(i), 1000 + i, 'i', FileKind::Archive);
            records[at].modified = QDateTime::currentDateTimeUtc().addDays(-30);
        }
        const qsizetype old = add(QStringLiteral("Screenshot old.png"), 4000, 'o', FileKind::Image);
        records[old].isScreenshot = true;
        records[old].modified = QDateTime::currentDateTimeUtc().addDays(-90);
        seed(records);
    }

    // The screen of the walk, in the state a person meets it.
    void openScreen(QQuickWindow* window)
    {
        const QString id = screenID();
        if (id == QLatin1String("duplicates")) {
            app().duplicates().scan();
            ASSERT_TRUE(waitFor([&] { return app().duplicates().lastScan().has_value(); }));
        } else if (id == QLatin1String("meetings")) {
            app().meetings().newMeeting(false);
            app().meetings().newMeeting(false);
            ASSERT_TRUE(waitFor([&] { return app().meetings().meetingCount() == 2 && app().meetings().session(); }));
        } else if (id == QLatin1String("search")) {
            app().search().setText(QStringLiteral("invoice"));
            app().search().submit();
            ASSERT_TRUE(waitFor([&] { return app().search().results().size() >= 10; }));
        }
        if (id == QLatin1String("sourceFiles")) {
            app().setSelectedSource(QStringLiteral("gmail"));
            app().setSelectionID(QStringLiteral("sources"));
        } else if (id == QLatin1String("duplicatesFirstRun")) {
            // Never scanned: the invitation's own Scan Library button.
            app().setSelectionID(QStringLiteral("duplicates"));
        } else {
            app().setSelectionID(id);
        }
        settle(300);
        if (id == QLatin1String("cleanup")) {
            // One card open, its files and its button among the stops.
            QQuickItem* header = nullptr;
            ASSERT_TRUE(waitFor([&] {
                header = find<QQuickItem>(window, QStringLiteral("cleanUpHeader:installers"));
                return header && header->isVisible();
            }));
            QTest::mouseClick(window, Qt::LeftButton, {},
                              header->mapToScene(QPointF(header->width() / 2, header->height() / 2)).toPoint());
            ASSERT_TRUE(waitFor([&] { return !findAll(window, QStringLiteral("cleanUpRow:")).isEmpty(); }));
            settle(300);
        }
    }

    // Whether `item` is drawn whole within the window and within every view
    // that clips it (only as much of it as such a view can show when it is
    // the larger of the two).
    static bool inSight(QQuickItem* item)
    {
        const QRectF whole = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        QRectF seen = whole.intersected(QRectF(QPointF(0, 0), item->window()->size()));
        QSizeF room = item->window()->size();
        for (QQuickItem* view = item->parentItem(); view; view = view->parentItem()) {
            if (!view->clip())
                continue;
            const QRectF bounds = view->mapRectToScene(QRectF(0, 0, view->width(), view->height()));
            seen = seen.intersected(bounds);
            room = room.boundedTo(bounds.size());
        }
        return seen.width() >= std::min(whole.width(), room.width()) - 1 &&
               seen.height() >= std::min(whole.height(), room.height()) - 1;
    }

    static QString describe(QQuickItem* item)
    {
        if (!item)
            return QStringLiteral("<nothing>");
        QString text = QString::fromLatin1(item->metaObject()->className());
        for (QQuickItem* at = item; at; at = at->parentItem()) {
            if (!at->objectName().isEmpty()) {
                text += QLatin1Char(' ') + at->objectName();
                break;
            }
        }
        const QString label = item->property("text").toString();
        return label.isEmpty() ? text : text + QStringLiteral(" \"") + label + QLatin1Char('"');
    }

    // What the keys must reach on the screen of the walk: the start of the
    // object name of one of its stops, for each thing that takes the keys.
    QStringList mustReach() const
    {
        static const QHash<QString, QStringList> reach{
            {QStringLiteral("home"), {QStringLiteral("homeSearchField"), QStringLiteral("recent0")}},
            {QStringLiteral("search"), {QStringLiteral("searchField"), QStringLiteral("resultList")}},
            {QStringLiteral("ask"), {QStringLiteral("composerField")}},
            {QStringLiteral("recents"), {QStringLiteral("libraryGrid")}},
            {QStringLiteral("kind:image"), {QStringLiteral("libraryGrid")}},
            {QStringLiteral("screenshots"), {QStringLiteral("libraryGrid")}},
            {QStringLiteral("sources"), {QStringLiteral("sourceTile:")}},
            {QStringLiteral("sourceFiles"), {QStringLiteral("sourcesBack"), QStringLiteral("sourceFileList")}},
            {QStringLiteral("duplicates"), {QStringLiteral("duplicateInclude:"), QStringLiteral("duplicateTile:")}},
            {QStringLiteral("cleanup"), {QStringLiteral("cleanUpHeader:"), QStringLiteral("cleanUpTick:")}},
            {QStringLiteral("meetings"),
             {QStringLiteral("meetingListView"), QStringLiteral("userNotesEditor"), QStringLiteral("tab:0")}},
        };
        return reach.value(screenID());
    }

    // Presses `key` until the keys come back to where they started (or to a
    // stop met already), checking every stop; what was wrong, one line each.
    QStringList walk(QQuickWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        QStringList faults;
        QList<QQuickItem*> stops{window->activeFocusItem()};
        // Whatever the end, the things the keys must reach were among the stops.
        const auto ended = [&] {
            for (const QString& name : mustReach()) {
                // A view that is a focus scope hands the keys to an item inside it.
                const auto reaches = [&](QQuickItem* stop) {
                    for (QQuickItem* at = stop; at; at = at->parentItem()) {
                        if (at->objectName().startsWith(name))
                            return true;
                    }
                    return false;
                };
                if (std::none_of(stops.begin(), stops.end(), reaches))
                    faults.append(QStringLiteral("the keys never reach %1").arg(name));
            }
            return faults;
        };
        for (int press = 0; press < 120; ++press) {
            QTest::keyClick(window, key, modifiers);
            settle(30);
            QQuickItem* focused = window->activeFocusItem();
            // Back at a stop other than the first: the keys are caught there
            // (a text area that takes Tab as a character, say).
            if (stops.contains(focused) && focused != stops.first()) {
                faults.append(QStringLiteral("the keys stay on %1").arg(describe(focused)));
                return ended();
            }
            if (stops.contains(focused))
                return ended();
            stops.append(focused);
            const QString at = QStringLiteral("stop %1: %2").arg(stops.size() - 1).arg(describe(focused));
            if (!focused || !focused->isVisible())
                faults.append(at + QStringLiteral(" is not shown"));
            else if (!showsFocus(focused))
                faults.append(at + QStringLiteral(" shows no focus ring"));
            else if (!inSight(focused))
                faults.append(at + QStringLiteral(" is out of sight"));
        }
        faults.append(QStringLiteral("the keys never came back round"));
        return ended();
    }

    // Walks forwards from `start`, then backwards from it.
    void walkBothWays(QQuickWindow* window, QQuickItem* start, const QString& where)
    {
        start->forceActiveFocus(Qt::TabFocusReason);
        settle();
        const QStringList forwards = walk(window, Qt::Key_Tab, Qt::NoModifier);
        EXPECT_TRUE(forwards.isEmpty()) << where.toStdString() << ", Tab:\n" << forwards.join('\n').toStdString();
        start->forceActiveFocus(Qt::TabFocusReason);
        settle();
        const QStringList backwards = walk(window, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_TRUE(backwards.isEmpty()) << where.toStdString() << ", Shift+Tab:\n"
                                         << backwards.join('\n').toStdString();
    }
};

TEST_P(FocusWalkTest, EveryStopShowsItsRingBothWays)
{
    seedLibrary();
    QQuickWindow* window = openMainWindow();
    ASSERT_NE(window, nullptr);
    window->resize(1000, 640);
    settle(100);

    if (screenID() == QLatin1String("onboarding")) {
        app().setShowOnboarding(true);
        auto* sheet = find<QObject>(window, QStringLiteral("onboarding"));
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(waitFor([&] { return sheet->property("opened").toBool(); }));
        for (int step = 0; step < 3; ++step) {
            settle(100);
            auto* next = find<QQuickItem>(window, QStringLiteral("onboardingNext"));
            ASSERT_NE(next, nullptr);
            walkBothWays(window, next, QStringLiteral("step %1").arg(step));
            if (step < 2) {
                // Each step slides in while the last fades out: the walk
                // starts on the step that stays.
                HeldAnimations animations;
                QTest::mouseClick(window, Qt::LeftButton, {},
                                  next->mapToScene(QPointF(next->width() / 2, next->height() / 2)).toPoint());
                settle();
                animations.advanceBy(1000);
            }
        }
        EXPECT_NO_SHELL_WARNINGS();
        return;
    }

    ASSERT_NO_FATAL_FAILURE(openScreen(window));
    auto* sidebar = find<QQuickItem>(window, QStringLiteral("sidebar"));
    ASSERT_NE(sidebar, nullptr);
    walkBothWays(window, sidebar, screenID());
    EXPECT_NO_SHELL_WARNINGS();
}

std::string walkName(const ::testing::TestParamInfo<Walk>& info)
{
    std::string name = std::string(std::get<0>(info.param)) + "_" + std::get<1>(info.param);
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Screens, FocusWalkTest,
                         ::testing::Combine(::testing::Values("home", "search", "ask", "recents", "kind:image",
                                                              "largeFiles", "screenshots", "sources", "sourceFiles",
                                                              "duplicates", "duplicatesFirstRun", "cleanup", "meetings",
                                                              "onboarding"),
                                            ::testing::Values("light", "dark")),
                         walkName);
} // namespace
