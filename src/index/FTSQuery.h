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
// characters. The index holds stems, and a word's stem can be shorter than
// the part of it typed ("hyphenat" of hyphenation, whose stem is hyphen):
// `lastForms`, whole words that begin with that prefix, are then matched as
// alternatives of the prefix term, each stemmed as a full word is. With
// `lastWhole` as well, the prefix term is its whole word instead: where the
// index holds no longer word it begins, it finds the same passages from one
// list rather than a merge of every word. None when no word has a token.
std::optional<QString> allTerms(const QStringList& words, bool prefixLast,
                                const QStringList& lastForms = {}, bool lastWhole = false);
// The terms allTerms() joins, in order.
QStringList terms(const QStringList& words, bool prefixLast, const QStringList& lastForms = {},
                  bool lastWhole = false);

// The token that allTerms() with `prefixLast` matches as a prefix, or none.
std::optional<QString> prefixToken(const QStringList& words);
// Whether the index keeps the passages of the words `token` begins as one
// list of its own: its prefix index (`prefix = '3'`) holds the prefixes of
// three letters. Any other is merged from the lists of every word it begins.
bool isServedPrefix(const QString& token);

// Words that begin with `prefix` and end in the endings English words take,
// the prefix's own last letters counted as the ending's first ("hyphenat"
// gives hyphenation and hyphenate): what a stemmer may cut back past the prefix.
QStringList completions(const QString& prefix);

} // namespace FTSQuery
