// The three library tools as Claude sees them: the exact result texts over a
// seeded library, the numbering of sources for the whole chat, and every
// input that is not what the definitions ask for.
#include "support/NotesFixture.h"

#include "ask/AskAgent.h"
#include "search/SearchEngine.h"
#include "views/Formatters.h"

#include <gtest/gtest.h>

namespace {
// Builds a ToolUse with a fixed id. isValid is true only when the input parses to a JSON object,
// so a bare string, an array or a number reaches runTool marked invalid.
ToolUse call(const QString& name, const QByteArray& inputJSON)
{
    ToolUse use;
    use.id = QStringLiteral("toolu_1");
    use.name = name;
    use.input = JSONValue::parse(inputJSON);
    use.isValid = use.input.isObject();
    return use;
}

// The spaced em dash that separates the parts of a result line.
const QString kDash = QStringLiteral(" \u2014 ");
} // namespace

class AskToolsTest : public ::testing::Test {
protected:
    AskToolsTest()
        : client(claude.client()),
          agent(client, [] { return QStringLiteral("claude-opus-5"); }, lib.retriever(), engine, lib.meetings)
    {
        // A fixed clock at noon UTC on Dec 14, 2026 keeps the date-dependent text in results
        // stable.
        agent.setClock([] { return noonUTC(2026, 12, 14); });
    }

    // Runs one tool call straight on the agent. Every event it emits is appended to `events`
    // through the sink.
    AskAgent::ToolResult run(const QString& name, const QByteArray& inputJSON)
    {
        return agent.runTool(call(name, inputJSON), sink);
    }

    SeededLibrary lib;
    SearchEngine engine{lib.index};
    ClaudeLoopback claude;
    ClaudeClient client;
    AskAgent agent;
    QList<AskEvent> events;
    // Declared after `events`, which it captures through `this`.
    AskEventSink sink = [this](const AskEvent& event) { events.append(event); };
};

TEST_F(AskToolsTest, SearchLibraryNumbersEachPassage)
{
    const AskAgent::ToolResult result = run(QStringLiteral("search_library"), R"({"query":"lease","scope":"all"})");
    // A passage result has a header of the form "[S1] File: name — folder · date", then a newline
    // and the passage text. The false marks it as not an error.
    EXPECT_EQ(result, (AskAgent::ToolResult{
                          QStringLiteral("[S1] File: lease-agreement.pdf") + kDash +
                              QStringLiteral("~/Documents/Housing \u00B7 Dec 13, 2026\nThe lease on the flat at 4 Elm "
                                             "Row ends on 31 March 2027. The monthly rent is 1,450 and the deposit "
                                             "is 2,900."),
                          false}));
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0], AskEvent::cited(1, agent.citations().at(0)));
    // The citation's ownerID is the file's database id written as text.
    EXPECT_EQ(agent.citations().at(0).ownerID, QString::number(lib.lease.id));

    // Found again, the source keeps its number and is not announced again.
    EXPECT_TRUE(run(QStringLiteral("search_library"), R"({"query":"deposit"})").text.startsWith(QStringLiteral("[S1] ")));
    EXPECT_EQ(events.size(), 1);
    // No match is a plain result, not an error.
    EXPECT_EQ(run(QStringLiteral("search_library"), R"({"query":"zzzz"})"),
              (AskAgent::ToolResult{QStringLiteral("No matches for \u201Czzzz\u201D."), false}));
}

TEST_F(AskToolsTest, ScopeChoosesTheKindsSearched)
{
    struct Row {
        QByteArray input;
        int files;
        int meetings;
    };
    // Only "files" and "meetings" narrow the search. An unknown word, a non-string scope or a
    // missing scope all search both kinds.
    const QList<Row> rows{
        {R"({"query":"kestrel","scope":"files"})", 1, 0},
        {R"({"query":"kestrel","scope":"meetings"})", 0, 3},
        {R"({"query":"kestrel","scope":"all"})", 1, 3},
        {R"({"query":"kestrel","scope":"everything"})", 1, 3},
        {R"({"query":"kestrel","scope":7})", 1, 3},
        {R"({"query":"kestrel"})", 1, 3},
    };
    for (const Row& row : rows) {
        const QString text = run(QStringLiteral("search_library"), row.input).text;
        // Passages are counted by their markers: "] File: " for files and "(meeting_id: " for
        // meetings.
        EXPECT_EQ(text.count(QStringLiteral("] File: ")), row.files) << row.input.constData();
        EXPECT_EQ(text.count(QStringLiteral("(meeting_id: ")), row.meetings) << row.input.constData();
    }
}

