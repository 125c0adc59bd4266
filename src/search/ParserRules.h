#pragma once

// Shared by the rule groups of LocalQueryParser; not part of its interface.

#include "LocalQueryParser.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

struct LocalQueryParser::Reading {
    QString text; // the working copy the rules read and blank
    SearchQuery query;
};

namespace ParserRules {

// An alias as a pattern: each word escaped, words joined by any run of white space.
QString aliasPattern(const QString& alias);

// A run of decimal digits (of any script) as a number; none when it has no
// digits, holds anything else, or does not fit 64 bits.
std::optional<int64_t> wholeNumber(const QString& digits);

// The byte count of a typed size ("1,5" in "gb"): decimal units, a comma read as
// a decimal mark, the fraction truncated. Computed exactly on whole numbers, so
// "4.35 kb" is 4,350 bytes and not one less; none when the count does not fit
// a signed 64-bit integer.
std::optional<int64_t> bytes(const QString& number, const QString& unit);

} // namespace ParserRules
