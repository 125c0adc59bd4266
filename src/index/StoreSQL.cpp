#include "StoreSQL.h"

#include <QStringList>

namespace StoreSQL {
const QString fileOwner = QStringLiteral("file");

QString placeholders(qsizetype count)
{
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i)
        marks.append(QStringLiteral("?"));
    return marks.join(QLatin1Char(','));
}

QString joinIDs(const QList<int64_t>& ids)
{
    QStringList parts;
    parts.reserve(ids.size());
    for (int64_t id : ids)
        parts.append(QString::number(id));
    return parts.join(QLatin1Char(','));
}

SQLValue stateValue(TextState state)
{
    return SQLValue::integer(int64_t(state));
}

double secondsOrMinusOne(const std::optional<QDateTime>& date)
{
    return date && date->isValid() ? double(date->toMSecsSinceEpoch()) / 1000.0 : -1.0;
}

QString versionTest()
{
    return QStringLiteral(" AND text_state = ? AND size IS ? AND abs(IFNULL(modified, -1.0) - ?) < 0.001");
}

QList<SQLValue> versionBinds(const FileRecord& read)
{
    return {stateValue(TextState::Waiting), SQLValue::integer(read.size),
            SQLValue::real(secondsOrMinusOne(read.modified))};
}

std::pair<SQLValue, SQLValue> pathsBelow(const QString& folder)
{
    // From the folder and "/" up to, not including, the folder and "0", the
    // character after "/".
    const QString lower = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    QString upper = lower;
    upper[upper.size() - 1] = QLatin1Char('0');
    return {SQLValue::text(lower), SQLValue::text(upper)};
}
} // namespace StoreSQL
