/*
 * Compiles a table of word lists and text rules into matchers, and uses them to decide where a
 * question begins in a line of words. ReadTables loads every word list first, then compiles each
 * rule text through ruleOf, elementOf and atomOf into elements before and after a cursor; an
 * unreadable rule is left out and recorded in problems rather than failing. questionStart tries
 * the rules in order for a word position. LineMatch checks the after elements from that word and
 * the before elements over some span ending at it, backtracking over quantifiers and list phrases.
 * The first rule that matches gives the verdict. A single RuleSet built from QuestionRules serves
 * the free functions.
 */
#include "QuestionMatcher.h"
#include "QuestionRules.h"
#include "index/QueryStopWords.h"

#include <QHash>
#include <QVarLengthArray>

namespace QuestionMatcher {
namespace {
using QuestionRules::Rule;

// Single words go in a set for lookup. Each phrase entry is split on '_', and splitting a text
// that contains '_' always gives at least two parts.
struct WordList {
    QSet<QString> words;
    // Phrases of more than one word.
    QList<QStringList> phrases;
};

enum class WordTest { Name, Noun };

// text holds the list name, test name, ending or literal word, depending on kind. list is set only
// for InList and points into ReadTables::lists; test matters only for ByTest.
struct Atom {
    enum Kind { InList, ByTest, ByEnding, AnyWord, Literal } kind = Literal;
    QString text;
    const WordList* list = nullptr;
    WordTest test = WordTest::Name;
};

// Alternatives that one word must match (or, negated, match none of).
struct Group {
    // A plain group holds when any atom matches the word; a negated group holds when none does.
    bool negated = false;
    QList<Atom> atoms;
};

struct Element {
    // Words; or, taking no word, the line's start, an opening (the start or
    // right after a lead-in), or the line's end.
    enum Kind { Words, Start, Opening, End } kind = Words;
    QList<Group> groups;
    // 0 means exactly once. '?' allows zero or one, '*' any number, and '+' one or more.
    char quantifier = 0;
};

struct CompiledRule {
    // Ask answers with the cursor word, AskLine with the first word after the line's leading
    // lead-ins, and No ends the search with none. before must end right at the cursor word; after
    // starts at it.
    enum Verdict { Ask, AskLine, No } verdict = No;
    QList<Element> before;
    QList<Element> after;
};

struct ReadTables {
    ReadTables(std::span<const QuestionRules::WordList> wordLists, std::span<const Rule> ruleRows);

    QHash<QString, WordList> lists;
    QList<CompiledRule> rules;
    QStringList problems;