TEST_F(AskToolsTest, NotesAndTranscriptOfOneMeetingAreTwoSources)
{
    const QString text = run(QStringLiteral("search_library"), R"({"query":"kestrel launch","scope":"meetings"})").text;
    int notes = 0;
    int transcript = 0;
    // Records the number given to each of the kestrel meeting's two sources: a Note citation
    // counts as the notes, any other kind as the transcript.
    for (const AskEvent& event : events) {
        if (event.citation.ownerID != lib.kestrelSync.id)
            continue;
        (event.citation.kind == Citation::Kind::Note ? notes : transcript) = event.number;
    }
    ASSERT_GT(notes, 0);
    ASSERT_GT(transcript, 0);
    EXPECT_NE(notes, transcript);
    EXPECT_TRUE(text.contains(QStringLiteral("[S%1] Transcript: Kestrel launch sync").arg(transcript) + kDash +
                              QStringLiteral("Transcript \u00B7 Nov 2, 2026 (meeting_id: meeting-kestrel)\n[00:00] "
                                             "Them: We agreed the kestrel launch is in May.")))
        << text.toStdString();

    // Reading the meeting cites its notes under the notes' number.
    const qsizetype before = events.size();
    EXPECT_EQ(run(QStringLiteral("get_meeting"), R"({"meeting_id":"meeting-kestrel"})"),
              (AskAgent::ToolResult{QStringLiteral("[S%1] Kestrel launch sync\n\nNotes:\nkestrel launch moved to May; "
                                                   "budget 40k approved\n\nTranscript:\n[00:00] Them: We agreed the "
                                                   "kestrel launch is in May.")
                                        .arg(notes),
                                    false}));
    // get_meeting reuses the number the notes already have, so no new cited event is sent.
    EXPECT_EQ(events.size(), before);
}

TEST_F(AskToolsTest, FindFilesListsAFileHoldingTheWordsFarApart)
{
    // Eight files hold both words together: enough that the search does not
    // top up with files holding either word.
    for (int i = 0; i < 8; ++i) {
        FileRecord note;
        note.path = QStringLiteral("/home/tester/Documents/note-%1.txt").arg(i);
        note.name = QStringLiteral("note-%1.txt").arg(i);
        note.ext = QStringLiteral("txt");
        note.kind = FileKind::Document;
        note.size = 100;
        // The row's id is read back from the files table by path, so the passage text can be
        // stored under it.
        lib.index.fileRows().upsert({note}, QStringLiteral("/home/tester"), 1);
        lib.index.passages().storeText(
            *lib.index.db()
                 .query(QStringLiteral("SELECT id FROM files WHERE path = ?"), {SQLValue::text(note.path)})
                 .first()
                 .integer(QStringLiteral("id")),
            note, QStringLiteral("the pension auditor called"), std::nullopt);
    }
    FileRecord pack;
    pack.path = QStringLiteral("/home/tester/Documents/board-pack.pdf");
    pack.name = QStringLiteral("board-pack.pdf");
    pack.ext = QStringLiteral("pdf");
    pack.kind = FileKind::Document;
    pack.size = 4000;
    lib.index.fileRows().upsert({pack}, QStringLiteral("/home/tester"), 1);
    const int64_t id = *lib.index.db()
                            .query(QStringLiteral("SELECT id FROM files WHERE path = ?"), {SQLValue::text(pack.path)})
                            .first()
                            .integer(QStringLiteral("id"));
    QString filler;
    // Repeats the filler until it has at least 2000 characters, which puts "pension" and "auditor"
    // far apart in the pack's text.
    while (filler.size() < 2000)
        filler += QStringLiteral("minutes of the meeting ");
    lib.index.passages().storeText(
        id, pack, QStringLiteral("The pension review. ") + filler + QStringLiteral(" The auditor's letter."),
        std::nullopt);

    const QString text = run(QStringLiteral("find_files"), R"({"query":"pension auditor"})").text;
    // Eight newlines make nine lines: the eight close matches and then the pack as [S9].
    EXPECT_EQ(text.count(QLatin1Char('\n')), 8) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("[S9] board-pack.pdf"))) << text.toStdString();
}

