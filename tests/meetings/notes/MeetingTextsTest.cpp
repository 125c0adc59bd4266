// The texts and rules of the Meetings screens, as tables of cases.
#include "meetings/notes/MeetingTexts.h"
#include "views/LevelBars.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace {
// A fixed locale and zone keep the expected strings the same on any machine.
const QLocale us(QLocale::English, QLocale::UnitedStates);
const QTimeZone berlin("Europe/Berlin");

// Builds a wall-clock time in the given zone, Berlin unless one is passed.
QDateTime at(int year, int month, int day, int hour, int minute, int second = 0, const QTimeZone& zone = berlin)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), zone);
}

// Stores the start in UTC, so the texts under test must convert back to the zone they are given.
// lasted is in seconds and is truncated to whole milliseconds, so 59.6 ends 59600 ms later.
// Without lasted, ended stays unset.
Meeting meeting(const QString& id, const QDateTime& started, std::optional<double> lasted = {},
                const QString& title = {})
{
    Meeting m;
    m.id = id;
    m.title = title;
    m.started = started.toUTC();
    if (lasted)
        m.ended = m.started.addMSecs(qint64(*lasted * 1000));
    return m;
}

// name only labels a failing case in the test output.
struct DayCase {
    const char* name;
    QDateTime started;
    QString title;
};

class DayTitleTest : public ::testing::TestWithParam<DayCase> {};

// "Now" is Monday 14 December 2026, 00:10 in Berlin: a minute past midnight
// is the hardest place for "Yesterday".
const QDateTime now = at(2026, 12, 14, 0, 10);

// Day titles are taken in the given zone, relative to now, not to the machine's clock.
TEST_P(DayTitleTest, NamesTheDayOfTheStart)
{
    EXPECT_EQ(MeetingTexts::dayTitle(GetParam().started, now, us, berlin), GetParam().title) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DayTitleTest,
    ::testing::Values(DayCase{"just after midnight", at(2026, 12, 14, 0, 1), "Today"},
                      DayCase{"23:50 yesterday", at(2026, 12, 13, 23, 50), "Yesterday"},
                      DayCase{"early yesterday", at(2026, 12, 13, 0, 0), "Yesterday"},
                      DayCase{"two days ago", at(2026, 12, 12, 23, 59), "Saturday, December 12"},
                      DayCase{"last year", at(2025, 12, 14, 12, 0), "Sunday, December 14"},
                      // 23:30 UTC on the 13th is already the 14th in Berlin.
                      DayCase{"by the local day", QDateTime(QDate(2026, 12, 13), QTime(23, 30), QTimeZone::utc()),
                              "Today"}));

// Only Today and Yesterday are fixed English words; other days take the locale's weekday, month
// and order, and the C locale gives English names.
TEST(DayTitleLocaleTest, TodayAndYesterdayStayEnglishAndOtherDaysFollowTheLocale)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(MeetingTexts::dayTitle(at(2026, 12, 14, 9, 0), now, german, berlin), "Today");
    EXPECT_EQ(MeetingTexts::dayTitle(at(2026, 12, 13, 9, 0), now, german, berlin), "Yesterday");
    EXPECT_EQ(MeetingTexts::dayTitle(at(2026, 12, 10, 9, 0), now, german, berlin), "Donnerstag, 10. Dezember");
    EXPECT_EQ(MeetingTexts::dayTitle(at(2026, 12, 10, 9, 0), now, QLocale::c(), berlin), "Thursday, December 10");
}

TEST(DayGroupsTest, OnlyNeighboursOfOneDayShareAGroup)
{
    // Meeting b runs 1200 s, past midnight, yet belongs to Yesterday, because groups follow the
    // start.
    const QList<Meeting> meetings{
        meeting("a", at(2026, 12, 14, 0, 5)),  meeting("b", at(2026, 12, 13, 23, 50), 1200),
        meeting("c", at(2026, 12, 10, 15, 0)), meeting("d", at(2026, 12, 10, 9, 0)),
        meeting("e", at(2026, 12, 8, 9, 0)),   meeting("f", at(2026, 12, 7, 9, 0)),
        // Out of order: the same day again after another day starts a group of its own.
        meeting("g", at(2026, 12, 8, 8, 0))};
    // Groups are built from runs of neighbouring meetings, not by sorting, so g lands in a second
    // group with the same title as e's.
    const QList<MeetingTexts::DayGroup> groups = MeetingTexts::dayGroups(meetings, now, us, berlin);
    // Flattens each group to "title: ids" so the whole grouping compares as one list.
    QStringList shape;
    for (const MeetingTexts::DayGroup& group : groups) {
        QStringList ids;
        for (const Meeting& m : group.meetings)
            ids.append(m.id);
        shape.append(group.title + ": " + ids.join(","));
    }
    EXPECT_EQ(shape, QStringList({"Today: a", "Yesterday: b", "Thursday, December 10: c,d", "Tuesday, December 8: e",
                                  "Monday, December 7: f", "Tuesday, December 8: g"}));
    // An empty list yields no groups at all, not one empty group.
    EXPECT_TRUE(MeetingTexts::dayGroups({}, now, us, berlin).isEmpty());
}

