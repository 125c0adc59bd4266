#include "support/NotesFixture.h"

#include "meetings/notes/NoteEnhancer.h"
#include "support/QtPrinters.h"
#include "support/TestText.h"

#include "support/Waiting.h"

#include <QProcess>
#include <QTimeZone>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using Reply = FakeMessagesServer::Reply;
using FMS = FakeMessagesServer;

namespace {
QDateTime evening() { return QDateTime(QDate(2026, 12, 13), QTime(21, 44), Qt::UTC); }

Meeting meeting(const QString& title, const QString& notes)
{
    Meeting m = Meeting::create(evening(), QStringLiteral("en_US"));
    m.title = title;
    m.userNotes = notes;
    return m;
}

TranscriptSegment line(Speaker speaker, double start, const char* text)
{
    return {0, QStringLiteral("m"), speaker, start, start + 3, q(text)};
}

// The notes as a streamed reply, its JSON text cut into three deltas.
Reply streamedNotes(const QString& json, const QString& stopReason = q("end_turn"), const QByteArray& details = {})
{
    const qsizetype third = json.size() / 3;
    return Reply::events({FMS::messageStart(), FMS::textBlockStart(0), FMS::textDelta(0, json.left(third)),
                          FMS::textDelta(0, json.mid(third, third)), FMS::textDelta(0, json.mid(2 * third)),
                          FMS::contentBlockStop(0), FMS::messageDelta(stopReason, 40, details), FMS::messageStop()});
}

const char* const kNotesJSON =
    R"({"title":"   ","summary":"Launch moved to May.","sections":[{"heading":"Launch","bullets":[)"
    R"({"text":"Launch moves to May","origin":"user"},{"text":"Budget approved","origin":"other"}]}],)"
    R"("decisions":["Launch in May"],"action_items":[{"task":"Send deck","owner":"You","due":""}]})";

class NoteEnhancerTest : public ::testing::Test {
protected:
    NoteEnhancer enhancer() { return NoteEnhancer(client, q("claude-opus-5")); }

    ClaudeLoopback loopback;
    ClaudeClient client = loopback.client();
};
} // namespace

TEST_F(NoteEnhancerTest, StreamsOneRequestWithTheNotesAndTranscriptAndReturnsTheNotesAsWritten)
{
    loopback.server.enqueue(streamedNotes(q(kNotesJSON)));
    const QList<TranscriptSegment> segments{line(Speaker::Them, 5, "We moved the launch to May."),
                                            line(Speaker::Me, 0, "Where are we on kestrel?"),
                                            line(Speaker::Me, 130, "Budget is approved.")};
    const EnhancedNotes notes =
        enhancer().enhance(meeting(q("Kestrel launch sync"), q("\n  launch -> May?\n budget ok  \n")), segments);

    const QByteArray expected =
        QByteArray(R"({"fallbacks":"default","max_tokens":32000,"messages":[{"content":"Meeting title: Kestrel )") +
        R"(launch sync\nDate: Sunday, December 13, 2026 at 9:44 PM\n\n<my_notes>\nlaunch -> May?\n budget ok\n)" +
        R"(</my_notes>\n\n<transcript>\n[00:00] You: Where are we on kestrel?\n[00:05] Them: We moved the launch )" +
        R"(to May.\n[02:10] You: Budget is approved.\n</transcript>","role":"user"}],"model":"claude-opus-5",)" +
        R"("output_config":{"effort":"medium","format":{"schema":{"additionalProperties":false,"properties":{)" +
        R"("action_items":{"items":{"additionalProperties":false,"properties":{"due":{"type":"string"},"owner":)" +
        R"({"type":"string"},"task":{"type":"string"}},"required":["task","owner","due"],"type":"object"},)" +
        R"("type":"array"},"decisions":{"items":{"type":"string"},"type":"array"},"sections":{"items":)" +
        R"({"additionalProperties":false,"properties":{"bullets":{"items":{"additionalProperties":false,)" +
        R"("properties":{"origin":{"enum":["user","ai"],"type":"string"},"text":{"type":"string"}},"required":)" +
        R"(["text","origin"],"type":"object"},"type":"array"},"heading":{"type":"string"}},"required":)" +
        R"(["heading","bullets"],"type":"object"},"type":"array"},"summary":{"type":"string"},"title":)" +
        R"({"type":"string"}},"required":["title","summary","sections","decisions","action_items"],)" +
        R"("type":"object"},"type":"json_schema"}},"stream":true,"system":"You write meeting notes for the )" +
        R"(person who took part in the meeting. You get their own shorthand notes, taken during the meeting, )" +
        R"(and the transcript. In the transcript \"You\" is the person and \"Them\" is everyone else on the )" +
        R"(call.\n\n- Their shorthand shows what they care about. Every point in it must appear in your notes, )" +
        R"(rewritten as a clear bullet using details from the transcript. Give those bullets origin \"user\".\n)" +
        R"(- Add the important things they didn't write down, such as decisions, figures, dates and )" +
        R"(commitments, with origin \"ai\". Skip small talk and anything they wouldn't need later.\n- Group )" +
        R"(bullets under short topic headings, in the order the topics came up.\n- decisions lists what was )" +
        R"(agreed. action_items lists concrete tasks someone committed to, with owner (\"You\", a name, or )" +
        R"(\"\") and due (\"\" when no date was given).\n- title is a specific meeting title of at most 6 )" +
        R"(words. If they already gave the meeting a title, keep it.\n- summary is one or two sentences.\n- )" +
        R"(Only state what the notes or transcript support. If there's no transcript, work from the notes )" +
        R"(alone.\n\nKeep it brief: notes someone can scan in thirty seconds."})";
    EXPECT_EQ(loopback.onlyRequestBody(), expected);
    EXPECT_EQ(NoteEnhancer::systemPrompt().toUtf8().size(), 1135);

    // Nothing is trimmed or checked: a title of spaces and an unknown origin stay.
    const EnhancedNotes written{q("   "),
                                q("Launch moved to May."),
                                {{q("Launch"), {{q("Launch moves to May"), q("user")}, {q("Budget approved"), q("other")}}}},
                                {q("Launch in May")},
                                {{q("Send deck"), q("You"), QString()}}};
    EXPECT_EQ(notes, written);
}

