// How a long meeting's transcript opens and scrolls: a meeting of 10,000
// transcript lines (or as many as asked) opened from the store into its
// session and the transcript rows (p50 and p95 of 10 opens), the rows'
// reset alone, the lines added one by one at the end as a recording adds
// them, then the Transcript tab scrolled through frame by frame and a jump
// to the end, offscreen (the software renderer: a real screen draws faster).
// Usage: meeting_transcript_bench [lines]
#include "BenchTiming.h"
#include "claude/ClaudeClient.h"
#include "index/IndexStore.h"
#include "meetings/notes/MeetingScreens.h"
#include "meetings/notes/MeetingsModel.h"
#include "meetings/recording/MeetingRecorder.h"
#include "meetings/recording/MeetingStore.h"
#include "settings/AppSettings.h"
#include "support/QmlTestLoader.h"
#include "views/Appearance.h"
#include "views/QmlSingleton.h"
#include "views/SharedViews.h"
#include "views/Theme.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {
// Takes the values by copy, so sorting leaves the caller's vector unchanged, then picks the
// rounded nearest rank. With 10 opens, p 0.5 gives 0.5 × 9 + 0.5 = 5, so index 5; p 0.95 gives
// 9.05, so index 9, the slowest. Both callers pass filled vectors.
double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

// Five lines of very different lengths, from one word to two sentences. Each segment takes the
// next one in turn, so the rows mix short and long text.
const QStringList kLines = {
    QStringLiteral("Thanks for joining, let us start with the quarry survey and the schedule for June."),
    QStringLiteral("Sure."),
    QStringLiteral("What does the budget look like for the second half of the year, including the contingency "
                   "we talked about last week and the weather delays?"),
    QStringLiteral("Forty thousand, approved."),
    QStringLiteral("When does the lease on Elm Row end?"),
};
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // A number of lines from the command line. An argument that is not a number reads as 0 and is
    // raised to 1.
    const int lines = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 10'000;

    QTemporaryDir temporary;
    IndexStore index(temporary.filePath(QStringLiteral("Library.sqlite")));
    MeetingStore store(index);
    Meeting meeting = Meeting::create(QDateTime::currentDateTimeUtc(), QStringLiteral("en_US"));
    meeting.title = QStringLiteral("A long meeting");
    store.insert(meeting);
    index.db().run(QStringLiteral("BEGIN IMMEDIATE"));
    for (int i = 0; i < lines; ++i)
        store.insertSegment({0, meeting.id, i % 3 == 1 ? Speaker::Me : Speaker::Them, i * 4.5, i * 4.5 + 4,
                             kLines.at(i % kLines.size())});
    index.db().run(QStringLiteral("COMMIT"));
    // A second meeting, a minute older, so that each timed open starts from another selection
    // rather than re-selecting the same meeting.
    Meeting other = Meeting::create(QDateTime::currentDateTimeUtc().addSecs(-60), QStringLiteral("en_US"));
    store.insert(other);

    auto defaults = std::make_shared<PreferencesStore>(temporary.filePath(QStringLiteral("Ondrel.json")));
    AppSettings settings(defaults);
    MeetingRecorder recorder(store);
    ClaudeClient claude([] { return std::optional<QString>(); });
    MeetingsModel meetings(store, index, recorder, claude, settings);
    // Every host callback does nothing, and the first one always answers false.
    MeetingScreens screens(MeetingScreens::Host{meetings, settings, [] { return false; }, [](const QString&) {},
                                                [](const Citation&) {}});
    meetings.reload();

    // Opening: the selection reads the meeting, its lines and answers, and the rows reset.
    std::vector<double> opens;
    // The switch to the other meeting is not timed. Only the switch back to the long meeting is
    // measured.
    for (int run = 0; run < 10; ++run) {
        meetings.setSelectedID(other.id);
        QElapsedTimer timer;
        timer.start();
        meetings.setSelectedID(meeting.id);
        opens.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("meeting of %d transcript lines\n", screens.transcript()->segmentCount());
    std::printf("open (store read + session + rows): p50 %.1f ms, p95 %.1f ms\n", percentile(opens, 0.5),
                percentile(opens, 0.95));
    std::printf("of which the store's read of the lines: best of 10 %.1f ms\n",
                bestOf(10, [&] { store.segments(meeting.id); }));
    const QList<TranscriptSegment> segments = meetings.session()->segments();
    TranscriptModel rows;
    std::printf("rows reset alone: best of 10 %.2f ms\n", bestOf(10, [&] { rows.reset(segments); }));
    // The rows start without the last 500 lines. Each step appends one line and hands update the
    // whole list, as a recording would. This needs more than 500 lines.
    QList<TranscriptSegment> growing = segments.mid(0, segments.size() - 500);
    rows.reset(growing);
    QElapsedTimer appendTimer;
    appendTimer.start();
    for (qsizetype n = growing.size(); n < segments.size(); ++n) {
        growing.append(segments.at(n));
        rows.update(growing);
    }
    // The total time divided by the 500 appends gives the cost of one line.
    std::printf("500 lines added at the end one by one: %.3f ms a line\n",
                double(appendTimer.nsecsElapsed()) / 1e6 / 500);

    Appearance appearance(nullptr, false);
    Theme theme(appearance);
    QQmlEngine engine;
    SharedViews::install(engine, theme, nullptr);
    QmlSingleton::provide(engine, screens);
    QQuickWindow window;
    window.resize(700, 800);
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Ondrel/Meetings/TranscriptPane.qml")));
    QElapsedTimer firstFrame;
    firstFrame.start();
    // The timer also covers creating the pane, so the figure is creation plus the first render.
    std::unique_ptr<QObject> object(component.create());
    // Null when creation failed or the root object is not a Quick item; the component's error
    // string then says why.
    auto* pane = qobject_cast<QQuickItem*>(object.get());
    if (!pane) {
        std::printf("the pane failed to load: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    pane->setParentItem(window.contentItem());
    pane->setSize(QSizeF(700, 800));
    window.show();
    // Grabbing forces a synchronous render offscreen, so the timer stops only after a frame is
    // really drawn.
    window.grabWindow();
    std::printf("pane made and first frame drawn: %.1f ms\n", double(firstFrame.nsecsElapsed()) / 1e6);
    QQuickItem* list = findItem(pane, QStringLiteral("transcriptList"));
    if (!list) {
        std::printf("no transcript list\n");
        return 1;
    }
    std::vector<double> frames;
    // A first screenful of 3,000 points of scrolling, 120 points a frame, then the rest in big steps.
    for (double y = 0; y < 30'000; y += 120) {
        QElapsedTimer timer;
        timer.start();
        // Sets the scroll position directly. The grab that follows makes the frame include
        // building and drawing the rows that have just come into view.
        list->setProperty("contentY", y);
        window.grabWindow();
        frames.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    QElapsedTimer jump;
    jump.start();
    // Called by name through the meta-object system; the grab after it times the jump and its
    // frame together.
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    window.grabWindow();
    const double jumpMs = double(jump.nsecsElapsed()) / 1e6;
    std::printf("scroll of %zu frames, 120 points each: p50 %.2f ms, p95 %.2f ms, worst %.2f ms\n", frames.size(),
                percentile(frames, 0.5), percentile(frames, 0.95), *std::max_element(frames.begin(), frames.end()));
    // Content height after the jump shows how far the list estimates its rows extend.
    std::printf("jump to the end: %.1f ms (content height %.0f points)\n", jumpMs,
                list->property("contentHeight").toDouble());
    return 0;
}