// lasted is in seconds, and nullopt means the meeting never ended. The other fields hold the
// expected list title, duration suffix and subtitle.
struct RowCase {
    QString title;
    std::optional<double> lasted;
    QString listTitle;
    QString suffix;
    QString subtitle;
};

class MeetingRowTextsTest : public ::testing::TestWithParam<RowCase> {};

// The start is at 15:04:30 in Berlin, and startTime drops the seconds.
TEST_P(MeetingRowTextsTest, TitleDurationAndSubtitle)
{
    const Meeting m = meeting("m", at(2026, 12, 10, 15, 4, 30), GetParam().lasted, GetParam().title);
    EXPECT_EQ(MeetingTexts::listTitle(m), GetParam().listTitle);
    EXPECT_EQ(MeetingTexts::startTime(m, us, berlin), "3:04 PM");
    EXPECT_EQ(MeetingTexts::durationSuffix(m), GetParam().suffix);
    EXPECT_EQ(MeetingTexts::subtitle(m, us, berlin), GetParam().subtitle);
}

// Only an empty title becomes "Untitled meeting"; a title of spaces and one given as escaped code
// points pass through unchanged. With no end there is no suffix, and the subtitle stops after the
// time. 65 s gives 1:05, and 3725 s adds hours as 1:02:05. 59.6 s rounds up to 1:00, and an end
// equal to the start still shows 0:00.
INSTANTIATE_TEST_SUITE_P(
    Cases, MeetingRowTextsTest,
    ::testing::Values(
        RowCase{"", std::nullopt, "Untitled meeting", "", "Thursday, December 10 at 3:04 PM"},
        RowCase{"   ", 65, "   ", "\u00b7 1:05", "Thursday, December 10 at 3:04 PM \u00b7 1:05"},
        RowCase{"Q3 planning", 3725, "Q3 planning", "\u00b7 1:02:05", "Thursday, December 10 at 3:04 PM \u00b7 1:02:05"},
        RowCase{"\u05ea\u05db\u05e0\u05d5\u05df", 59.6, "\u05ea\u05db\u05e0\u05d5\u05df", "\u00b7 1:00",
                "Thursday, December 10 at 3:04 PM \u00b7 1:00"},
        RowCase{"x", 0, "x", "\u00b7 0:00", "Thursday, December 10 at 3:04 PM \u00b7 0:00"}));

// Under the German locale the subtitle uses a 24-hour time, no "at" and no year, but keeps the
// same duration suffix.
TEST(SubtitleLocaleTest, FollowsTheLocalesOrderWithoutTheYear)
{
    const Meeting m = meeting("m", at(2026, 12, 10, 15, 4), 65);
    EXPECT_EQ(MeetingTexts::subtitle(m, QLocale(QLocale::German, QLocale::Germany), berlin),
              "Donnerstag, 10. Dezember 15:04 \u00b7 1:05");
}

// sinceStart is how many seconds before the clock's now the start lies; nullopt means no start.
struct ClockCase {
    std::optional<double> sinceStart;
    QString text;
};

class ClockTextTest : public ::testing::TestWithParam<ClockCase> {};

TEST_P(ClockTextTest, CountsFromTheStart)
{
    // The clock counts from the start to the given now, not to the machine's clock.
    const QDateTime clockNow = at(2026, 12, 14, 10, 0);
    std::optional<QDateTime> started;
    if (GetParam().sinceStart)
        started = clockNow.addMSecs(-qint64(*GetParam().sinceStart * 1000));
    EXPECT_EQ(MeetingTexts::clockText(started, clockNow), GetParam().text);
}