    // An unknown name gets a shared empty list. constFind never inserts, so the hash that the
    // atoms point into stays unchanged.
    const WordList& list(const QString& name) const
    {
        static const WordList none;
        const auto found = lists.constFind(name);
        return found == lists.cend() ? none : *found;
    }
    const QSet<QString>& words(const QString& name) const { return list(name).words; }
};

// "@aux" is a list, "%noun" a test, "*ing" an ending, and "_" any word; other text is a literal.
// Empty text, or text with '@' or '%' anywhere else, is unreadable. A lone "*" fails the length
// check and is read as a literal.
std::optional<Atom> atomOf(const QString& text, const ReadTables& tables, QStringList& problems,
                           const QString& rule)
{
    Atom atom;
    if (text.startsWith(QLatin1Char('@'))) {
        atom.kind = Atom::InList;
        atom.text = text.mid(1);
        const auto found = tables.lists.constFind(atom.text);
        if (found == tables.lists.cend()) {
            problems.append(QStringLiteral("unknown list %1 in: %2").arg(text, rule));
            return std::nullopt;
        }
        // This is the address of the hash's stored value, which stays valid only while lists is
        // not changed.
        atom.list = &*found;
    } else if (text.startsWith(QLatin1Char('%'))) {
        atom.kind = Atom::ByTest;
        atom.text = text.mid(1);
        if (atom.text == QStringLiteral("name"))
            atom.test = WordTest::Name;
        else if (atom.text == QStringLiteral("noun"))
            atom.test = WordTest::Noun;
        else {
            problems.append(QStringLiteral("unknown test %1 in: %2").arg(text, rule));
            return std::nullopt;
        }
    } else if (text.startsWith(QLatin1Char('*')) && text.size() > 1) {
        atom.kind = Atom::ByEnding;
        atom.text = text.mid(1);
    } else if (text == QStringLiteral("_")) {
        atom.kind = Atom::AnyWord;
    } else if (!text.isEmpty() && !text.contains(QLatin1Char('@')) && !text.contains(QLatin1Char('%'))) {
        atom.text = text;
    } else {
        problems.append(QStringLiteral("unreadable element %1 in: %2").arg(text, rule));
        return std::nullopt;
    }
    return atom;
}

std::optional<Element> elementOf(QString text, const ReadTables& tables, QStringList& problems,
                                 const QString& rule)
{
    Element element;
    // These three are recognized only as whole parts and never carry a quantifier or groups.
    if (text == QStringLiteral("^") || text == QStringLiteral("~") || text == QStringLiteral("$")) {
        element.kind = text == QStringLiteral("^")   ? Element::Start
                       : text == QStringLiteral("~") ? Element::Opening
                                                     : Element::End;
        return element;
    }
    // A trailing ?, * or + is a quantifier only when something comes before it, so "_?" is an
    // optional word of any kind and a lone "?" is a literal.
    if (text.size() > 1 && (text.endsWith(QLatin1Char('?')) || text.endsWith(QLatin1Char('*')) ||
                            text.endsWith(QLatin1Char('+')))) {
        element.quantifier = text.back().toLatin1();
        text.chop(1);
    }
    // '&' separates groups that must all hold, '|' separates alternatives within a group, and a
    // leading '!' negates a group. For example, "@aux&!is" is any word of the aux list other than
    // "is".
    for (QString groupText : text.split(QLatin1Char('&'))) {
        Group group;
        if (groupText.startsWith(QLatin1Char('!'))) {
            group.negated = true;
            groupText.remove(0, 1);
        }
        for (const QString& alternative : groupText.split(QLatin1Char('|'))) {
            const std::optional<Atom> atom = atomOf(alternative, tables, problems, rule);
            // One unreadable alternative drops the whole rule; atomOf has already recorded why.
            if (!atom)
                return std::nullopt;
            group.atoms.append(*atom);
        }
        element.groups.append(group);
    }
    return element;
}

std::optional<CompiledRule> ruleOf(const QString& text, const ReadTables& tables, QStringList& problems)
{
    // A rule reads as a verdict, the elements before the cursor, ">", and the elements after it,
    // for example "ask ~ @aux > %name _*".
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    CompiledRule rule;
    if (parts.isEmpty()) {
        problems.append(QStringLiteral("empty rule"));
        return std::nullopt;
    }
    if (parts[0] == QStringLiteral("ask"))
        rule.verdict = CompiledRule::Ask;
    else if (parts[0] == QStringLiteral("ask-line"))
        rule.verdict = CompiledRule::AskLine;
    else if (parts[0] == QStringLiteral("no"))
        rule.verdict = CompiledRule::No;
    else {
        problems.append(QStringLiteral("unknown verdict in: %1").arg(text));
        return std::nullopt;
    }
    const qsizetype cursor = parts.indexOf(QStringLiteral(">"));
    // Index 0 holds the verdict checked above, so a result below 1 means there is no ">".
    // lastIndexOf rejects a second one.
    if (cursor < 1 || parts.lastIndexOf(QStringLiteral(">")) != cursor) {
        problems.append(QStringLiteral("not one cursor in: %1").arg(text));
        return std::nullopt;
    }
    for (qsizetype k = 1; k < parts.size(); ++k) {
        if (k == cursor)
            continue;
        const std::optional<Element> element = elementOf(parts[k], tables, problems, text);
        if (!element)
            return std::nullopt;
        // Start may only be the first element, Opening only before the cursor, and End only the
        // last part. Start and Opening therefore always land in before.
        const bool misplaced = (element->kind == Element::Start && k != 1) ||
                               (element->kind == Element::Opening && k > cursor) ||
                               (element->kind == Element::End && k != parts.size() - 1);
        if (misplaced) {
            problems.append(QStringLiteral("misplaced %1 in: %2").arg(parts[k], text));
            return std::nullopt;
        }
        (k < cursor ? rule.before : rule.after).append(*element);
    }
    return rule;
}

// Rules point into the lists, which are all in place before the first rule
// is read and never change after.
ReadTables::ReadTables(std::span<const QuestionRules::WordList> wordLists, std::span<const Rule> ruleRows)
{
    // operator[] returns the existing entry, so two lists with the same name merge into one.
    for (const QuestionRules::WordList& list : wordLists) {
        WordList& entries = lists[QString::fromUtf8(list.name)];
        for (const QString& entry :
             QString::fromUtf8(list.words).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (entry.contains(QLatin1Char('_')))
                entries.phrases.append(entry.split(QLatin1Char('_')));
            else
                entries.words.insert(entry);
        }
    }
    // The request parser's stop words, which are never content words.
    lists[QStringLiteral("stop")].words = QueryStopWords::words();
    // The "stop" words are set before any rule is compiled, so an atom naming @stop points at the
    // final set. Rules that fail are skipped and the rest keep their order, which is the order
    // questionStart tries them.
    for (const Rule& rule : ruleRows)
        if (const std::optional<CompiledRule> compiled =
                ruleOf(QString::fromUtf8(rule.text), *this, problems))
            rules.append(*compiled);
}

// A list the tables do not have counts as empty, because words() falls back to the shared empty
// list.
bool inAny(const ReadTables& t, const QString& word, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (t.words(QString::fromLatin1(name)).contains(word))
            return true;
    return false;
}

bool endsLikeParticipleOrAdverb(const QString& word, qsizetype from)
{
    // from is the minimum length at which the ending counts; shorter words are never treated as
    // participles or adverbs.
    return word.size() >= from &&
           (word.endsWith(QStringLiteral("ed")) || word.endsWith(QStringLiteral("ly")));
}

// A name or a team said to the person asked: "okay priya can you". Known
// words of any other kind are not names.
bool looksLikeName(const ReadTables& t, const QString& word)
{
    // With a threshold of four, a three-letter word ending in "ed" can still pass, while "asked"
    // cannot. Any "-ing" word passes only when it is in the team-ing list.
    if (word.size() < 2 || word.contains(QLatin1Char('\'')) ||
        inAny(t, word,
              {"stop", "lead-in", "aux", "wh", "clause-subject", "clause-word", "predicate", "object-opener",
               "filler", "indefinite", "reporting"}))
        return false;
    if (word.endsWith(QStringLiteral("ing")))
        return inAny(t, word, {"team-ing"});
    return !endsLikeParticipleOrAdverb(word, 4);
}

// The noun of a subject after an auxiliary: "did legal approve", "is
// engineering still blocked"; not a participle or an adverb ("was approved").
bool namesSubject(const ReadTables& t, const QString& word)
{
    // For subjects the threshold is five: "used" can pass, "approved" cannot.
    if (word.size() < 3 ||
        inAny(t, word, {"stop", "aux", "wh", "filler", "predicate", "clause-subject", "wh-fused"}))
        return false;
    if (word.endsWith(QStringLiteral("ing")))
        return inAny(t, word, {"team-ing"});
    return !endsLikeParticipleOrAdverb(word, 5);
}

bool phraseAt(const QStringList& words, qsizetype at, const QStringList& phrase)
{
    // A negative start, which leadInEndsAt produces near the line's start, or a phrase running
    // past the end, gives false instead of an out-of-range index.
    if (at < 0 || at + phrase.size() > words.size())
        return false;
    for (qsizetype k = 0; k < phrase.size(); ++k)
        if (words[at + k] != phrase[k])
            return false;
    return true;
}

// Whether a lead-in, one word or a phrase, ends right before `at`.
bool leadInEndsAt(const ReadTables& t, const QStringList& words, qsizetype at)
{
    // Both single words and phrases count. A two-word phrase ending at at starts at at - 2.
    const WordList& leadIns = t.list(QStringLiteral("lead-in"));
    if (at >= 1 && leadIns.words.contains(words[at - 1]))
        return true;
    for (const QStringList& phrase : leadIns.phrases)
        if (phraseAt(words, at - phrase.size(), phrase))
            return true;
    return false;
}

bool atomMatches(const ReadTables& t, const Atom& atom, const QString& word)
{
    switch (atom.kind) {
    case Atom::InList:
        return atom.list->words.contains(word);
    case Atom::ByTest:
        return atom.test == WordTest::Name ? looksLikeName(t, word) : namesSubject(t, word);
    case Atom::ByEnding:
        return word.endsWith(atom.text);
    case Atom::AnyWord:
        return true;
    case Atom::Literal:
        return word == atom.text;
    }
    return false;
}

bool wordMatches(const ReadTables& t, const Element& element, const QString& word)
{
    for (const Group& group : element.groups) {
        const bool any = std::any_of(group.atoms.begin(), group.atoms.end(),
                                     [&](const Atom& atom) { return atomMatches(t, atom, word); });
        // The group fails when its result equals its negation: a plain group with no matching
        // atom, or a negated group with one.
        if (any == group.negated)
            return false;
    }
    return true;
}

// One line's words, matched against the elements of a rule by trying each
// way the elements can take words, in order, until one fits.
class LineMatch {
public:
    LineMatch(const ReadTables& tables, const QStringList& words) : tables_(tables), words_(words) {}

