#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Reading the FTS5 match expressions the search writes: which of their terms
// are prefixes, and which alternatives or phrases they are made of, so that a
// common word's scoring can count and score each part on its own.
namespace MatchExpression {

// What an expression holds outside its quoted strings.
struct Form {
    bool prefixes = false; // a term matched as a prefix
    QString whole;         // the expression with its prefix terms matched as whole words
};
Form formOf(const QString& match);

// The alternatives of an expression that is one OR of them, such as
// `("a" OR "b c" OR "d"*)`; none when it is anything else.
std::optional<QStringList> alternativesOf(QString match);

// Whether `text` is one quoted phrase, matched whole or as a prefix.
bool isPhrase(const QString& text);

} // namespace MatchExpression