TEST_F(AskToolsTest, FindFilesListsFilesByMetadata)
{
    FileRecord downloaded;
    downloaded.path = QStringLiteral("/home/tester/Downloads/statement.pdf");
    downloaded.name = QStringLiteral("statement.pdf");
    downloaded.ext = QStringLiteral("pdf");
    downloaded.kind = FileKind::Document;
    downloaded.size = 2'500'000;
    downloaded.modified = noonUTC(2026, 12, 10);
    downloaded.added = noonUTC(2026, 12, 11);
    // A "gmail" source is shown as "from Gmail". The web source at 528 is shown by its host
    // without the "web:" prefix.
    downloaded.sourceID = QStringLiteral("gmail");
    FileRecord fromWeb = downloaded;
    fromWeb.path = QStringLiteral("/home/tester/Downloads/setup.zip");
    fromWeb.name = QStringLiteral("setup.zip");
    fromWeb.ext = QStringLiteral("zip");
    fromWeb.kind = FileKind::Archive;
    fromWeb.sourceID = QStringLiteral("web:files.example.org");
    lib.index.fileRows().upsert({downloaded, fromWeb}, QStringLiteral("/home/tester"), 1);

    const AskAgent::ToolResult statement = run(QStringLiteral("find_files"), R"({"query":"statement"})");
    // Line format: name — folder with the home directory shown as ~ — kind, size, modified date,
    // added date and source.
    EXPECT_EQ(statement, (AskAgent::ToolResult{QStringLiteral("[S1] statement.pdf") + kDash +
                                                   QStringLiteral("~/Downloads") + kDash + QStringLiteral("Document, ") +
                                                   Formatters::fileSize(2'500'000) +
                                                   QStringLiteral(", modified Dec 10, 2026, added Dec 11, 2026, from Gmail"),
                                               false}));
    EXPECT_EQ(events.size(), 1);
    // A find_files citation names the file and its folder and leaves the last field empty.
    EXPECT_EQ(events[0].citation, (Citation{Citation::Kind::File, agent.citations()[0].ownerID,
                                            QStringLiteral("statement.pdf"), QStringLiteral("~/Downloads"), QString()}));
    EXPECT_TRUE(run(QStringLiteral("find_files"), R"({"query":"setup"})")
                    .text.endsWith(QStringLiteral(", from files.example.org")));

    // An empty request lists the newest files; one without dates or source ends after its size.
    const QString all = run(QStringLiteral("find_files"), R"({"query":""})").text;
    // Six newlines make seven lines. The last line belongs to a seeded file with no dates or
    // source, so it ends at its size.
    EXPECT_EQ(all.count(QLatin1Char('\n')), 6) << all.toStdString();
    EXPECT_TRUE(all.endsWith(QStringLiteral("] electricity-plan.pdf") + kDash + QStringLiteral("~/Documents") + kDash +
                             QStringLiteral("Document, ") + Formatters::fileSize(1000)))
        << all.toStdString();
    // A query that matches no file is a plain "No files match" result, not an error.
    EXPECT_EQ(run(QStringLiteral("find_files"), R"({"query":"videos over 5 gb"})"),
              (AskAgent::ToolResult{QStringLiteral("No files match \u201Cvideos over 5 gb\u201D."), false}));
}

