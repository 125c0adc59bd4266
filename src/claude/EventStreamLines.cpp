/*
 * Keeps the unfinished line and whether the last byte was a CR across feed calls, so each line
 * comes out once however the chunks fall; finish hands out what is left.
 */
#include "EventStreamLines.h"

#include "ClaudeError.h"

QList<QByteArray> EventStreamLines::feed(QByteArrayView chunk)
{
    QList<QByteArray> lines;
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < chunk.size(); ++i) {
        const char c = chunk[i];
        // For "a\r" then "\nb", the first feed gives "a" and the second skips the LF instead of
        // giving an empty line, leaving "b" pending.
        if (afterCR_) {
            afterCR_ = false;
            if (c == '\n') {
                runStart = i + 1;
                continue;
            }
        }
        if (c == '\n' || c == '\r') {
            pending_.append(chunk.sliced(runStart, i - runStart));
            lines.append(pending_);
            pending_.clear();
            afterCR_ = c == '\r';
            runStart = i + 1;
        }
    }
    pending_.append(chunk.sliced(runStart));
    // Only the unfinished line is measured, once per chunk.
    if (pending_.size() > maxLineLength)
        throw ClaudeError::invalidResponse(QStringLiteral("a streamed line is too long"));
    return lines;
}

std::optional<QByteArray> EventStreamLines::finish()
{
    afterCR_ = false;
    if (pending_.isEmpty())
        return std::nullopt;
    QByteArray last = pending_;
    pending_.clear();
    return last;
}
