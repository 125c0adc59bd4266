// How a row under the cursor is read: copied out as values, or looked at in
// place by a caller that keeps nothing of it past the step.
#include "SQLiteDatabase.h"

#include <sqlite3.h>

// Copies the column according to the type the engine reports for it; any type not listed, which is
// NULL, gives a null value.
SQLValue SQLiteDatabase::RowReader::value(int column) const
{
    switch (sqlite3_column_type(statement_, column)) {
    case SQLITE_INTEGER:
        return SQLValue::integer(sqlite3_column_int64(statement_, column));
    case SQLITE_FLOAT:
        return SQLValue::real(sqlite3_column_double(statement_, column));
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        return SQLValue::text(text ? QString::fromUtf8(text) : QString());
    }
    case SQLITE_BLOB: {
        const int bytes = sqlite3_column_bytes(statement_, column);
        // A zero-length blob becomes an empty array without asking the engine for a pointer, which
        // may be null in that case.
        if (bytes < 1)
            return SQLValue::blob(QByteArray());
        return SQLValue::blob(
            QByteArray(static_cast<const char*>(sqlite3_column_blob(statement_, column)), bytes));
    }
    default:
        return SQLValue::null();
    }
}

bool SQLiteDatabase::RowReader::isText(int column) const
{
    return sqlite3_column_type(statement_, column) == SQLITE_TEXT;
}

QByteArrayView SQLiteDatabase::RowReader::utf8(int column) const
{
    // Checking the type first matters, because calling sqlite3_column_text on a numeric column
    // converts that column to text in place.
    if (!isText(column))
        return {};
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    // The byte count is read after the text call, so it measures the UTF-8 form and excludes the
    // terminator.
    return text ? QByteArrayView(text, sqlite3_column_bytes(statement_, column)) : QByteArrayView();
}

std::optional<int64_t> SQLiteDatabase::RowReader::integer(int column) const
{
    switch (sqlite3_column_type(statement_, column)) {
    case SQLITE_INTEGER:
        return sqlite3_column_int64(statement_, column);
    case SQLITE_NULL:
        return std::nullopt;
    default:
        // Text, real and blob columns are copied into a one-column SQLRow, so integerAt converts
        // them exactly as it does for rows from query().
        return SQLRow(nullptr, {value(column)}).integerAt(0);
    }
}

std::optional<double> SQLiteDatabase::RowReader::real(int column) const
{
    switch (sqlite3_column_type(statement_, column)) {
    case SQLITE_INTEGER:
        return double(sqlite3_column_int64(statement_, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(statement_, column);
    // Text and blob columns give none, so text holding "3.5" yields no number, while the integer 3
    // yields 3.0.
    default:
        return std::nullopt;
    }
}

std::optional<QString> SQLiteDatabase::RowReader::string(int column) const
{
    if (sqlite3_column_type(statement_, column) == SQLITE_NULL)
        return std::nullopt;
    // Any value that is not NULL is converted by SQLRow's stringAt, the same way query() rows are.
    return SQLRow(nullptr, {value(column)}).stringAt(0);
}