    // Whether elements from `index` on match the words from `pos`, ending at
    // `stop` (or anywhere when `stop` is negative).
    bool sequence(const QList<Element>& elements, qsizetype index, qsizetype pos, qsizetype stop) const
    {
        // Once every element has matched, after (stop negative) may end anywhere, while before
        // must end exactly at the cursor.
        if (index == elements.size())
            return stop < 0 || pos == stop;
        const Element& element = elements[index];
        switch (element.kind) {
        case Element::Start:
            // Start, Opening and End take no word and only test the position.
            return pos == 0 && sequence(elements, index + 1, pos, stop);
        case Element::Opening:
            return (pos == 0 || leadInEndsAt(tables_, words_, pos)) &&
                   sequence(elements, index + 1, pos, stop);
        case Element::End:
            return pos == words_.size() && sequence(elements, index + 1, pos, stop);
        case Element::Words:
            break;
        }
        return repeated(elements, index, pos, stop, 0);
    }

private:
    bool repeated(const QList<Element>& elements, qsizetype index, qsizetype pos, qsizetype stop,
                  int count) const
    {
        const Element& element = elements[index];
        const char q = element.quantifier;
        // The range comes from the quantifier: unquantified gives exactly one, '?' zero to one,
        // '*' zero or more, '+' one or more.
        const int least = q == '?' || q == '*' ? 0 : 1;
        const int most = q == '*' || q == '+' ? std::numeric_limits<int>::max() : 1;
        // The match is greedy: it tries one more match at each possible end before moving on, and
        // backtracks on failure. Each step advances at least one word, so the recursion ends.
        if (count < most) {
            for (const qsizetype end : steps(element, pos, stop < 0 ? words_.size() : stop))
                if (repeated(elements, index, end, stop, count + 1))
                    return true;
        }
        return count >= least && sequence(elements, index + 1, pos, stop);
    }