// No start and negative spans both show 0:00. 754 s gives 12:34, and 3723 s gives 1:02:03 once an
// hour has passed. 0.4 s and 3599.4 s show 0:00 and 59:59, so neither rounds up to the next
// second.
INSTANTIATE_TEST_SUITE_P(Cases, ClockTextTest,
                         ::testing::Values(ClockCase{std::nullopt, "0:00"}, ClockCase{0, "0:00"},
                                           ClockCase{0.4, "0:00"}, ClockCase{754, "12:34"},
                                           ClockCase{3599.4, "59:59"}, ClockCase{3723, "1:02:03"},
                                           ClockCase{-5, "0:00"}));

using State = MeetingRecorder::State;

// RecordButton holds a title, a symbol name and two flags, compared as a whole.
struct ButtonCase {
    State state;
    MeetingTexts::RecordButton button;
};

class RecordButtonTest : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(RecordButtonTest, FollowsTheRecorder)
{
    EXPECT_EQ(MeetingTexts::recordButton(GetParam().state), GetParam().button);
}

// Preparing and Stopping look like Idle but clear the first flag. Only Recording shows Stop with
// the second flag set.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordButtonTest,
    ::testing::Values(ButtonCase{State::Idle, {"Record Meeting", "record.circle", true, false}},
                      ButtonCase{State::Preparing, {"Record Meeting", "record.circle", false, false}},
                      ButtonCase{State::Recording, {"Stop Recording", "stop.fill", true, true}},
                      ButtonCase{State::Stopping, {"Record Meeting", "record.circle", false, false}}));

// recorderMeeting is the meeting the recorder belongs to, compared against this meeting's id "A";
// nullopt means none.
struct ControlCase {
    State state;
    std::optional<QString> recorderMeeting;
    QString mode;
    bool recording;
    QString help;
    bool warningShows;
};

class RecordingControlTest : public ::testing::TestWithParam<ControlCase> {};

TEST_P(RecordingControlTest, ShowsThisMeetingsRecordingOnly)
{
    // The mode and recording state depend on the recorder being on this meeting. The help text
    // depends only on the state. A warning shows only when there is warning text and the
    // recorder's meeting is this one, whatever the state.
    const ControlCase& c = GetParam();
    EXPECT_EQ(MeetingTexts::controlModeName(MeetingTexts::controlMode(c.state, c.recorderMeeting, "A")), c.mode);
    EXPECT_EQ(MeetingTexts::isRecording(c.state, c.recorderMeeting, "A"), c.recording);
    EXPECT_EQ(MeetingTexts::recordHelp(c.state), c.help);
    EXPECT_EQ(MeetingTexts::showsWarning(QStringLiteral("No microphone"), c.state, c.recorderMeeting, "A"),
              c.warningShows);
    EXPECT_FALSE(MeetingTexts::showsWarning(std::nullopt, c.state, c.recorderMeeting, "A"));
}

const QString idleHelp = "Record and transcribe this meeting";
const QString busyHelp = "Another meeting is being recorded";

// When the recorder is busy with meeting B, this meeting offers a plain record mode but shows the
// busy help.
INSTANTIATE_TEST_SUITE_P(Cases, RecordingControlTest,
                         ::testing::Values(ControlCase{State::Idle, std::nullopt, "record", false, idleHelp, false},
                                           ControlCase{State::Idle, "A", "record", false, idleHelp, true},
                                           // Another meeting's failure is not this one's.
                                           ControlCase{State::Idle, "B", "record", false, idleHelp, false},
                                           ControlCase{State::Preparing, "A", "preparing", true, busyHelp, true},
                                           ControlCase{State::Recording, "A", "recording", true, busyHelp, true},
                                           ControlCase{State::Stopping, "A", "finishing", true, busyHelp, true},
                                           ControlCase{State::Preparing, "B", "record", false, busyHelp, false},
                                           ControlCase{State::Recording, "B", "record", false, busyHelp, false},
                                           ControlCase{State::Stopping, "B", "record", false, busyHelp, false}));

struct LevelCase {
    float level;
    int lit;
};

class RecordingLevelTest : public ::testing::TestWithParam<LevelCase> {};

