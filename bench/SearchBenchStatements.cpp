/*
 * Times the SQL a search runs, in three ways. StatementTimer hooks SQLite's trace callback to
 * record each outermost statement, with its values filled in, and how long it took. shellMs
 * replays those statements in a separate sqlite3 shell, and rawMs replays them through the C
 * interface in this process. Both replays run one untimed pass to warm the connection first. Each
 * returns the mean of its timed passes in milliseconds, or -1 on failure.
 */
#include "SearchBenchStatements.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace SearchBenchStatements {

QString rankingExtension()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/bm25_counted.so");
}

StatementTimer::StatementTimer(SQLiteDatabase& db) : db_(db)
{
    // The timer is passed as the callback's context, so it must not outlive this registration.
    db_.trace(SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE, &StatementTimer::trace, this);
}

StatementTimer::~StatementTimer()
{
    // Unregistering here means SQLite never calls trace with a pointer to a destroyed timer.
    db_.trace(0, nullptr, nullptr);
}

QStringList StatementTimer::statements()
{
    QStringList statements;
    // This drains the list through take, so the times are dropped and the next take starts empty.
    for (const auto& [sql, took] : take())
        statements.append(sql);
    return statements;
}

int StatementTimer::trace(unsigned event, void* context, void* statement, void* detail)
{
    auto* self = static_cast<StatementTimer*>(context);
    if (event == SQLITE_TRACE_STMT) {
        // depth_ counts statements begun but not yet finished. Only a statement starting at depth
        // 0 is recorded, so the full-text engine's nested statements are skipped.
        // sqlite3_expanded_sql can return null, which is stored as an empty string.
        if (self->depth_++ == 0) {
            char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
            self->timed_.append({sql ? QString::fromUtf8(sql) : QString(), 0});
            sqlite3_free(sql);
        }
        return 0;
    }
    if (--self->depth_ == 0 && !self->timed_.isEmpty())
        self->timed_.last().second = double(*static_cast<sqlite3_int64*>(detail)) / 1e6;
    // Keeps the count from going below zero when a profile event arrives with no matching start.
    self->depth_ = std::max(0, self->depth_);
    return 0;
}

double shellMs(const QString& path, const QStringList& statements, int passes)
{
    QString script = QStringLiteral(".load '%1'\n%2\n.output /dev/null\n.timer on\n")
                         .arg(rankingExtension(), QLatin1String(kConnectionSettings));
    // Writes passes + 1 copies of the statements; the first copy only warms the connection.
    for (int pass = 0; pass <= passes; ++pass)
        for (const QString& statement : statements)
            script += statement + QStringLiteral(";\n");
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {path});
    if (!shell.waitForStarted())
        return -1;
    shell.write((script + QStringLiteral(".quit\n")).toUtf8());
    shell.closeWriteChannel();
    shell.waitForFinished(120'000);
    const QString out = QString::fromUtf8(shell.readAllStandardOutput());
    static const QRegularExpression real(QStringLiteral("Run Time: real ([0-9.]+)"));
    std::vector<double> times;
    for (auto it = real.globalMatch(out); it.hasNext();)
        times.push_back(it.next().captured(1).toDouble() * 1000);
    const size_t perPass = size_t(statements.size());
    // With 3 statements and 5 passes there must be 18 times. The last 15 are summed and divided by
    // 5. Any other count, such as after a failed statement or the 120 s wait running out, gives
    // -1.
    if (perPass == 0 || times.size() != perPass * size_t(passes + 1))
        return -1;
    double total = 0;
    for (size_t i = perPass; i < times.size(); ++i)
        total += times[i];
    return total / passes;
}

double rawMs(sqlite3* connection, const QStringList& statements, int passes)
{
    QElapsedTimer timer;
    // pass starts at -1 and the timer at 0, so with passes = 3 four runs happen and three are
    // timed.
    for (int pass = -1; pass < passes; ++pass) {
        if (pass == 0)
            timer.start();
        for (const QString& sql : statements) {
            sqlite3_stmt* statement = nullptr;
            // Each statement is prepared afresh on every pass, so preparation counts in the time.
            if (sqlite3_prepare_v2(connection, sql.toUtf8().constData(), -1, &statement, nullptr) !=
                SQLITE_OK) {
                sqlite3_finalize(statement);
                return -1;
            }
            // Reading every column as text makes SQLite convert values as the shell does when it
            // prints them.
            while (sqlite3_step(statement) == SQLITE_ROW)
                for (int column = 0; column < sqlite3_column_count(statement); ++column)
                    sqlite3_column_text(statement, column);
            sqlite3_finalize(statement);
        }
    }
    return double(timer.nsecsElapsed()) / 1e6 / passes;
}

} // namespace SearchBenchStatements
