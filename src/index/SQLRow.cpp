/*
 * Reads typed values out of one result row, by column name or by position. A name goes through
 * indexOf() to a position, and valueAt() turns that position into the cell, or into null when it
 * is out of range. The helpers below then convert the cell, giving no value wherever the stored
 * kind cannot become the asked-for one. Text becomes an integer only by a strict parse. Reals and
 * dates come only from numeric cells, and a date counts its number as seconds since 1970 in UTC.
 */
#include "SQLRow.h"

#include <cmath>
#include <limits>

const SQLValue* SQLRow::value(const QString& column) const
{
    return valueAt(indexOf(column));
}

namespace {
// Integers and reals become text, but a blob or a null gives none. Seventeen significant digits
// let a double read back equal: 0.1 becomes "0.10000000000000001".
std::optional<QString> stringOf(const SQLValue* cell)
{
    if (!cell)
        return std::nullopt;
    const auto& storage = cell->storage();
    if (const auto* i = std::get_if<int64_t>(&storage))
        return QString::number(*i);
    if (const auto* d = std::get_if<double>(&storage))
        return QString::number(*d, 'g', 17);
    if (const auto* t = std::get_if<QString>(&storage))
        return *t;
    return std::nullopt;
}

// Base-10 integer with an optional sign and nothing else, within 64 bits.
std::optional<int64_t> parseInteger(const QString& text)
{
    // Empty text or a lone sign gives none, and so does any space or other character, since the
    // loop takes digits only.
    if (text.isEmpty())
        return std::nullopt;
    int index = 0;
    bool negative = false;
    if (text[0] == QLatin1Char('+') || text[0] == QLatin1Char('-')) {
        negative = text[0] == QLatin1Char('-');
        index = 1;
    }
    if (index >= text.size())
        return std::nullopt;
    // Accumulate as a negative number so INT64_MIN parses.
    int64_t value = 0;
    for (; index < text.size(); ++index) {
        const char16_t c = text[index].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        // Integer division rounds toward zero, which for these negative values is upward, so this
        // lets through exactly the values for which value * 10 - digit stays at or above
        // INT64_MIN.
        if (value < (std::numeric_limits<int64_t>::min() + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // "9223372036854775808" accumulates to INT64_MIN and has no positive counterpart, so it is
        // refused, while "-9223372036854775808" is kept.
        if (value == std::numeric_limits<int64_t>::min())
            return std::nullopt;
        value = -value;
    }
    return value;
}

std::optional<int64_t> integerOf(const SQLValue* cell)
{
    if (!cell)
        return std::nullopt;
    const auto& storage = cell->storage();
    if (const auto* i = std::get_if<int64_t>(&storage))
        return *i;
    if (const auto* d = std::get_if<double>(&storage)) {
        // A plain cast of a non-finite or out-of-range double is undefined behaviour.
        const double truncated = std::trunc(*d);
        // Truncation goes toward zero, so 2.9 gives 2 and -2.9 gives -2. Both bounds are exact
        // doubles (2^63), and the upper one is excluded because 2^63 itself does not fit.
        if (!std::isfinite(truncated) || truncated < -9223372036854775808.0 ||
            truncated >= 9223372036854775808.0)
            return std::nullopt;
        return int64_t(truncated);
    }
    if (const auto* t = std::get_if<QString>(&storage))
        return parseInteger(*t);
    return std::nullopt;
}

// Text is not parsed here, unlike in integerOf(): a text cell "1.5" gives none.
std::optional<double> realOf(const SQLValue* cell)
{
    if (!cell)
        return std::nullopt;
    const auto& storage = cell->storage();
    if (const auto* i = std::get_if<int64_t>(&storage))
        return double(*i);
    if (const auto* d = std::get_if<double>(&storage))
        return *d;
    return std::nullopt;
}

std::optional<QDateTime> dateOf(const SQLValue* cell)
{
    if (!cell || !(cell->isInteger() || cell->isReal()))
        return std::nullopt;
    // The cell is known to be numeric here, so realOf() always has a value. For example, 2.25
    // seconds rounds to 2250 ms.
    const double seconds = *realOf(cell);
    const double msecs = std::round(seconds * 1000.0);
    if (!std::isfinite(msecs) || std::fabs(msecs) > 8.0e15) // beyond any date QDateTime holds
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(int64_t(msecs), Qt::UTC);
}
} // namespace

const SQLValue* SQLRow::valueAt(int index) const
{
    // An absent column, -1 from indexOf(), lands here as null, so each accessor gives no value
    // instead of failing.
    return index >= 0 && index < values_.size() ? &values_[index] : nullptr;
}

int SQLRow::indexOf(const QString& column) const
{
    // The last of equal names, as a later column of a join shadows an earlier one.
    return int(columns_->lastIndexOf(column));
}

std::optional<QString> SQLRow::string(const QString& column) const
{
    return stringOf(value(column));
}
std::optional<int64_t> SQLRow::integer(const QString& column) const
{
    return integerOf(value(column));
}
std::optional<double> SQLRow::real(const QString& column) const
{
    return realOf(value(column));
}
std::optional<QDateTime> SQLRow::date(const QString& column) const
{
    return dateOf(value(column));
}
std::optional<QString> SQLRow::stringAt(int index) const
{
    return stringOf(valueAt(index));
}
std::optional<int64_t> SQLRow::integerAt(int index) const
{
    return integerOf(valueAt(index));
}
std::optional<double> SQLRow::realAt(int index) const
{
    return realOf(valueAt(index));
}
std::optional<QDateTime> SQLRow::dateAt(int index) const
{
    return dateOf(valueAt(index));
}
