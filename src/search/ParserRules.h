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

// A rule's pattern, compiled (from the shared cache) only when a request may
// match it: most requests name none of the dozens of sources, kinds and date
// words, and compiling a pattern costs far more than looking for a word.
struct GuardedPattern {
    QString pattern;
    // Literal pieces of the pattern, one of which every match holds as it is
    // written. The patterns are case-sensitive and read the lower-cased
    // working text, so looking for these in that same text, case and all,
    // passes over only what the pattern could not match. None: always tried.
    QStringList needles;

    bool mayMatch(const QString& text) const;
};

// LocalQueryParser's operations on a guarded pattern; a text without any of
// its needles is left as it is, as the pattern would leave it.
std::optional<QStringList> consume(const GuardedPattern& pattern, QString& text);
std::optional<QStringList> firstMatch(const GuardedPattern& pattern, const QString& text);
bool consumeAll(const GuardedPattern& pattern, QString& text);
// The pattern compiled now, so that a later request does not pay for it.
void compile(const GuardedPattern& pattern);

// The needles of a pattern that matches one of `aliases` (each as
// aliasPattern spells it): the first word of each. A needle that holds
// another is dropped, since any text holding it holds the other.
QStringList firstWords(const QStringList& aliases);

// Compile every pattern of a rule group; parsing compiles them only on need.
void compileSizeAndSourcePatterns();
void compileKindPatterns();
void compileDatePatterns();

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
