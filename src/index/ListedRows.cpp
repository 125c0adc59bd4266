/*
 * Builds the SQL pieces that hide `files` rows whose root is in roots_leaving. notLeaving() is the
 * condition itself; andListed() and listedOnly() add it only when `leaving` is set, and
 * ownerNotLeaving() applies it to passages. Statement fills its placeholders once, at
 * construction, so a read only picks a prepared form.
 */
#include "ListedRows.h"

namespace ListedRows {
// Through the table's key, as every statement on it: a scan would count as one of the library.
const QString anyRootLeaving = QStringLiteral("SELECT EXISTS(SELECT 1 FROM roots_leaving WHERE root >= '')");

QString notLeaving(const QString& alias)
{
    return alias + QStringLiteral(".root NOT IN (SELECT root FROM roots_leaving)");
}

QString ownerNotLeaving()
{
    // owner_id holds text, so file ids are cast to text to compare; passages of any other
    // owner_type always pass.
    return QStringLiteral("NOT (owner_type = 'file' AND owner_id IN (SELECT CAST(id AS TEXT) FROM files "
                          "WHERE root IN (SELECT root FROM roots_leaving)))");
}

QString andListed(bool leaving, const QString& alias)
{
    return leaving ? QStringLiteral(" AND ") + notLeaving(alias) : QString();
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

Statement::Statement(const QString& sql, const QString& alias)
    : all_(withListed(sql, QString())), listed_(withListed(sql, notLeaving(alias)))
{}
} // namespace ListedRows