TEST_F(AskToolsTest, GetMeetingWritesNotesAndTranscript)
{
    Meeting empty = Meeting::create(noonUTC(2026, 8, 3), std::nullopt);
    empty.id = QStringLiteral("meeting-empty");
    lib.meetings.insert(empty);
    // A meeting with no title, notes or transcript gets "Untitled meeting" and a "(none)" under
    // each heading.
    EXPECT_EQ(run(QStringLiteral("get_meeting"), R"({"meeting_id":"meeting-empty"})"),
              (AskAgent::ToolResult{QStringLiteral("[S1] Untitled meeting\n\nNotes:\n(none)\n\nTranscript:\n(none)"), false}));
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].citation, (Citation{Citation::Kind::Note, QStringLiteral("meeting-empty"),
                                            QStringLiteral("Untitled meeting"), QStringLiteral("Aug 3, 2026 at 12:00 PM"),
                                            QString()}));
}

TEST_F(AskToolsTest, LongTranscriptsAreCutWithoutSplittingACharacter)
{
    const QString header = QStringLiteral("[00:00] Them: ");
    const QString emoji = QStringLiteral("\U0001F600");
    // Room left for the line's text once its "[00:00] Them: " header is counted against
    // transcriptLimit.
    const qsizetype room = AskAgent::transcriptLimit - header.size();
    const QString more = QStringLiteral("\n[transcript continues; ask about a specific topic]");
    struct Row {
        QString line;
        QString transcript;
    };
    // The emoji is one character but two UTF-16 units. The limit counts characters, and a cut
    // keeps or drops a whole emoji and then adds `more`.
    const QList<Row> rows{
        // Exactly 40,000 characters, the last one an emoji: whole.
        {QString(room - 1, QLatin1Char('a')) + emoji, header + QString(room - 1, QLatin1Char('a')) + emoji},
        // 40,001 with the emoji as the 40,000th: it stays whole before the cut.
        {QString(room - 1, QLatin1Char('a')) + emoji + QLatin1Char('b'),
         header + QString(room - 1, QLatin1Char('a')) + emoji + more},
        // 40,001 with the emoji as the 40,001st: none of it stays.
        {QString(room, QLatin1Char('a')) + emoji, header + QString(room, QLatin1Char('a')) + more},
    };
    int serial = 0;
    for (const Row& row : rows) {
        Meeting meeting = Meeting::create(noonUTC(2026, 8, 3), std::nullopt);
        meeting.id = QStringLiteral("long-%1").arg(++serial);
        meeting.title = QStringLiteral("Long");
        lib.meetings.insert(meeting);
        // A Them segment at time 0 renders as "[00:00] Them: " followed by its text.
        lib.meetings.insertSegment({0, meeting.id, Speaker::Them, 0, 4, row.line});
        const QString text =
            run(QStringLiteral("get_meeting"), QStringLiteral(R"({"meeting_id":"%1"})").arg(meeting.id).toUtf8()).text;
        // Each new meeting is the next source to be cited, so its number equals `serial`.
        EXPECT_EQ(text, QStringLiteral("[S%1] Long\n\nNotes:\n(none)\n\nTranscript:\n").arg(serial) + row.transcript)
            << serial;
    }
}