// The control draws the recorder's levels as they are: no scale of its own.
TEST_P(RecordingLevelTest, LightsBarsStrictlyBelowTheLevel)
{
    // Worked cases: level 0 lights none, 0.2 lights one, 0.5 lights three and full level lights
    // five.
    EXPECT_EQ(LevelBars::litBars(GetParam().level), GetParam().lit);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordingLevelTest,
                         ::testing::Values(LevelCase{0, 0}, LevelCase{0.2f, 1}, LevelCase{0.5f, 3},
                                           LevelCase{1, 5}));

// answers is the count of live answers; title is the expected third tab name.
struct TabCase {
    qsizetype answers;
    QString title;
};

class TabTitlesTest : public ::testing::TestWithParam<TabCase> {};

TEST_P(TabTitlesTest, CountTheLiveAnswers)
{
    EXPECT_EQ(MeetingTexts::tabTitles(GetParam().answers, us),
              QStringList({"Notes", "Transcript", GetParam().title}));
}

// A count of zero drops the parentheses, and larger counts use the locale's grouping, so 1234
// shows as 1,234 under the US locale.
INSTANTIATE_TEST_SUITE_P(Cases, TabTitlesTest,
                         ::testing::Values(TabCase{0, "Live answers"}, TabCase{1, "Live answers (1)"},
                                           TabCase{3, "Live answers (3)"}, TabCase{1234, "Live answers (1,234)"}));

struct NotesButtonCase {
    // The first four fields are the inputs; enabled, title and help are the expected results.
    bool enhancing, recording, hasKey, hasNotes;
    bool enabled;
    QString title;
    QString help;
};

class NotesButtonTest : public ::testing::TestWithParam<NotesButtonCase> {};

TEST_P(NotesButtonTest, NeedsAKeyAndAQuietMeeting)
{
    const NotesButtonCase& c = GetParam();
    // The button is enabled only with a key and while neither writing nor recording. Its title
    // depends only on existing notes, and its help depends only on the key.
    EXPECT_EQ(MeetingTexts::notesButtonEnabled(c.enhancing, c.recording, c.hasKey), c.enabled);
    EXPECT_EQ(MeetingTexts::notesButtonTitle(c.hasNotes), c.title);
    EXPECT_EQ(MeetingTexts::notesButtonHelp(c.hasKey), c.help);
}

const QString keyHelp = "Claude writes up your notes using the transcript";
const QString noKeyHelp = "Add a Claude API key in Settings";

INSTANTIATE_TEST_SUITE_P(Cases, NotesButtonTest,
                         ::testing::Values(NotesButtonCase{false, false, true, false, true, "Enhance Notes", keyHelp},
                                           NotesButtonCase{false, false, true, true, true, "Rewrite", keyHelp},
                                           NotesButtonCase{false, false, false, false, false, "Enhance Notes",
                                                           noKeyHelp},
                                           NotesButtonCase{true, false, true, true, false, "Rewrite", keyHelp},
                                           NotesButtonCase{false, true, true, false, false, "Enhance Notes",
                                                           keyHelp}));

TEST(NotesPaneTextsTest, StateBulletsAndFooter)
{
    using MeetingTexts::notesPaneStateName;
    using MeetingTexts::notesPaneState;
    // Writing wins whenever the second argument is true; otherwise existing notes give "notes",
    // and neither gives "empty".
    EXPECT_EQ(notesPaneStateName(notesPaneState(true, false)), "notes");
    EXPECT_EQ(notesPaneStateName(notesPaneState(true, true)), "writing");
    EXPECT_EQ(notesPaneStateName(notesPaneState(false, true)), "writing");
    EXPECT_EQ(notesPaneStateName(notesPaneState(false, false)), "empty");
    EXPECT_TRUE(MeetingTexts::isUserBullet("user"));
    // The match is exact and case-sensitive, with no trimming, so a capital letter or a leading
    // space fails.
    for (const char* other : {"User", "ai", "", " user"})
        EXPECT_FALSE(MeetingTexts::isUserBullet(other)) << other;
    const QDateTime written = at(2026, 12, 14, 9, 0);
    // The footer is relative to the given now, so 300 s later reads as 5 minutes; no write-up time
    // gives an empty footer.
    EXPECT_EQ(MeetingTexts::writtenByClaude(written, written.addSecs(300)), "Written by Claude 5 minutes ago");
    EXPECT_EQ(MeetingTexts::writtenByClaude(std::nullopt, written), "");
}

