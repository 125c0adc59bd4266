#pragma once

#include "TranscriptSegment.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// Decisions made from transcript text with fixed word lists: where sentences
// end, whether an utterance is a question worth answering live, and whether a
// microphone line is only the echo of the call audio. Pure, thread-safe.
//
// Characters are user-perceived characters (grapheme clusters); a letter is
// alphabetic and a digit numeric by Unicode; lower-casing is full Unicode
// lower-casing.
namespace TranscriptHeuristics {

// The fixed word sets, built once.
const QSet<QString>& questionWords();
const QSet<QString>& auxiliaryVerbs();
const QSet<QString>& subjectWords();
const QSet<QString>& fillerWords();
const QStringList& smallTalkPhrases();
// The request parser's stop words, which are never content words.
const QSet<QString>& stopWords();

// Sentences in order, each trimmed and not empty; "?", "." and "!" end one
// and stay with it.
QStringList sentences(const QString& text);
// Four or more words, no small talk, a question's opening (or a question
// mark) and at least one content word of four or more characters. A
// small-talk phrase counts in whole words, and not where the greeting or
// check goes on to ask about something ("would it make sense to move the
// launch").
bool looksLikeQuestion(const QString& utterance);
// The question to answer in one transcript line: the last sentence that
// looks like a question or, failing that, in a sentence without an end mark,
// the question that starts inside it after the words in front of it ("so
// what was the budget for the launch event", "okay priya can you send the
// slides", "the vendor contract has that been signed"), the last such start
// first; a question that only points back at the topic said before it takes
// the topic with it ("the tiles for the bathroom where did those end up").
// Questions without their auxiliary ("anybody know when"), requests for what
// someone knows ("remind me what"), questions put indirectly ("i was curious
// whether") and statements with a tag ("the mot is due in march isn't it")
// count; exclamations and set phrases ("how lovely that", "who knows
// whether", "which means"), rhetorical questions and those the speaker
// answers, and quoted questions ("she goes what time is it"), do not. The
// rules are the table of `QuestionRules`, read by `QuestionMatcher`.
std::optional<QString> question(const QString& text);
// The lower-cased words of more than one character.
QSet<QString> keywords(const QString& text);
// Whether a microphone line is to be dropped: it has no keyword, or it
// shares most of its keywords with a call-audio line overlapping it within
// `tolerance` seconds.
bool isEcho(const TranscriptSegment& mine, const QList<TranscriptSegment>& others, double tolerance);

// Maximal runs of letters and digits, in order.
QStringList alphanumericWords(const QString& text);
// Maximal runs of letters, digits and apostrophes (U+0027), in order.
QStringList questionWordSplit(const QString& text);

} // namespace TranscriptHeuristics