TEST_F(AskToolsTest, BadInputBecomesAnErrorResult)
{
    struct Row {
        QString name;
        QByteArray input;
        AskAgent::ToolResult result;
    };
    const AskAgent::ToolResult invalid{
        QStringLiteral("The tool input wasn't valid JSON. Call the tool again with a JSON object."), true};
    const AskAgent::ToolResult required{QStringLiteral("query is required"), true};
    const AskAgent::ToolResult noMeeting{QStringLiteral("No meeting with that id."), true};
    // A non-object input is refused before the name is checked, so delete_files with 42 reports
    // invalid JSON, not an unknown tool. Tool names are case-sensitive. query must be a non-empty
    // string. A missing meeting_id or a non-string one reads as no such meeting.
    const QList<Row> rows{
        {QStringLiteral("search_library"), R"("lease")", invalid},
        {QStringLiteral("find_files"), R"([1, 2])", invalid},
        {QStringLiteral("delete_files"), R"(42)", invalid},
        {QStringLiteral("delete_files"), R"({"path":"/"})", {QStringLiteral("Unknown tool delete_files"), true}},
        {QStringLiteral("Search_Library"), R"({"query":"lease"})", {QStringLiteral("Unknown tool Search_Library"), true}},
        {QStringLiteral("search_library"), R"({"query":""})", required},
        {QStringLiteral("search_library"), R"({"query":5})", required},
        {QStringLiteral("search_library"), R"({})", required},
        {QStringLiteral("find_files"), R"({"query":null})", required},
        {QStringLiteral("get_meeting"), R"({"meeting_id":12})", noMeeting},
        {QStringLiteral("get_meeting"), R"({"meeting_id":"nope"})", noMeeting},
        {QStringLiteral("get_meeting"), R"({})", noMeeting},
    };
    for (const Row& row : rows)
        EXPECT_EQ(run(row.name, row.input), row.result) << row.name.toStdString() << " " << row.input.constData();
    // Error results send no events and cite nothing.
    EXPECT_TRUE(events.isEmpty());
    EXPECT_TRUE(agent.citations().isEmpty());
}

TEST_F(AskToolsTest, StepNotes)
{
    // Wrong or missing fields never fail here. A non-string query shows as empty quotes,
    // find_files without a query reads "Listed files", and an unknown tool shows its own name.
    const QList<std::pair<ToolUse, QString>> rows{
        {call(QStringLiteral("search_library"), R"({"query":"lease end"})"), QStringLiteral("Searched for \u201Clease end\u201D")},
        {call(QStringLiteral("search_library"), R"({"query":3})"), QStringLiteral("Searched for \u201C\u201D")},
        {call(QStringLiteral("find_files"), R"({"query":"pdfs from last week"})"), QStringLiteral("Listed pdfs from last week")},
        {call(QStringLiteral("find_files"), R"({})"), QStringLiteral("Listed files")},
        {call(QStringLiteral("get_meeting"), R"({"meeting_id":"x"})"), QStringLiteral("Read meeting notes")},
        {call(QStringLiteral("other_tool"), R"({})"), QStringLiteral("other_tool")},
        {call(QStringLiteral("search_library"), R"("text")"), QStringLiteral("Searched for \u201C\u201D")},
    };
    for (const auto& [use, note] : rows)
        EXPECT_EQ(AskAgent::stepNote(use), note);

    // A query of any length shows its first characters, never half of one.
    const qsizetype limit = AskAgent::stepNoteTextLimit;
    // The limit-th character is "e" with a combining accent, which takes limit+1 UTF-16 units. The
    // cut keeps the accent, so the note never splits a character.
    const QString start = QString(limit - 1, QLatin1Char('p')) + QStringLiteral("e\u0301");
    // 26,000 repeats of "pdfs " add 130,000 characters, far beyond the limit.
    const QByteArray longQuery = (start + QStringLiteral("pdfs ").repeated(26'000)).toUtf8();
    const QString ellipsis = QStringLiteral("\u2026");
    EXPECT_EQ(AskAgent::stepNote(call(QStringLiteral("find_files"), R"({"query":")" + longQuery + R"("})")),
              QStringLiteral("Listed ") + start + ellipsis);
    EXPECT_EQ(AskAgent::stepNote(call(QStringLiteral("search_library"), R"({"query":")" + longQuery + R"("})")),
              QStringLiteral("Searched for \u201C") + start + ellipsis + QStringLiteral("\u201D"));
    // A tool name one character over the limit is cut to `limit` characters plus an ellipsis.
    ToolUse oddTool = call(QStringLiteral("x").repeated(limit + 1), R"({})");
    EXPECT_EQ(AskAgent::stepNote(oddTool), QStringLiteral("x").repeated(limit) + ellipsis);
    // A query of exactly `limit` characters is shown whole, with no ellipsis.
    const QString exact = QString(limit, QLatin1Char('q'));
    EXPECT_EQ(AskAgent::stepNote(call(QStringLiteral("find_files"), R"({"query":")" + exact.toUtf8() + R"("})")),
              QStringLiteral("Listed ") + exact);
}
