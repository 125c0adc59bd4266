#pragma once

#include "index/SQLiteDatabase.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

#include <utility>

// The statements a search runs: traced as they run, and run again bare, in
// the sqlite3 shell and through SQLite's C interface, to weigh the engine
// against its wrapper.
namespace SearchBenchStatements {

// The outermost statements of a run, with their values written in as SQLite
// expands them, and the time each took. The full-text engine's own
// statements run inside them (in the shell too) and are not listed.
class StatementTimer {
public:
    explicit StatementTimer(SQLiteDatabase& db);
    ~StatementTimer();
    StatementTimer(const StatementTimer&) = delete;
    StatementTimer& operator=(const StatementTimer&) = delete;
    // The statements and their times in milliseconds, since the last take.
    QList<std::pair<QString, double>> take() { return std::exchange(timed_, {}); }
    // The statements alone: what the shell is given to run bare.
    QStringList statements();

private:
    static int trace(unsigned event, void* context, void* statement, void* detail);

    SQLiteDatabase& db_;
    QList<std::pair<QString, double>> timed_;
    int depth_ = 0;
};

// The store's ranking function as an extension, built beside this program.
QString rankingExtension();

// The app's connection settings that bear on reading speed.
inline const char* const kConnectionSettings = SQLiteDatabase::cacheSettings;

// One run of `statements` in a fresh sqlite3 shell on `path`, with the app's
// connection settings and ranking function: a first pass warms the
// connection, then `passes` timed passes. The mean time of a pass in
// milliseconds; negative when the shell gave no times.
double shellMs(const QString& path, const QStringList& statements, int passes);

// The mean time in milliseconds of `passes` runs of `statements` through the
// C interface on a connection of its own in this process (every column read
// as text, as the shell prints it), after a first pass that warms it: the
// engine's cost without its wrapper.
double rawMs(sqlite3* connection, const QStringList& statements, int passes);

} // namespace SearchBenchStatements
