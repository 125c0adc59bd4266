// Times reading and writing JSON the way the Claude client does: one large
// Messages API reply (long texts, tool calls, nested tool input), many small
// streamed events, and a long conversation written as a request body. Each
// figure is the best of seven runs.
// Usage: json_bench [reply kilobytes]
#include "BenchTiming.h"
#include "claude/JSONValue.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Prose with what replies hold: quotes, line breaks, slashes, accents, emoji.
QString paragraph(int i)
{
    // QString::arg fills %1 to %3 and leaves the literal percent sign after %3: i = 21 gives Q2
    // and "4%".
    return QStringLiteral("Paragraph %1: the report in /home/me/Documents/Q%2 says \"revenue rose\" by %3%; "
                          "see the table below.\n\tNaïve café résumé — 😀 ✓ 日本語のテキスト.\n")
        .arg(i)
        .arg(i % 4 + 1)
        .arg(i % 17);
}

// The values mix strings, integers, doubles, a string array and a nested object holding a bool, so
// every value type gets parsed and written.
JSONValue toolInput(int i)
{
    return JSONValue::object({
        {"query", QStringLiteral("invoices from %1").arg(2000 + i % 25)},
        {"limit", 50 + i},
        {"threshold", 0.25 + i * 0.001},
        {"kinds", JSONValue::stringArray({"document", "image", "archive"})},
        {"filter",
         JSONValue::object(
             {{"min_size", 1024 * i}, {"modified_after", 1.7e9 + i}, {"screenshots_only", i % 2 == 0}})},
    });
}

// A reply of about `kilobytes` KB: text blocks and tool calls in turn.
JSONValue largeReply(int kilobytes)
{
    JSONValue content = JSONValue::array();
    int i = 0;
    // Sixteen blocks are added between size checks, and each check serializes the whole array, so
    // the reply can pass the target by up to 16 blocks.
    while (content.jsonData().size() < kilobytes * 1024) {
        for (int k = 0; k < 16; ++k, ++i) {
            // Every fourth block (i = 3, 7, 11, …) is a tool call; blocks 0 to 2 are always text.
            if (i % 4 == 3) {
                content.append(
                    JSONValue::object({{"type", "tool_use"},
                                       {"id", QStringLiteral("toolu_%1").arg(i, 20, 10, QLatin1Char('0'))},
                                       {"name", "search_files"},
                                       {"input", toolInput(i)}}));
            } else {
                QString text;
                // Paragraphs are numbered i × 8 + p, so no two text blocks repeat.
                for (int p = 0; p < 8; ++p)
                    text += paragraph(i * 8 + p);
                content.append(JSONValue::object({{"type", "text"}, {"text", text}}));
            }
        }
    }
    return JSONValue::object({
        {"id", "msg_01XFDUDYJgAACzvnptvVoYEL"},
        {"type", "message"},
        {"role", "assistant"},
        {"model", "claude-opus-4-1"},
        {"content", content},
        {"stop_reason", "end_turn"},
        {"stop_sequence", nullptr},
        {"usage", JSONValue::object(
                      {{"input_tokens", 20412}, {"output_tokens", 15234}, {"cache_read_input_tokens", 0}})},
    });
}

// The events of a streamed reply, one small object each.
std::vector<QByteArray> streamEvents(int count)
{
    std::vector<QByteArray> events;
    events.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Every fifth event (i % 5 = 4) is a partial tool-input fragment; the others carry between
        // 12 and 51 characters of text.
        JSONValue delta =
            i % 5 == 4
                ? JSONValue::object({{"type", "input_json_delta"}, {"partial_json", "{\"query\": \"inv"}})
                : JSONValue::object({{"type", "text_delta"}, {"text", paragraph(i).left(12 + i % 40)}});
        // Events are kept as bytes, so the parse loop times parsing alone.
        events.push_back(
            JSONValue::object({{"type", "content_block_delta"}, {"index", i % 7}, {"delta", delta}})
                .jsonData());
    }
    return events;
}

void report(const char* what, double ms, qint64 bytes)
{
    // Throughput is bytes over seconds: 2,000,000 bytes in 4 ms report 500 MB/s.
    std::printf("%-44s %9.3f ms  %8.1f MB/s\n", what, ms, bytes / 1e6 / (ms / 1e3));
}

} // namespace

int main(int argc, char** argv)
{
    // A missing argument gives 512 KB. A non-number parses as 0 and is raised to 1.
    const int kilobytes = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 512;
    constexpr int runs = 7;

    const JSONValue reply = largeReply(kilobytes);
    const QByteArray replyText = reply.jsonData();
    std::printf("large reply: %lld bytes, %zu content blocks\n", static_cast<long long>(replyText.size()),
                reply.member("content")->size());
    // Each timed body adds to sink, and sink is printed at the end, so the results of the timed
    // work are used.
    std::size_t sink = 0;
    report("parse large reply", bestOf(runs, [&] { sink += JSONValue::parse(replyText).size(); }),
           replyText.size());
    report("write large reply",
           bestOf(runs, [&] { sink += static_cast<std::size_t>(reply.jsonData().size()); }),
           replyText.size());

    const int eventCount = 20000;
    const std::vector<QByteArray> events = streamEvents(eventCount);
    qint64 eventBytes = 0;
    for (const QByteArray& e : events)
        eventBytes += e.size();
    // Sized up front so the timed loop assigns into existing slots instead of growing the vector.
    // The write test then reuses these parsed events.
    std::vector<JSONValue> parsed(events.size());
    char label[64];
    std::snprintf(label, sizeof label, "parse %d stream events", eventCount);
    report(label,
           bestOf(runs,
                  [&] {
                      for (std::size_t i = 0; i < events.size(); ++i)
                          parsed[i] = JSONValue::parse(events[i]);
                  }),
           eventBytes);
    std::snprintf(label, sizeof label, "write %d stream events", eventCount);
    report(label,
           bestOf(runs,
                  [&] {
                      for (const JSONValue& e : parsed)
                          sink += static_cast<std::size_t>(e.jsonData().size());
                  }),
           eventBytes);

    // A conversation sent again with each turn: forty turns of history.
    JSONValue messages = JSONValue::array();
    // Forty turns make 80 messages. The assistant turns reuse the text of blocks 0 to 2, which are
    // always text blocks.
    for (int turn = 0; turn < 40; ++turn) {
        messages.append(JSONValue::object({{"role", "user"}, {"content", paragraph(turn)}}));
        messages.append(JSONValue::object(
            {{"role", "assistant"},
             {"content", *reply.member("content")->arrayValue()->at(turn % 3).member("text")}}));
    }
    const JSONValue request = JSONValue::object(
        {{"model", "claude-opus-4-1"}, {"max_tokens", 16000}, {"stream", true}, {"messages", messages}});
    // The body is serialized once for its size; the report multiplies it by the 200 writes.
    const qint64 requestBytes = request.jsonData().size();
    const int requests = 200;
    std::snprintf(label, sizeof label, "write %d request bodies", requests);
    report(label,
           bestOf(runs,
                  [&] {
                      for (int i = 0; i < requests; ++i)
                          sink += static_cast<std::size_t>(request.jsonData().size());
                  }),
           requestBytes * requests);

    std::printf("(checksum %zu)\n", sink);
    return 0;
}
