#pragma once

#include "QuestionRules.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <span>

// Reads the question rules and tries them on the words of an unpunctuated
// line.
namespace QuestionMatcher {

// Word lists and rules, read once; pure and safe to share between threads
// afterwards.
class RuleSet {
public:
    RuleSet(std::span<const QuestionRules::WordList> lists, std::span<const QuestionRules::Rule> rules);
    ~RuleSet();

    // The single words of a named list; an unknown name has none.
    const QSet<QString>& list(const QString& name) const;
    // The phrases of several words of a named list.
    const QList<QStringList>& phrases(const QString& name) const;
    // Where a question opens at word `i` of a line of lower-cased words, as
    // the index its words start from, or none: the verdict of the first rule
    // that matches there.
    std::optional<qsizetype> questionStart(const QStringList& lower, qsizetype i) const;
    // The first word of the line at or before `i` that is not a lead-in.
    qsizetype afterLeadIns(const QStringList& lower, qsizetype i) const;
    // What is wrong with the rules as written (an unknown verdict, list or
    // test, a misplaced cursor or anchor); such a rule is left out.
    const QStringList& problems() const;

private:
    struct Tables;
    std::unique_ptr<const Tables> tables_;
};

// The rules of `QuestionRules`, read on first use (safely from any thread).
const RuleSet& questionRules();

// Shorthands for `questionRules()`.
const QSet<QString>& list(const QString& name);
std::optional<qsizetype> questionStart(const QStringList& lower, qsizetype i);
qsizetype afterLeadIns(const QStringList& lower, qsizetype i);

} // namespace QuestionMatcher