TEST_F(NoteEnhancerTest, EmptyPartsAreNamedAsMissing)
{
    struct Case {
        const char* name;
        Meeting meeting;
        QList<TranscriptSegment> segments;
        QLocale locale;
        QTimeZone zone;
        QString expected;
    };
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QTimeZone utc(QByteArrayLiteral("UTC"));
    const Case cases[] = {
        {"nothing at all", meeting(QString(), QString()), {}, us, utc,
         q("Meeting title: (none yet)\nDate: Sunday, December 13, 2026 at 9:44 PM\n\n<my_notes>\n(no notes taken)\n"
           "</my_notes>\n\n<transcript>\n(no transcript)\n</transcript>")},
        {"notes of spaces and line ends, a title of spaces", meeting(q("  "), q(" \n\t\r\n \u2028")), {}, us, utc,
         q("Meeting title:   \nDate: Sunday, December 13, 2026 at 9:44 PM\n\n<my_notes>\n(no notes taken)\n"
           "</my_notes>\n\n<transcript>\n(no transcript)\n</transcript>")},
        {"a transcript without notes", meeting(q("Sync"), QString()), {line(Speaker::Them, 3725, "Hello.")}, us, utc,
         q("Meeting title: Sync\nDate: Sunday, December 13, 2026 at 9:44 PM\n\n<my_notes>\n(no notes taken)\n"
           "</my_notes>\n\n<transcript>\n[1:02:05] Them: Hello.\n</transcript>")},
        {"the user's zone and language", meeting(q("Abgleich"), q("Budget")), {}, QLocale(QLocale::German, QLocale::Germany),
         QTimeZone(QByteArrayLiteral("Europe/Berlin")),
         q("Meeting title: Abgleich\nDate: Sonntag, 13. Dezember 2026 22:44\n\n<my_notes>\nBudget\n</my_notes>\n\n"
           "<transcript>\n(no transcript)\n</transcript>")},
        {"a C locale writes as US English does", meeting(q("Sync"), q("x")), {}, QLocale::c(), utc,
         q("Meeting title: Sync\nDate: Sunday, December 13, 2026 at 9:44 PM\n\n<my_notes>\nx\n</my_notes>\n\n"
           "<transcript>\n(no transcript)\n</transcript>")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NoteEnhancer::userText(c.meeting, c.segments, c.locale, c.zone), c.expected);
    }
}

