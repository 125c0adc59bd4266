/*
 * Creates meetings with fresh UUID ids, gives the fallback title their passages carry, and hashes
 * a meeting over every field its equality compares. The optional fields go through optionalHash
 * first.
 */
#include "Meeting.h"

#include <QHashFunctions>
#include <QUuid>

namespace {
// Absent and every present value hash apart.
template <typename T> size_t optionalHash(const std::optional<T>& value)
{
    // An absent value hashes to 0; a present one is hashed with seed 1.
    return value ? qHashMulti(1, *value) : 0;
}
} // namespace

Meeting Meeting::create(const QDateTime& started, const std::optional<QString>& locale)
{
    Meeting meeting;
    meeting.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    meeting.started = started;
    meeting.locale = locale;
    return meeting;
}

QString Meeting::passageTitle() const
{
    return title.isEmpty() ? QStringLiteral("Untitled meeting") : title;
}

size_t qHash(const Meeting& meeting, size_t seed)
{
    return qHashMulti(seed, meeting.id, meeting.title, meeting.started, optionalHash(meeting.ended),
                      meeting.userNotes, optionalHash(meeting.enhanced), optionalHash(meeting.enhancedAt),
                      optionalHash(meeting.locale));
}
