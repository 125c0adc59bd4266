#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Builders of FTS5 MATCH text from words and phrases typed by people or written
// by Claude. What they return is always well-formed: only runs of letters and
// digits, each quoted as an FTS5 string, joined by AND or OR. A token can hold
// no quote, operator character or column filter, so nothing needs escaping and
// "and", "or", "not", "near" stay plain words.
namespace FTSQuery {

// The lower-cased runs of letters and numbers of `text`, in order, repeats kept.
// Runs are counted in user-perceived characters (grapheme clusters); a run of
// one character is kept only when it is a number.
QStringList tokenize(const QString& text);

// Each phrase's tokens as one quoted FTS5 phrase (words next to each other, in
// order), duplicates dropped, alternatives joined by OR inside parentheses.
// None when no phrase has a token.
std::optional<QString> anyPhrase(const QStringList& phrases);

// Every token of every word as a quoted term, all joined by AND; with
// `prefixLast` the last term matches as a prefix when it has three or more
// characters. None when no word has a token.
std::optional<QString> allTerms(const QStringList& words, bool prefixLast);

} // namespace FTSQuery
