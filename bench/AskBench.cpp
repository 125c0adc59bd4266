// Times the Ask agent against the loopback stand-in of the Messages API over
// a generated library: what one step of a question costs beyond Claude (the
// request written from the whole conversation, sent and read back over the
// loopback, and the tools run), and how the request grows over a chat of
// twenty questions, each with one look-up.
//
//   ask_bench [files]
#include "ask/AskAgent.h"
#include "claude/ClaudeClient.h"
#include "index/IndexStore.h"
#include "meetings/recording/MeetingStore.h"
#include "search/SearchEngine.h"
#include "support/FakeMessagesServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <random>

namespace {
using Server = FakeMessagesServer;

const QStringList kWords{
    QStringLiteral("lease"),   QStringLiteral("rent"),     QStringLiteral("deposit"), QStringLiteral("invoice"),
    QStringLiteral("budget"),  QStringLiteral("kestrel"),  QStringLiteral("launch"),  QStringLiteral("vendor"),
    QStringLiteral("survey"),  QStringLiteral("quarry"),   QStringLiteral("tariff"),  QStringLiteral("usage"),
    QStringLiteral("meeting"), QStringLiteral("contract"), QStringLiteral("renewal"), QStringLiteral("payment"),
    QStringLiteral("report"),  QStringLiteral("schedule"), QStringLiteral("flat"),    QStringLiteral("plan")};

QString sentence(std::mt19937& random, int words)
{
    QStringList out;
    for (int i = 0; i < words; ++i)
        out.append(kWords[random() % kWords.size()]);
    return out.join(QLatin1Char(' ')) + QLatin1Char('.');
}

Server::Reply searchReply(const QString& query, int serial)
{
    const QJsonObject input{{QStringLiteral("query"), query}, {QStringLiteral("scope"), QStringLiteral("all")}};
    return Server::Reply::events(
        {Server::messageStart(QStringLiteral("msg_%1").arg(serial), QStringLiteral("claude-opus-5")),
         Server::textBlockStart(0), Server::textDelta(0, QStringLiteral("Let me look.")), Server::contentBlockStop(0),
         Server::toolUseBlockStart(1, QStringLiteral("toolu_%1").arg(serial), QStringLiteral("search_library")),
         Server::inputJSONDelta(1, QString::fromUtf8(QJsonDocument(input).toJson(QJsonDocument::Compact))),
         Server::contentBlockStop(1), Server::messageDelta(QStringLiteral("tool_use"), 30), Server::messageStop()});
}

Server::Reply answerReply(std::mt19937& random)
{
    QStringList pieces;
    for (int i = 0; i < 12; ++i)
        pieces.append(sentence(random, 4) + QStringLiteral(" [S%1] ").arg(1 + random() % 5));
    return Server::Reply::events(Server::textReplyEvents(pieces));
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int files = argc > 1 ? std::max(10, atoi(argv[1])) : 5000;
    QTemporaryDir dir;
    IndexStore store(dir.filePath(QStringLiteral("Library.sqlite")));
    MeetingStore meetings(store);
    std::mt19937 random(7);

    QElapsedTimer build;
    build.start();
    QList<FileRecord> records;
    for (int i = 0; i < files; ++i) {
        FileRecord record;
        record.path = QStringLiteral("/home/bench/Documents/f%1/file-%2.txt").arg(i % 50).arg(i);
        record.name = QStringLiteral("file-%1.txt").arg(i);
        record.ext = QStringLiteral("txt");
        record.kind = FileKind::Document;
        record.size = 1000 + i;
        record.modified = QDateTime::currentDateTimeUtc().addSecs(-i * 600);
        records.append(record);
    }
    store.fileRows().upsert(records, QStringLiteral("/home/bench"), 1);
    FileFilter all;
    int stored = 0;
    for (const FileRecord& record : store.fileRows().files(all, FileSort::Name, files)) {
        QString text;
        for (int s = 0; s < 12; ++s)
            text += sentence(random, 12) + QLatin1Char(' ');
        stored += store.passages().storeText(record.id, record, text, std::nullopt) ? 1 : 0;
    }
    std::printf("library: %d files with text, built in %.1f s\n", stored, double(build.elapsed()) / 1000);

    Server server;
    ClaudeClient::Options options;
    options.baseURL = server.baseURL();
    ClaudeClient client([] { return std::optional<QString>(QStringLiteral("sk-ant-bench")); }, options);
    SearchEngine engine(store);
    AskAgent agent(client, [] { return QStringLiteral("claude-opus-5"); }, LibraryRetriever(store, meetings), engine,
                   meetings);
    AskEventSink sink = [](const AskEvent&) {};

    // The tools alone, on the question's thread.
    {
        const int runs = 200;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < runs; ++i) {
            ToolUse use;
            use.id = QStringLiteral("t");
            use.name = QStringLiteral("search_library");
            use.input = JSONValue::object({{QStringLiteral("query"), kWords[i % kWords.size()] + QLatin1Char(' ') +
                                                                        kWords[(i * 7 + 3) % kWords.size()]}});
            agent.runTool(use, sink);
        }
        std::printf("search_library tool: %.2f ms a call (8 passages)\n", double(timer.nsecsElapsed()) / 1e6 / runs);
        agent.resetConversation();
    }

    // Twenty questions of one chat, each one look-up and an answer.
    std::printf("\nquestion  requests  first request body  step time (ms)\n");
    constexpr int kQuestions = 20;
    int serial = 0;
    double stepTotal = 0;
    int steps = 0;
    qsizetype seen = 0;
    for (int q = 1; q <= kQuestions; ++q) {
        server.enqueue({searchReply(kWords[q % kWords.size()] + QLatin1Char(' ') + kWords[(q * 3) % kWords.size()], ++serial),
                        answerReply(random)});
        QElapsedTimer timer;
        timer.start();
        agent.run(QStringLiteral("What does my %1 say about the %2?").arg(kWords[q % 20], kWords[(q * 5) % 20]), sink);
        const double perStep = double(timer.nsecsElapsed()) / 1e6 / 2;
        stepTotal += perStep * 2;
        steps += 2;
        const QList<Server::Request> requests = server.requests();
        std::printf("%8d  %8lld  %12lld bytes  %12.2f\n", q, qlonglong(requests.size() - seen),
                    qlonglong(requests[seen].body.size()), perStep);
        seen = requests.size();
    }
    const QList<Server::Request> requests = server.requests();
    std::printf("\nlast request body: %lld bytes, %zu messages, %d sources numbered\n",
                qlonglong(requests.last().body.size()),
                JSONValue::parse(requests.last().body).member(QStringLiteral("messages"))->size(),
                int(agent.citations().size()));
    std::printf("mean time of one step over the loopback (request written, sent, streamed back, tools run): %.2f ms\n",
                stepTotal / steps);

    // Writing the request alone, at the chat's final length.
    const MessageRequest request = agent.request();
    const int runs = 200;
    QElapsedTimer timer;
    timer.start();
    qsizetype bytes = 0;
    for (int i = 0; i < runs; ++i)
        bytes += request.json(true).jsonData().size();
    std::printf("request written as JSON at the final length: %.2f ms (%lld bytes)\n",
                double(timer.nsecsElapsed()) / 1e6 / runs, qlonglong(bytes / runs));
    return 0;
}