TEST(NotesPaneTextsTest, WhenFailedOwedNotesAreTriedAgain)
{
    const QDateTime now = at(2026, 12, 14, 15, 0);
    // A retry later the same local day shows just the time; one on another day adds the weekday
    // and date. With no retry time the text is empty.
    EXPECT_EQ(MeetingTexts::writeUpRetryText(at(2026, 12, 14, 16, 5), now, us, berlin),
              "Ondrel tries again when it next starts after 4:05 PM.");
    EXPECT_EQ(MeetingTexts::writeUpRetryText(at(2026, 12, 15, 3, 0), now, us, berlin),
              "Ondrel tries again when it next starts after Tuesday, December 15 at 3:00 AM.");
    EXPECT_EQ(MeetingTexts::writeUpRetryText(std::nullopt, now, us, berlin), "")
        << "not tried again by itself";
}

TEST(WarningBannerTextsTest, ASaveFailureAndTheRecordersWarningEachKeepTheirLine)
{
    const QString save = "Couldn't save this meeting: SQLite error 13: database or disk is full";
    const QString lost =
        "A transcript line couldn't be saved (disk is full). They are missing from the stored meeting.";
    // Both messages show, joined by a newline, and an empty one is skipped. A null string and
    // nullopt behave the same.
    EXPECT_EQ(MeetingTexts::bannerText(save, lost), save + "\n" + lost);
    EXPECT_EQ(MeetingTexts::bannerText(save, std::nullopt), save);
    EXPECT_EQ(MeetingTexts::bannerText("", lost), lost);
    EXPECT_EQ(MeetingTexts::bannerText("", QString()), "");
    EXPECT_EQ(MeetingTexts::bannerText("", std::nullopt), "");
}

TEST(TranscriptTextsTest, PartialLinesOfThisMeetingThemFirst)
{
    const QHash<Speaker, QString> both{{Speaker::Me, "so the"}, {Speaker::Them, "what about"}};
    // Partial lines show only while the recorder is on this meeting, the other side's first and
    // then the microphone's.
    const QList<MeetingTexts::PartialLine> lines = MeetingTexts::partialLines(QStringLiteral("A"), "A", both);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], (MeetingTexts::PartialLine{Speaker::Them, "what about"}));
    EXPECT_EQ(lines[1], (MeetingTexts::PartialLine{Speaker::Me, "so the"}));
    EXPECT_TRUE(MeetingTexts::partialLines(QStringLiteral("B"), "A", both).isEmpty());
    EXPECT_TRUE(MeetingTexts::partialLines(std::nullopt, "A", both).isEmpty());
    const QHash<Speaker, QString> emptyMine{{Speaker::Me, ""}, {Speaker::Them, "hi"}};
    // A speaker whose partial text is empty gets no line.
    EXPECT_EQ(MeetingTexts::partialLines(QStringLiteral("A"), "A", emptyMine).size(), 1);
    // The microphone's lines held for the echo test show at once, before its partial text.
    const QList<MeetingTexts::PartialLine> held =
        MeetingTexts::partialLines(QStringLiteral("A"), "A", both, {QStringLiteral("the deck is ready"), QString()});
    ASSERT_EQ(held.size(), 3);
    EXPECT_EQ(held[1], (MeetingTexts::PartialLine{Speaker::Me, "the deck is ready"}));
    EXPECT_EQ(held[2], (MeetingTexts::PartialLine{Speaker::Me, "so the"}));
    // Held lines of another meeting's recording are not shown either.
    EXPECT_TRUE(MeetingTexts::partialLines(QStringLiteral("B"), "A", both, {QStringLiteral("x")}).isEmpty());
    EXPECT_EQ(MeetingTexts::transcriptEmptyTitle(true), "Listening\u2026");
    EXPECT_EQ(MeetingTexts::transcriptEmptyTitle(false), "No transcript yet");
    // Preparing: nothing is captured yet, so it is not listening.
    EXPECT_EQ(MeetingTexts::transcriptEmptyTitle(true, true), "Getting ready to record\u2026");
    EXPECT_FALSE(MeetingTexts::transcriptEmptyText(true).contains(QStringLiteral("while you record")));
    EXPECT_TRUE(MeetingTexts::transcriptEmptyText(false).startsWith(QStringLiteral("The transcript appears here")));
}

