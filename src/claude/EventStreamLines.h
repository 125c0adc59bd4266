#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

// Splits the bytes of a server-sent-event body into lines ending in LF, CR LF
// or CR, whatever the chunk boundaries (a CR LF split between two chunks is one
// line end; a UTF-8 character split between chunks stays whole).
class EventStreamLines {
public:
    // The lines completed by this chunk, without their line ends.
    QList<QByteArray> feed(QByteArrayView chunk);
    // The last line when the body ended without a line end.
    std::optional<QByteArray> finish();

    // A line longer than this ends the stream as an invalid response.
    static constexpr qsizetype maxLineLength = 16 * 1024 * 1024;

private:
    QByteArray pending_;
    bool afterCR_ = false;
};
