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

// Through the table's key, as every statement on it: a scan would count as one of the library.
const QString anyRootLeaving = QStringLiteral("SELECT EXISTS(SELECT 1 FROM roots_leaving WHERE root >= '')");

QString notLeaving(const QString& alias)
{
    return alias + QStringLiteral(".root NOT IN (SELECT root FROM roots_leaving)");
}

QString ownerNotLeaving()
{
    return QStringLiteral("NOT (owner_type = 'file' AND owner_id IN (SELECT CAST(id AS TEXT) FROM files "
                          "WHERE root IN (SELECT root FROM roots_leaving)))");
}

FileFilter::Condition listedOnly(FileFilter::Condition condition, bool leaving, const QString& alias)
{
    if (leaving)
        condition.sql = QLatin1Char('(') + condition.sql + QStringLiteral(") AND ") + notLeaving(alias);
    return condition;
}

namespace {
QString withListed(QString sql, const QString& listed)
{
    sql.replace(QStringLiteral("{where listed}"), listed.isEmpty() ? QString() : QStringLiteral(" WHERE ") + listed);
    sql.replace(QStringLiteral("{listed}"), listed.isEmpty() ? QString() : QStringLiteral(" AND ") + listed);
    return sql;
}
} // namespace

ListedStatement::ListedStatement(const QString& sql, const QString& alias)
    : all_(withListed(sql, QString())), listed_(withListed(sql, notLeaving(alias)))
{}
} // namespace StoreSQL