TEST(LiveAnswerTextsTest, EmptyStateAnsweringRowAndTime)
{
    const QString noKey = "Add a Claude API key in Settings to get answers from your files during meetings.";
    // Without a key the key hint wins, whether or not live answers are enabled.
    EXPECT_EQ(MeetingTexts::liveAnswersEmptySubtitle(false, true), noKey);
    EXPECT_EQ(MeetingTexts::liveAnswersEmptySubtitle(false, false), noKey);
    EXPECT_TRUE(MeetingTexts::liveAnswersEmptySubtitle(true, true).startsWith("When someone asks a question"));
    EXPECT_EQ(MeetingTexts::liveAnswersEmptySubtitle(true, false), "Live answers are turned off in Settings.");
    // The question is set inside typographic quotation marks.
    EXPECT_EQ(MeetingTexts::answeringText("When does the lease end?"),
              "Looking for an answer to \u201cWhen does the lease end?\u201d");
    EXPECT_EQ(MeetingTexts::answerTime(at(2026, 12, 14, 16, 5), us, berlin), "4:05 PM");
}

TEST(CitationTextsTest, SymbolByKindAndItemsBothWays)
{
    // File citations get a document symbol, while notes and transcripts share the waveform one.
    // The string overload takes the kind's lower-case name.
    EXPECT_EQ(MeetingTexts::citationSymbol(Citation::Kind::File), "doc.text");
    EXPECT_EQ(MeetingTexts::citationSymbol(Citation::Kind::Note), "waveform");
    EXPECT_EQ(MeetingTexts::citationSymbol(Citation::Kind::Transcript), "waveform");
    EXPECT_EQ(MeetingTexts::citationSymbol(QStringLiteral("transcript")), "waveform");
    Citation c{Citation::Kind::Note, "m-1", "Vendor call", "Meeting notes \u00b7 Dec 10, 2026", "The price is 40"};
    // Turning a citation into an item and back gives an equal citation.
    EXPECT_EQ(MeetingTexts::citationFromItem(MeetingTexts::citationItem(c)), c);
    // An item with an unknown kind yields nullopt, not a default citation.
    EXPECT_FALSE(MeetingTexts::citationFromItem({{"kind", "folder"}}).has_value());
}
} // namespace

namespace {
struct LinkCase {
    QString text;
    QString html;
};

class LinkedTextTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkedTextTest, OnlyWebAndMailAddressesBecomeLinks)
{
    // The whole text is HTML-escaped first, so an ampersand in a link appears as &amp; in both the
    // href and the shown text. Newlines become <br>.
    EXPECT_EQ(MeetingTexts::linkedText(GetParam().text), GetParam().html);
}

// Only web and mailto schemes become links; other schemes stay escaped text. A trailing period or
// closing bracket stays outside the link, and a scheme with nothing after it is left as text.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinkedTextTest,
    ::testing::Values(
        LinkCase{"See https://example.org/lease.", "See <a href=\"https://example.org/lease\">https://example.org/lease</a>."},
        LinkCase{"Mail mailto:dana@example.org or http://a.b/c?d=1&e=2",
                 "Mail <a href=\"mailto:dana@example.org\">mailto:dana@example.org</a> or "
                 "<a href=\"http://a.b/c?d=1&amp;e=2\">http://a.b/c?d=1&amp;e=2</a>"},
        LinkCase{"<b>bold</b> javascript:alert(1) file:///etc/passwd",
                 "&lt;b&gt;bold&lt;/b&gt; javascript:alert(1) file:///etc/passwd"},
        LinkCase{"two\nlines", "two<br>lines"}, LinkCase{"https:// alone", "https:// alone"},
        LinkCase{"(https://x.org/a)", "(<a href=\"https://x.org/a\">https://x.org/a</a>)"}));

TEST(OpenableLinkTest, HTTPHTTPSAndMailtoOnly)
{
    // The scheme check ignores case, so an upper-case HTTPS scheme is accepted.
    for (const char* yes : {"http://a.org", "HTTPS://a.org/x", "mailto:a@b.org"})
        EXPECT_TRUE(MeetingTexts::isOpenableLink(QUrl(yes))) << yes;
    // Every other scheme, including custom ones, and an empty URL are refused.
    for (const char* no : {"javascript:alert(1)", "file:///etc/passwd", "ondrel-cite://3", "ftp://a.org", ""})
        EXPECT_FALSE(MeetingTexts::isOpenableLink(QUrl(no))) << no;
}
} // namespace