    // Where one match of the element starting at `pos` can end: after one
    // word, or after a phrase of one of its lists.
    QVarLengthArray<qsizetype, 4> steps(const Element& element, qsizetype pos, qsizetype limit) const
    {
        QVarLengthArray<qsizetype, 4> ends;
        // limit keeps the before elements from running past the cursor.
        if (pos < limit && wordMatches(tables_, element, words_[pos]))
            ends.append(pos + 1);
        // Phrases are tried only for a single non-negated group: "@lead-in" can take a phrase, but
        // "@lead-in&!so" takes one word only.
        if (element.groups.size() != 1 || element.groups.first().negated)
            return ends;
        for (const Atom& atom : element.groups.first().atoms) {
            if (atom.kind != Atom::InList)
                continue;
            for (const QStringList& phrase : atom.list->phrases)
                if (pos + phrase.size() <= limit && phraseAt(words_, pos, phrase))
                    ends.append(pos + phrase.size());
        }
        return ends;
    }

    const ReadTables& tables_;
    const QStringList& words_;
};

bool matches(const ReadTables& t, const CompiledRule& rule, const QStringList& words, qsizetype i)
{
    const LineMatch line(t, words);
    // The after elements must match starting at the cursor word, with no fixed end.
    if (!line.sequence(rule.after, 0, i, -1))
        return false;
    if (rule.before.isEmpty())
        return true;
    // The before elements are tried over spans ending at i, the shortest first. For example, with
    // "so" a lead-in, the rule "ask ~ > can you" on "so can you send" at i = 1 matches once from =
    // 1.
    for (qsizetype from = i; from >= 0; --from)
        if (line.sequence(rule.before, 0, from, i))
            return true;
    return false;
}
} // namespace

// Deriving from ReadTables lets the header name RuleSet::Tables while ReadTables stays in this
// file.
struct RuleSet::Tables : ReadTables {
    using ReadTables::ReadTables;
};

RuleSet::RuleSet(std::span<const QuestionRules::WordList> lists, std::span<const Rule> rules)
    : tables_(std::make_unique<const Tables>(lists, rules))
{}

// Defined here, where Tables is complete, because unique_ptr needs the complete type to delete it.
RuleSet::~RuleSet() = default;

const QSet<QString>& RuleSet::list(const QString& name) const
{
    return tables_->words(name);
}

const QList<QStringList>& RuleSet::phrases(const QString& name) const
{
    return tables_->list(name).phrases;
}

// Skips lead-ins from the line's start, taking the longest one at each position and never going
// past i. With "so" and "you_know" as lead-ins, ["so","you","know","can"] at i = 3 goes 0, 1, 3
// and gives 3.
qsizetype RuleSet::afterLeadIns(const QStringList& lower, qsizetype i) const
{
    const WordList& leadIns = tables_->list(QStringLiteral("lead-in"));
    qsizetype k = 0;
    while (k < i) {
        qsizetype next = leadIns.words.contains(lower[k]) ? k + 1 : k;
        for (const QStringList& phrase : leadIns.phrases)
            if (k + phrase.size() <= i && phraseAt(lower, k, phrase))
                next = std::max(next, k + phrase.size());
        // Stops at the first word that begins no lead-in.
        if (next == k)
            break;
        k = next;
    }
    return k;
}

std::optional<qsizetype> RuleSet::questionStart(const QStringList& lower, qsizetype i) const
{
    // An out-of-range i gives none before any rule runs.
    if (i < 0 || i >= lower.size())
        return std::nullopt;
    // The first matching rule decides, so a "no" rule placed earlier overrides any later "ask"
    // rule.
    for (const CompiledRule& rule : tables_->rules) {
        if (!matches(*tables_, rule, lower, i))
            continue;
        switch (rule.verdict) {
        case CompiledRule::Ask:
            return i;
        case CompiledRule::AskLine:
            return afterLeadIns(lower, i);
        case CompiledRule::No:
            return std::nullopt;
        }
    }
    return std::nullopt;
}

const QStringList& RuleSet::problems() const
{
    return tables_->problems;
}

const RuleSet& questionRules()
{
    // Built once on first use. Rules that fail to compile are only listed in problems() and raise
    // nothing.
    static const RuleSet rules(QuestionRules::wordLists(), QuestionRules::rules());
    return rules;
}

const QSet<QString>& list(const QString& name)
{
    return questionRules().list(name);
}

std::optional<qsizetype> questionStart(const QStringList& lower, qsizetype i)
{
    return questionRules().questionStart(lower, i);
}

qsizetype afterLeadIns(const QStringList& lower, qsizetype i)
{
    return questionRules().afterLeadIns(lower, i);
}

} // namespace QuestionMatcher