TEST_F(NoteEnhancerTest, RepliesThatCannotBeUsedFailWithClaudesError)
{
    QString lacking = q(kNotesJSON);
    lacking.replace(q(R"(,"action_items":[{"task":"Send deck","owner":"You","due":""}])"), QString());
    Reply cutOff = streamedNotes(q(kNotesJSON));
    cutOff.chunks = cutOff.chunks.mid(0, 4); // the start and two deltas, then the connection drops
    cutOff.cutOff = true;
    Reply unfinished = streamedNotes(q(kNotesJSON));
    unfinished.chunks = unfinished.chunks.mid(0, 5); // ends cleanly before the message is whole

    struct Case {
        const char* name;
        Reply reply;
        ClaudeError::Kind kind;
    };
    const Case cases[] = {
        {"cut off mid-way", cutOff, ClaudeError::Kind::Network},
        {"ended before the message", unfinished, ClaudeError::Kind::InvalidResponse},
        {"a required key missing", streamedNotes(lacking), ClaudeError::Kind::InvalidResponse},
        {"an origin that is not text", streamedNotes(q(kNotesJSON).replace(q(R"("origin":"other")"), q(R"("origin":7)"))),
         ClaudeError::Kind::InvalidResponse},
        {"not JSON", streamedNotes(q("Here are your notes: ...")), ClaudeError::Kind::InvalidResponse},
        {"a refusal", streamedNotes(QString(), q("refusal"), R"({"category":"bio"})"), ClaudeError::Kind::Refusal},
        {"the token limit", streamedNotes(q(kNotesJSON).left(40), q("max_tokens")), ClaudeError::Kind::Truncated},
        {"an error event", Reply::events({FMS::messageStart(), FMS::errorEvent("overloaded_error", q("Overloaded"))}),
         ClaudeError::Kind::Http},
        {"a rejected key", Reply::error(401, "authentication_error", q("invalid x-api-key")), ClaudeError::Kind::Http},
    };
    const Meeting sync = meeting(q("Sync"), q("notes"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loopback.server.enqueue(c.reply);
        const ClaudeError error = claudeErrorOf([&] { enhancer().enhance(sync, {}); });
        EXPECT_EQ(error.kind(), c.kind) << error.errorDescription().toStdString();
    }

    loopback.key = q("");
    const qsizetype sent = loopback.server.requestCount();
    EXPECT_EQ(claudeErrorOf([&] { enhancer().enhance(sync, {}); }).errorDescription(),
              q("Add your Claude API key in Settings to use AI features."));
    EXPECT_EQ(loopback.server.requestCount(), sent);
}

namespace {
sockaddr_in loopbackAddress(quint16 port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A port no one listens on now, as the system picks one.
quint16 freePort()
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopbackAddress(0);
    socklen_t size = sizeof address;
    const bool bound = ::bind(socket, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
                       ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size) == 0;
    ::close(socket);
    return bound ? ntohs(address.sin_port) : 0;
}

bool connects(quint16 port)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = loopbackAddress(port);
    const bool connected = ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(socket);
    return connected;
}

// The stand-in Claude server people try the screens with, started on a free
// loopback port; it answers at once.
class StandInServer {
public:
    StandInServer() : port_(freePort())
    {
        const QString root = qEnvironmentVariable("ONDREL_SOURCE_DIR", QStringLiteral(ONDREL_SOURCE_DIR));
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        process_.start(q("python3"), {root + q("/scripts/claude-fake-server"), QString::number(port_), q("0")});
    }
    ~StandInServer()
    {
        process_.kill();
        process_.waitForFinished();
    }

    // Whether it takes connections; false once it has ended.
    bool listening()
    {
        return waitUntil([this] { return process_.state() == QProcess::NotRunning || connects(port_); }) &&
               process_.state() != QProcess::NotRunning;
    }

    QByteArray baseURL() const { return "http://127.0.0.1:" + QByteArray::number(port_); }

private:
    QProcess process_;
    quint16 port_ = 0;
};
} // namespace

// The notes it writes take each transcript line's words, after its time and
// speaker, as they reach it from the app.
TEST(StandInClaudeServer, NotesBulletTheWordsOfEachLineWithoutItsTimeOrSpeaker)
{
    StandInServer server;
    ASSERT_TRUE(server.listening());
    ClaudeClient::Options options;
    options.baseURL = server.baseURL();
    ClaudeClient client([] { return std::optional<QString>(q("sk-ant-any")); }, options);

    const QList<TranscriptSegment> segments{line(Speaker::Me, 2, "Where are we on kestrel?"),
                                            line(Speaker::Them, 75, "Launch moved to May: budget is fine.")};
    const EnhancedNotes notes = NoteEnhancer(client, q("claude-opus-5")).enhance(meeting(q("Sync"), QString()), segments);

    ASSERT_EQ(notes.sections.size(), 1);
    QStringList bullets;
    for (const EnhancedNotes::Bullet& bullet : notes.sections.first().bullets)
        bullets << bullet.text;
    EXPECT_EQ(bullets, QStringList({q("Where are we on kestrel?"), q("Launch moved to May: budget is fine.")}));
}
