// The meeting records: speakers, citations and meetings read from rows.
#include "Citation.h"
#include "Meeting.h"
#include "TranscriptSegment.h"

#include "index/SQLiteDatabase.h"

#include <QRegularExpression>

QString Speakers::toString(Speaker speaker) { return speaker == Speaker::Me ? QStringLiteral("me") : QStringLiteral("them"); }

std::optional<Speaker> Speakers::fromString(const QString& name)
{
    if (name == QLatin1String("me"))
        return Speaker::Me;
    if (name == QLatin1String("them"))
        return Speaker::Them;
    return std::nullopt;
}

QString CitationKinds::toString(Citation::Kind kind)
{
    switch (kind) {
    case Citation::Kind::File:
        return QStringLiteral("file");
    case Citation::Kind::Note:
        return QStringLiteral("note");
    case Citation::Kind::Transcript:
        return QStringLiteral("transcript");
    }
    return {};
}

std::optional<Citation::Kind> CitationKinds::fromString(const QString& name)
{
    for (Citation::Kind kind : {Citation::Kind::File, Citation::Kind::Note, Citation::Kind::Transcript}) {
        if (toString(kind) == name)
            return kind;
    }
    return std::nullopt;
}

std::optional<int64_t> Citation::fileID() const
{
    if (kind != Kind::File)
        return std::nullopt;
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    if (!decimal.match(ownerID).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qlonglong value = ownerID.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return int64_t(value);
}

Meeting Meeting::fromRow(const SQLRow& row)
{
    Meeting meeting;
    meeting.id = row.string(QStringLiteral("id")).value_or(QString());
    meeting.title = row.string(QStringLiteral("title")).value_or(QString());
    meeting.started = row.date(QStringLiteral("started")).value_or(QDateTime::currentDateTimeUtc());
    meeting.ended = row.date(QStringLiteral("ended"));
    meeting.userNotes = row.string(QStringLiteral("user_notes")).value_or(QString());
    meeting.enhancedAt = row.date(QStringLiteral("enhanced_at"));
    meeting.locale = row.string(QStringLiteral("locale"));
    return meeting;
}
