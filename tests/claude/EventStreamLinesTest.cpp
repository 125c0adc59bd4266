/*
 * Tests EventStreamLines, which splits a byte stream into lines. The split helper feeds chunks in
 * order, collects the complete lines each feed returns, and then appends the leftover from finish
 * if there is one. LF, CRLF and a lone CR each end one line wherever the chunks break, and
 * multibyte UTF-8 comes through intact.
 */
#include "claude/EventStreamLines.h"

#include <gtest/gtest.h>

namespace {

QList<QByteArray> split(const QList<QByteArray>& chunks)
{
    EventStreamLines lines;
    QList<QByteArray> out;
    for (const QByteArray& chunk : chunks)
        out += lines.feed(chunk);
    if (auto last = lines.finish())
        out.append(*last);
    return out;
}

} // namespace

TEST(EventStreamLines, SplitsOnEveryLineEndWhateverTheChunks)
{
    const QList<QByteArray> expected{"a", "", "b", "c", "d"};
    EXPECT_EQ(split({"a\n\nb\nc\nd"}), expected);
    EXPECT_EQ(split({"a\r\n\r\nb\r\nc\r\nd"}), expected);
    EXPECT_EQ(split({"a\r\rb\rc\rd"}), expected);
    // A CR at the end of one chunk and an LF at the start of the next still count as one line end,
    // not two.
    EXPECT_EQ(split({"a\r", "\n\r", "\nb\r", "\nc", "\r", "\nd"}), expected);
    EXPECT_EQ(split({"a", "\n", "\n", "b\nc\n", "d"}), expected);
    // A trailing line end leaves nothing pending, so finish adds no extra empty line.
    EXPECT_EQ(split({"a\n\nb\nc\nd\n"}), expected);
}

TEST(EventStreamLines, KeepsUTF8SplitAcrossChunks)
{
    const QByteArray text = QString::fromUtf8("data: é😀\n").toUtf8();
    QList<QByteArray> chunks;
    for (char c : text)
        chunks.append(QByteArray(1, c));
    EXPECT_EQ(split(chunks), QList<QByteArray>{QString::fromUtf8("data: é😀").toUtf8()});
}

TEST(EventStreamLines, NothingPendingGivesNoLastLine)
{
    EventStreamLines lines;
    // The line is returned as soon as the CR arrives, without waiting to see whether an LF
    // follows.
    EXPECT_TRUE(lines.feed("x\r").size() == 1);
    EXPECT_EQ(lines.finish(), std::nullopt);
}
