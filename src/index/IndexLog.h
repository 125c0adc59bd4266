#pragma once

#include <QLoggingCategory>
#include <QString>

// What the indexer met and could not do: a root it could not read, a flush it
// had to end early, a file whose text it could not read or store. Off by
// default; QT_LOGGING_RULES="ondrel.index=true" shows it.
Q_DECLARE_LOGGING_CATEGORY(indexLog)

// The exception being handled, as a line of the log. Call it inside a catch block only.
QString currentFailure();
