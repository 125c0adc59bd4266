#include "TranscriptHeuristics.h"
#include "TextTrimming.h"
#include "index/QueryStopWords.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace {
QSet<QString> setOf(std::initializer_list<const char*> words)
{
    QSet<QString> set;
    set.reserve(qsizetype(words.size()));
    for (const char* word : words)
        set.insert(QString::fromUtf8(word));
    return set;
}

// The first code point of each character, and where each character starts.
// Letters and digits are judged by a character's first code point, so an
// accented letter written with a combining mark stays one letter.
struct Character {
    qsizetype start;
    qsizetype length;
    char32_t first;
};

QList<Character> charactersOf(const QString& text)
{
    QList<Character> characters;
    characters.reserve(text.size());
    // Every ASCII character but a CR before an LF is a character of its own.
    const bool simple =
        std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80 && c != u'\r'; });
    if (simple) {
        for (qsizetype i = 0; i < text.size(); ++i)
            characters.append({i, 1, text[i].unicode()});
        return characters;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (start < text.size()) {
        finder.setPosition(start);
        qsizetype next = finder.toNextBoundary();
        if (next <= start)
            next = text.size();
        char32_t first = text[start].unicode();
        if (text[start].isHighSurrogate() && start + 1 < text.size() && text[start + 1].isLowSurrogate())
            first = QChar::surrogateToUcs4(text[start], text[start + 1]);
        characters.append({start, next - start, first});
        start = next;
    }
    return characters;
}

bool isLetterOrDigit(char32_t c)
{
    return QChar::isLetter(c) || QChar::isNumber(c);
}

// A word with its length in characters.
struct Word {
    QString text;
    int characters;
    // Where the word starts in the text it was taken from.
    qsizetype start = 0;
};

template <typename Belongs> QList<Word> runsOf(const QString& text, Belongs belongs)
{
    QList<Word> words;
    qsizetype runStart = -1;
    int count = 0;
    const QList<Character> characters = charactersOf(text);
    for (const Character& c : characters) {
        if (belongs(c.first)) {
            if (runStart < 0)
                runStart = c.start;
            ++count;
            continue;
        }
        if (runStart >= 0)
            words.append({text.mid(runStart, c.start - runStart), count, runStart});
        runStart = -1;
        count = 0;
    }
    if (runStart >= 0)
        words.append({text.mid(runStart), count, runStart});
    return words;
}

QList<Word> alphanumericRuns(const QString& text)
{
    return runsOf(text, isLetterOrDigit);
}

QList<Word> questionRuns(const QString& text)
{
    return runsOf(text, [](char32_t c) { return c == U'\'' || isLetterOrDigit(c); });
}

QStringList textsOf(const QList<Word>& words)
{
    QStringList texts;
    texts.reserve(words.size());
    for (const Word& word : words)
        texts.append(word.text);
    return texts;
}

QSet<QString> keywordsOf(const QString& text)
{
    QSet<QString> keywords;
    for (const Word& word : alphanumericRuns(text.toLower()))
        if (word.characters > 1)
            keywords.insert(word.text);
    return keywords;
}
// Words that, said right before a question's opening, show that a question
// follows the small talk in front of it: "okay and when does the lease end".
const QSet<QString>& leadInWords()
{
    static const QSet<QString> words =
        setOf({"so",     "and",    "but",   "okay",  "ok",     "alright", "right", "well",     "now",
               "anyway", "also",   "then",  "hey",   "hi",     "hello",   "um",    "uh",       "oh",
               "yeah",   "yes",    "no",    "sorry", "thanks", "great",   "cool",  "everyone", "guys",
               "folks",  "question", "actually", "wait", "listen", "look", "next", "first"});
    return words;
}

// Words after which a question word opens a clause of a statement, not a
// question: "that's what was decided", "tell me what we agreed".
const QSet<QString>& clauseWords()
{
    static const QSet<QString> words =
        setOf({"that's", "thats", "that",   "this",    "it's",    "its",        "is",       "was",
               "exactly", "just",  "know",   "knows",   "knew",    "sure",       "wonder",   "wondering",
               "wondered", "see",  "tell",   "told",    "said",    "say",        "decide",   "decided",
               "discuss", "discussed", "about", "on",   "of",      "matter",     "remember", "forgot",
               "understand", "explain", "explained", "show", "showed", "me", "us", "him", "her",
               "them",   "you",    "what",   "how",     "where",   "why",        "when",     "who",
               "which"});
    return words;
}

// Four or more characters, and none of the words that only frame a question.
bool isContentWord(const Word& word)
{
    return word.characters >= 4 && !TranscriptHeuristics::stopWords().contains(word.text) &&
           !TranscriptHeuristics::questionWords().contains(word.text) &&
           !TranscriptHeuristics::auxiliaryVerbs().contains(word.text) &&
           !TranscriptHeuristics::fillerWords().contains(word.text);
}

// A small-talk phrase as the words it is made of; "right?" is the word
// "right" with a question mark right after it.
struct Phrase {
    QStringList words;
    bool markAfter = false;
    // Greetings and checks that also open a real question when more follows:
    // "how are you handling the backlog", "would it make sense to move the
    // launch", "what's up with the build server".
    bool opensMore = false;
};

const QList<Phrase>& phrases()
{
    static const QList<Phrase> all = [] {
        const QSet<QString> opening =
            setOf({"how are you", "how's it going", "hows it going", "how is everyone", "how's everyone",
                   "make sense", "get started", "can everyone", "what's up", "whats up"});
        QList<Phrase> list;
        for (QString text : TranscriptHeuristics::smallTalkPhrases()) {
            Phrase phrase;
            phrase.opensMore = opening.contains(text);
            if (text.endsWith(QLatin1Char('?'))) {
                phrase.markAfter = true;
                text.chop(1);
            }
            phrase.words = text.split(QLatin1Char(' '));
            list.append(phrase);
        }
        return list;
    }();
    return all;
}

// Words that keep a greeting a greeting: "how are you doing today".
const QSet<QString>& smallTalkTail()
{
    static const QSet<QString> words =
        setOf({"now",  "today", "still",   "again", "guys",   "everyone", "everybody", "folks",  "all",
               "okay", "ok",    "alright", "then",  "though", "so",       "really",    "please", "there",
               "here", "yet",   "doing",   "y'all", "this",   "morning",  "afternoon", "well"});
    return words;
}

// Words after a phrase that open what it asks about: "make sense to",
// "going with", "get started on".
const QSet<QString>& complementOpeners()
{
    static const QSet<QString> words =
        setOf({"to", "for", "if", "with", "about", "on", "when", "whether", "before", "after", "by", "in",
               "into", "from", "of", "at", "over", "between", "regarding"});
    return words;
}

// Whether a small-talk phrase stands for the whole utterance. Phrases match
// whole words only ("hear meredith" is not "hear me"); a greeting or a check
// followed by what it asks about, with a content word in it, is a question.
bool isSmallTalk(const QString& lower)
{
    static const QSet<QString> screenChecks = setOf({"see", "hear", "read", "access"});
    const QList<Word> words = questionRuns(lower);
    for (const Phrase& phrase : phrases()) {
        const qsizetype size = phrase.words.size();
        for (qsizetype at = 0; at + size <= words.size(); ++at) {
            bool same = true;
            for (qsizetype k = 0; k < size && same; ++k)
                same = words[at + k].text == phrase.words[k];
            if (!same)
                continue;
            const Word& last = words[at + size - 1];
            if (phrase.markAfter) {
                const qsizetype end = last.start + last.text.size();
                if (end >= lower.size() || lower[end] != QLatin1Char('?'))
                    continue;
            }
            if (!phrase.opensMore)
                return true;
            qsizetype next = at + size;
            while (next < words.size() && smallTalkTail().contains(words[next].text))
                ++next;
            if (next == words.size())
                return true;
            const QString& opener = words[next].text;
            const bool asksAbout =
                complementOpeners().contains(opener) ||
                (opener.size() >= 5 && opener.endsWith(QStringLiteral("ing"))) ||
                (phrase.words.first() == QStringLiteral("can") && !screenChecks.contains(opener));
            if (!asksAbout || std::none_of(words.begin() + next, words.end(), isContentWord))
                return true;
        }
    }
    return false;
}

// Question words that also open relative clauses ("the one who is leading")
// open a question inside a line only after a lead-in.
const QSet<QString>& relativeWords()
{
    static const QSet<QString> words = setOf({"who", "whom", "whose", "which"});
    return words;
}

// A question word fused with its auxiliary opens a question on its own:
// "where's the signed copy", "when's the review". Written with and without
// the apostrophe, as recognisers spell them.
const QSet<QString>& questionContractions()
{
    static const QSet<QString> words =
        setOf({"who's",  "whos",    "where's",  "wheres",  "when's",   "whens",   "how's",   "hows",
               "why's",  "what's",  "whats",    "who'd",   "what'd",   "where'd", "how'd",   "why'd",
               "who'll", "what'll", "where'll", "when'll", "how'll",   "who're",  "what're", "where're",
               "how're", "why're",  "who've",   "what've", "where've", "how've"});
    return words;
}

// The contractions that also open relative clauses ("the one who's leading").
const QSet<QString>& relativeContractions()
{
    static const QSet<QString> words = setOf({"who's", "whos", "who'd", "who'll", "who're", "who've"});
    return words;
}

// People in general, asked about after an auxiliary: "did someone book the room".
const QSet<QString>& indefiniteSubjects()
{
    static const QSet<QString> words =
        setOf({"someone", "somebody", "anyone", "anybody", "everyone", "everybody"});
    return words;
}

// Words that, right after a bare question word, make it open a clause rather
// than a question: "what we need to do is", "how the team splits the work".
// A question puts its auxiliary first: "what do we need to do".
const QSet<QString>& clauseSubjects()
{
    static const QSet<QString> words = setOf(
        {"you",       "we",     "they",   "it",      "there",   "i",        "he",     "she",     "that",
         "this",      "these",  "those",  "the",     "a",       "an",       "my",     "your",    "our",
         "their",     "his",    "her",    "its",     "someone", "somebody", "anyone", "anybody", "everyone",
         "everybody", "you're", "we're",  "they're", "i'm",     "it's",     "he's",   "she's",   "that's",
         "there's",   "you've", "we've",  "they've", "i've",    "you'll",   "we'll",  "they'll", "i'll",
         "you'd",     "we'd",   "they'd", "i'd"});
    return words;
}

// Words that cannot follow a subject's noun as its verb: after "is
// finance", "did legal" or "will sales" comes a verb or an adjective
// ("approve", "ready"); after a verb that lost its subject comes its object
// or a preposition ("was approved by legal", "will review the contract").
const QSet<QString>& objectOpeners()
{
    static const QSet<QString> words = setOf(
        {"the",  "a",   "an",  "this", "that", "these", "those", "my",    "your", "our",  "their", "his",
         "her",  "its", "it",  "them", "us",   "me",    "him",   "you",   "we",   "they", "i",     "he",
         "she",  "to",  "of",  "in",   "on",   "at",    "by",    "for",   "with", "from", "into",  "about",
         "over", "up",  "out", "off",  "and",  "or",    "but",   "as",    "than", "if",   "so",    "because",
         "some", "any", "all", "more", "less", "no",    "not",   "every", "each"});
    return words;
}

// Words that follow an auxiliary in a statement whose subject was said
// before the lead-in ("and was approved", "so will need more time"): verbs,
// participles, adjectives and adverbs a subject's noun is never taken for.
const QSet<QString>& predicateWords()
{
    static const QSet<QString> words = setOf(
        {"be",        "been",       "being",    "done",     "gone",    "going",    "got",      "gotten",
         "made",      "taken",      "given",    "written",  "chosen",  "seen",     "known",    "sent",
         "paid",      "told",       "said",     "built",    "bought",  "brought",  "thought",  "found",
         "held",      "spent",      "shown",    "broken",   "spoken",  "lost",     "kept",     "left",
         "put",       "set",        "run",      "not",      "never",   "also",     "still",    "just",
         "already",   "always",     "ever",     "really",   "very",    "too",      "quite",    "pretty",
         "probably",  "definitely", "actually", "now",      "here",    "then",     "ready",    "able",
         "sure",      "fine",       "good",     "great",    "okay",    "ok",       "right",    "correct",
         "available", "late",       "early",    "busy",     "free",    "possible", "supposed", "back",
         "need",      "help",       "review",   "approve",  "send",    "check",    "start",    "finish",
         "share",     "update",     "handle",   "schedule", "follow",  "take",     "make",     "get",
         "give",      "keep",       "try",      "look",     "work",    "call",     "ask",      "move",
         "fix",       "ship",       "launch",   "decide",   "meet",    "talk",     "email",    "book",
         "sign",      "finalize",   "confirm",  "cover",    "prepare", "present",  "write",    "read"});
    return words;
}

// Team names that end like a verb's "-ing" form.
const QSet<QString>& teamNamesInIng()
{
    static const QSet<QString> words =
        setOf({"marketing", "engineering", "accounting", "purchasing", "recruiting", "planning", "training",
               "consulting", "billing", "pricing", "licensing", "shipping", "publishing", "staffing",
               "ticketing", "catering", "banking", "nursing"});
    return words;
}

// Whether `word`, after an auxiliary and before `after`, is the noun of the
// question's subject: "did legal approve", "has finance signed off", "is
// engineering still blocked".
bool namesSubject(const QString& word, const QString& after)
{
    if (word.size() < 3 || after.isEmpty() || objectOpeners().contains(after) ||
        TranscriptHeuristics::stopWords().contains(word) ||
        TranscriptHeuristics::auxiliaryVerbs().contains(word) ||
        TranscriptHeuristics::questionWords().contains(word) ||
        TranscriptHeuristics::fillerWords().contains(word) || predicateWords().contains(word) ||
        clauseSubjects().contains(word) || questionContractions().contains(word))
        return false;
    if (word.endsWith(QStringLiteral("ing")))
        return teamNamesInIng().contains(word);
    // Participles and adverbs: "was approved", "is probably".
    return !(word.size() >= 5 &&
             (word.endsWith(QStringLiteral("ed")) || word.endsWith(QStringLiteral("ly"))));
}

const QSet<QString>& doForms()
{
    static const QSet<QString> words = setOf({"do", "does", "did"});
    return words;
}

// Words that report what someone said or asked before: a question after
// them is quoted, not asked ("she goes what time is it", "he said where is
// it", "i asked myself what"). The present "ask" is left out: "can i ask who
// is covering" asks.
const QSet<QString>& reportingWords()
{
    static const QSet<QString> words =
        setOf({"goes",    "went",     "asked",  "asks",    "said",    "says",       "saying",
               "told",    "tells",    "yelled", "shouted", "texted",  "wrote",      "writes",
               "replied", "answered", "myself", "himself", "herself", "themselves", "yourself"});
    return words;
}

const QSet<QString>& beForms()
{
    static const QSet<QString> words = setOf(
        {"is", "was", "are", "were", "i'm", "he's", "she's", "it's", "they're", "we're", "you're", "that's"});
    return words;
}

// Whether a question opening at word `i` is quoted: a reporting word, or
// "like" after a form of "be" ("he was like where did you"), among the four
// words before it.
bool quoted(const QList<QString>& lower, qsizetype i)
{
    for (qsizetype k = std::max<qsizetype>(0, i - 4); k < i; ++k) {
        if (reportingWords().contains(lower[k]))
            return true;
        if (lower[k] == QStringLiteral("like") && k > 0 && beForms().contains(lower[k - 1]))
            return true;
    }
    return false;
}

// Subject pronouns, as an auxiliary's subject mid-line: "okay priya can you
// send", "the vendor contract has that been signed".
const QSet<QString>& nominativePronouns()
{
    static const QSet<QString> words = setOf({"i", "we", "they", "he", "she"});
    return words;
}

const QSet<QString>& pronounSubjects()
{
    static const QSet<QString> words =
        setOf({"you", "we", "they", "i", "he", "she", "it", "that", "this", "those", "these", "there",
               "anyone", "anybody", "someone", "somebody", "everyone", "everybody"});
    return words;
}

// The subjects that agree with a singular and a plural form of "be".
bool agreesWithBe(const QString& be, const QString& subject)
{
    static const QSet<QString> singular = setOf({"he", "she", "it", "that", "this", "there", "anyone",
                                                 "anybody", "someone", "somebody", "everyone", "everybody"});
    static const QSet<QString> plural = setOf({"you", "we", "they", "those", "these", "there"});
    if (be == QStringLiteral("is") || be == QStringLiteral("was"))
        return singular.contains(subject);
    if (be == QStringLiteral("are") || be == QStringLiteral("were"))
        return plural.contains(subject);
    return false;
}

// Words that come after a verb's object, not after a subject: "did it
// again", "has it covered".
const QSet<QString>& afterObject()
{
    static const QSet<QString> words = setOf(
        {"again",   "already",  "well", "right",  "today",    "yesterday", "twice",      "once",  "too",
         "anyway",  "so",       "all",  "myself", "yourself", "ourselves", "themselves", "alone", "before",
         "instead", "together", "here", "there",  "back",     "now",       "then",       "last"});
    return words;
}

// A name or a team said to the person asked, before the auxiliary: "okay
// priya can you", "marco did the movers". Known words of any other kind are
// not names.
bool looksLikeName(const QString& word)
{
    if (word.size() < 2 || word.contains(QLatin1Char('\'')) ||
        TranscriptHeuristics::stopWords().contains(word) || leadInWords().contains(word) ||
        TranscriptHeuristics::auxiliaryVerbs().contains(word) ||
        TranscriptHeuristics::questionWords().contains(word) || clauseSubjects().contains(word) ||
        clauseWords().contains(word) || predicateWords().contains(word) || objectOpeners().contains(word) ||
        TranscriptHeuristics::fillerWords().contains(word) || indefiniteSubjects().contains(word) ||
        reportingWords().contains(word))
        return false;
    if (word.endsWith(QStringLiteral("ing")))
        return teamNamesInIng().contains(word);
    return !(word.size() >= 4 &&
             (word.endsWith(QStringLiteral("ed")) || word.endsWith(QStringLiteral("ly"))));
}

// Whether word `i` is where a line's own words begin: its start, or after
// lead-ins ("okay so").
bool atOpening(const QList<QString>& lower, qsizetype i)
{
    return i == 0 || leadInWords().contains(lower[i - 1]);
}

// The first word of the line that is not a lead-in, at or before `i`.
qsizetype afterLeadIns(const QList<QString>& lower, qsizetype i)
{
    qsizetype k = 0;
    while (k < i && leadInWords().contains(lower[k]))
        ++k;
    return k;
}

QString wordAt(const QList<QString>& lower, qsizetype i)
{
    return i >= 0 && i < lower.size() ? lower[i] : QString();
}

// Exclamations and set phrases that open like a question: "how lovely that
// they called", "who knows whether", "who would have thought", "which means
// we", "now where was i", "are you serious".
bool setPhrase(const QList<QString>& lower, qsizetype i)
{
    static const QSet<QString> countable = setOf({"much", "many"});
    static const QSet<QString> suggesting = setOf({"we", "i", "you", "us", "they", "me", "everyone", "everybody"});
    static const QSet<QString> untilWords = setOf({"until", "till", "before", "ago", "since"});
    static const QSet<QString> wonderAbout =
        setOf({"whether", "if", "what", "when", "where", "why", "how", "who", "anymore", "maybe", ""});
    static const QSet<QString> relativeVerbs = setOf(
        {"means",    "meant",    "mean",      "makes",   "made",    "leaves",  "left",   "gives", "gave",
         "puts",     "explains", "explained", "sounds",  "brings",  "brought", "takes",  "took",  "includes",
         "included", "shows",    "showed",    "helps",   "helped",  "gets",    "got",    "keeps", "kept",
         "hurts",    "saves",    "saved",     "costs",   "cost",    "works",   "worked", "leads", "led",
         "matters",  "happens",  "happened",  "reminds", "reminded"});
    static const QSet<QString> thought = setOf({"thought", "guessed", "known", "imagined", "expected"});
    static const QSet<QString> exclaimed = setOf({"serious", "kidding", "joking", "believe"});
    static const QSet<QString> selfTalk =
        setOf({"saying", "going", "talking", "thinking", "doing", "about", "on"});
    const QString word = wordAt(lower, i);
    const QString next = wordAt(lower, i + 1);
    const QString after = wordAt(lower, i + 2);
    const QString third = wordAt(lower, i + 3);
    if (word == QStringLiteral("how")) {
        if (next.isEmpty() || TranscriptHeuristics::auxiliaryVerbs().contains(next) ||
            countable.contains(next) || next == QStringLiteral("come"))
            return false;
        // "how about we take a break" offers; "how about the venue" asks.
        if (next == QStringLiteral("about"))
            return suggesting.contains(after) || after.endsWith(QStringLiteral("ing"));
        // "how big is the room" asks; "how lovely that they called" exclaims.
        return !TranscriptHeuristics::auxiliaryVerbs().contains(after) && !untilWords.contains(after) &&
               !questionContractions().contains(after);
    }
    if (word == QStringLiteral("who") || word == QStringLiteral("who'd")) {
        if (next == QStringLiteral("cares"))
            return true;
        if ((next == QStringLiteral("knows") || next == QStringLiteral("knew")) &&
            wonderAbout.contains(after))
            return true;
        const qsizetype have = word == QStringLiteral("who'd") ? i + 1 : i + 2;
        const QString modal = word == QStringLiteral("who'd") ? QStringLiteral("would") : next;
        return (modal == QStringLiteral("would") || modal == QStringLiteral("could")) &&
               (wordAt(lower, have) == QStringLiteral("have") ||
                wordAt(lower, have) == QStringLiteral("of")) &&
               thought.contains(wordAt(lower, have + 1));
    }
    if (word == QStringLiteral("which")) {
        if (relativeVerbs.contains(next))
            return true;
        // "which would you prefer" asks; "which will take a week" and "which
        // is why" go on a statement.
        return TranscriptHeuristics::auxiliaryVerbs().contains(next) && !pronounSubjects().contains(after) &&
               !clauseSubjects().contains(after);
    }
    if (word == QStringLiteral("where") &&
        (next == QStringLiteral("was") || next == QStringLiteral("were")) &&
        (after == QStringLiteral("i") || after == QStringLiteral("we")))
        return true;
    if (word == QStringLiteral("what") && (next == QStringLiteral("was") || next == QStringLiteral("am")) &&
        after == QStringLiteral("i") && (third.isEmpty() || selfTalk.contains(third)))
        return true;
    if (TranscriptHeuristics::auxiliaryVerbs().contains(word) && next == QStringLiteral("you") &&
        exclaimed.contains(after))
        return true;
    return false;
}

// A question asked without its auxiliary: "anybody know when", "anyone
// else seen the chart", "any thoughts on the logo", "any idea how much".
bool droppedAuxiliary(const QList<QString>& lower, qsizetype i)
{
    static const QSet<QString> anyone = setOf({"anyone", "anybody"});
    static const QSet<QString> asked =
        setOf({"know",   "have",    "got",    "seen",    "heard",   "remember", "mind",   "want",
               "need",   "tried",   "used",   "noticed", "checked", "read",     "spoken", "talked",
               "having", "getting", "seeing", "hear",    "see",     "recall",   "object", "care"});
    static const QSet<QString> topics =
        setOf({"thoughts",    "ideas",    "idea",   "update",     "updates",    "news",     "word",
               "progress",    "feedback", "luck",   "chance",     "objections", "concerns", "plans",
               "suggestions", "comments", "takers", "volunteers", "issues",     "problems", "sign",
               "movement",    "response", "answer", "reply"});
    static const QSet<QString> about =
        setOf({"on", "about", "from", "with", "for", "when", "how", "why", "where", "whether", "if", "what",
               "who", "yet", "regarding", "of", "to"});
    const QString& word = lower[i];
    if (anyone.contains(word)) {
        const qsizetype verb = wordAt(lower, i + 1) == QStringLiteral("else") ? i + 2 : i + 1;
        return asked.contains(wordAt(lower, verb));
    }
    return word == QStringLiteral("any") && topics.contains(wordAt(lower, i + 1)) &&
           about.contains(wordAt(lower, i + 2));
}

// A request for what someone knows, or a question put indirectly, at the
// opening: "remind me what the policy is", "tell us again who owns it", "i
// was curious whether", "i'd like to know who". A bare "i wonder" muses.
bool askedIndirectly(const QList<QString>& lower, qsizetype i)
{
    static const QSet<QString> requests = setOf({"remind", "tell", "show"});
    static const QSet<QString> askers = setOf({"me", "us"});
    static const QSet<QString> softeners = setOf({"again", "quickly", "please", "real", "just"});
    static const QSet<QString> asking = setOf({"what", "what's", "whats", "when", "where", "who", "whom",
                                               "whose", "why", "how", "which", "whether", "if"});
    static const QSet<QString> firstPerson =
        setOf({"i",    "i'm", "i'd",  "i've", "we",  "we're",  "we'd",     "just",
               "was",  "am",  "were", "are",  "be",  "been",   "also",     "really",
               "kind", "of",  "so",   "a",    "bit", "little", "actually", "still"});
    static const QSet<QString> keen = setOf({"like", "love", "want", "need", "wanted", "needed"});
    const auto asksNext = [&](qsizetype k) {
        while (k < lower.size() && softeners.contains(lower[k]))
            ++k;
        return k < lower.size() && asking.contains(lower[k]);
    };
    if (requests.contains(lower[i]) && askers.contains(wordAt(lower, i + 1)))
        return asksNext(i + 2);
    // "i was wondering", "i'm curious", "i'd like to know", "just wondering".
    for (qsizetype k = i; k < lower.size() && k < i + 6; ++k) {
        const QString& word = lower[k];
        if (word == QStringLiteral("wondering") || word == QStringLiteral("curious"))
            return asksNext(wordAt(lower, k + 1) == QStringLiteral("about") ||
                                    (wordAt(lower, k + 1) == QStringLiteral("to") &&
                                     wordAt(lower, k + 2) == QStringLiteral("know"))
                                ? k + (wordAt(lower, k + 1) == QStringLiteral("about") ? 2 : 3)
                                : k + 1);
        if (keen.contains(word) && wordAt(lower, k + 1) == QStringLiteral("to") &&
            wordAt(lower, k + 2) == QStringLiteral("know") && k > i)
            return asksNext(k + 3);
        if (!firstPerson.contains(word))
            return false;
    }
    return false;
}

// Whether an auxiliary at word `i`, after other words, opens a question with
// the subject after it: "okay priya can you send", "the vendor contract has
// that been signed", "the old laptops have they been wiped". Statements that
// put a subject before the auxiliary ("we can we can", "whatever you did you
// did"), carry a clause ("the problem is that we"), a verb's object ("the
// team has it covered", "did it again") or a filler ("was you know") are not.
bool auxiliaryBeforeSubject(const QList<QString>& lower, qsizetype i)
{
    static const QSet<QString> haveForms = setOf({"have", "has", "had"});
    static const QSet<QString> conjunctions =
        setOf({"if",     "whether", "because", "when",  "than", "as",       "where",   "while",
               "since",  "until",   "unless",  "what",  "who",  "which",    "how",     "why",
               "that's", "it's",    "there's", "cause", "once", "whatever", "whoever", "wherever"});
    static const QSet<QString> fillers = setOf({"know", "see", "mean"});
    static const QSet<QString> haveDone = setOf({"been", "ever", "already", "yet"});
    static const QSet<QString> participles =
        setOf({"heard", "seen", "got", "had", "done", "sent", "read", "met", "made"});
    const QString& aux = lower[i];
    const QString& previous = lower[i - 1];
    const QString next = wordAt(lower, i + 1);
    const QString after = wordAt(lower, i + 2);
    if (!TranscriptHeuristics::auxiliaryVerbs().contains(aux) || !pronounSubjects().contains(next) ||
        after.isEmpty())
        return false;
    if (clauseSubjects().contains(previous) || pronounSubjects().contains(previous) ||
        conjunctions.contains(previous) || clauseWords().contains(previous) ||
        reportingWords().contains(previous) || TranscriptHeuristics::questionWords().contains(previous) ||
        questionContractions().contains(previous))
        return false;
    if (next == QStringLiteral("you") && fillers.contains(after) && !doForms().contains(aux) &&
        aux != QStringLiteral("can") && aux != QStringLiteral("could"))
        return false;
    if (clauseSubjects().contains(after) || objectOpeners().contains(after) ||
        afterObject().contains(after) || after.endsWith(QStringLiteral("ly")))
        return false;
    if (beForms().contains(aux))
        return agreesWithBe(aux, next);
    if (haveForms.contains(aux) && !nominativePronouns().contains(next))
        return haveDone.contains(after) ||
               (next == QStringLiteral("you") &&
                (after.endsWith(QStringLiteral("ed")) || after.endsWith(QStringLiteral("en")) ||
                 participles.contains(after)));
    return true;
}

// Whether an auxiliary at word `i` follows a name said at the line's opening:
// "hey mike did the movers confirm", "marco can we push". A subject with a
// determiner must be followed by its verb, or "sam did the numbers" would ask.
bool afterName(const QList<QString>& lower, qsizetype i)
{
    static const QSet<QString> be = setOf({"is", "was", "are", "were"});
    static const QSet<QString> doOrHave = setOf({"do", "does", "did", "has", "have", "had"});
    if (i < 1 || !looksLikeName(lower[i - 1]) || !atOpening(lower, i - 1) ||
        !TranscriptHeuristics::auxiliaryVerbs().contains(lower[i]))
        return false;
    const QString next = wordAt(lower, i + 1);
    if (pronounSubjects().contains(next) || indefiniteSubjects().contains(next))
        return !setPhrase(lower, i);
    if (be.contains(lower[i]) ||
        (!TranscriptHeuristics::subjectWords().contains(next) && !namesSubject(next, wordAt(lower, i + 2))))
        return false;
    if (doOrHave.contains(lower[i]))
        return predicateWords().contains(wordAt(lower, i + 3)) ||
               predicateWords().contains(wordAt(lower, i + 4));
    return true;
}

// Where a question opens at word `i` of an unpunctuated line (lower case),
// as the index its words start from, or none. At the line's start or after a
// lead-in: a question word that is not the opening of a clause, a question
// word fused with its auxiliary, an auxiliary before its subject (a pronoun,
// someone or anyone, or a noun), a question without its auxiliary, or a
// request or an indirect question; after a name said first, an auxiliary
// before its subject; after other words, a question word before an
// auxiliary, or fused with one, unless a clause word comes first ("tell me
// what is", "i know where's"), or an auxiliary before a pronoun. Exclamations,
// set phrases and quoted questions open none.
std::optional<qsizetype> questionStart(const QList<QString>& lower, qsizetype i)
{
    const QString& word = lower[i];
    const QString next = wordAt(lower, i + 1);
    const QString after = wordAt(lower, i + 2);
    const bool opening = atOpening(lower, i);
    const bool afterClauseWord = i > 0 && clauseWords().contains(lower[i - 1]);
    if ((i > 0 && quoted(lower, i)) || setPhrase(lower, i))
        return std::nullopt;
    const auto at = [](qsizetype start) { return std::optional<qsizetype>(start); };
    // An auxiliary right after a question word and its noun belongs to the
    // question that word opens: "how much did we spend", "which one did".
    const bool afterQuestionWord =
        (i > 0 && TranscriptHeuristics::questionWords().contains(lower[i - 1])) ||
        (i > 1 && TranscriptHeuristics::questionWords().contains(lower[i - 2]));
    if (TranscriptHeuristics::questionWords().contains(word) && !questionContractions().contains(word)) {
        if (clauseSubjects().contains(next))
            return std::nullopt;
        if (opening)
            return at(i);
        if (afterClauseWord)
            return std::nullopt;
        if (!relativeWords().contains(word) && TranscriptHeuristics::auxiliaryVerbs().contains(next))
            return at(i);
        // "how much did the campaign cost", "which one did the team prefer".
        if (doForms().contains(after) && !pronounSubjects().contains(next) &&
            !TranscriptHeuristics::auxiliaryVerbs().contains(next))
            return at(i);
        return std::nullopt;
    }
    if (questionContractions().contains(word)) {
        if (opening || (!relativeContractions().contains(word) && !afterClauseWord))
            return at(i);
        return std::nullopt;
    }
    if (TranscriptHeuristics::auxiliaryVerbs().contains(word) && opening) {
        if (TranscriptHeuristics::subjectWords().contains(next) || indefiniteSubjects().contains(next) ||
            namesSubject(next, after))
            return at(i);
        return std::nullopt;
    }
    if (opening && (droppedAuxiliary(lower, i) || askedIndirectly(lower, i)))
        return at(i);
    if (i == 0 || afterQuestionWord)
        return std::nullopt;
    if (afterName(lower, i))
        return at(i);
    // "i sent the draft yesterday did legal approve the contract".
    if (doForms().contains(word) && namesSubject(next, after) && predicateWords().contains(after) &&
        !clauseSubjects().contains(lower[i - 1]) && !pronounSubjects().contains(lower[i - 1]) &&
        !clauseWords().contains(lower[i - 1]))
        return at(i);
    if (auxiliaryBeforeSubject(lower, i)) {
        // "that", "it" or "they" stand for the topic said before the
        // auxiliary, which the question needs: "the vendor contract has that
        // been signed". A person asked by name is asked from the auxiliary on.
        static const QSet<QString> standIns = setOf({"it", "that", "this", "those", "these", "they"});
        return at(standIns.contains(next) ? afterLeadIns(lower, i) : i);
    }
    return std::nullopt;
}

// Whether the words from a question's opening on are worth answering, as the
// sentence rule judges them: enough words, no small talk, and a content word
// that is more than a question word, a contraction of one or "someone".
bool worthAsking(const QString& candidate)
{
    const QString lower = candidate.toLower();
    const QList<Word> words = questionRuns(lower);
    if (words.size() < 4 || isSmallTalk(lower))
        return false;
    return std::any_of(words.begin(), words.end(), [](const Word& word) {
        return isContentWord(word) && !questionContractions().contains(word.text) &&
               !indefiniteSubjects().contains(word.text);
    });
}

bool endsWithMark(const QString& sentence)
{
    return sentence.endsWith(QLatin1Char('?')) || sentence.endsWith(QLatin1Char('.')) ||
           sentence.endsWith(QLatin1Char('!'));
}
} // namespace

const QSet<QString>& TranscriptHeuristics::questionWords()
{
    static const QSet<QString> words =
        setOf({"what", "what's", "whats", "when", "where", "who", "whom", "whose", "why", "how", "which"});
    return words;
}

const QSet<QString>& TranscriptHeuristics::auxiliaryVerbs()
{
    static const QSet<QString> words =
        setOf({"do", "does", "did", "is", "are", "was", "were", "can", "could", "would", "will", "should",
               "have", "has", "had", "shall", "may", "might"});
    return words;
}

const QSet<QString>& TranscriptHeuristics::subjectWords()
{
    static const QSet<QString> words = setOf({"you", "we", "they", "it", "there", "i", "he", "she", "anyone",
                                              "everyone", "that", "this", "our", "the"});
    return words;
}

const QSet<QString>& TranscriptHeuristics::fillerWords()
{
    static const QSet<QString> words =
        setOf({"know", "think", "remember", "tell", "guys", "everyone", "really"});
    return words;
}

const QStringList& TranscriptHeuristics::smallTalkPhrases()
{
    static const QStringList phrases = {
        QStringLiteral("hear me"),
        QStringLiteral("see my screen"),
        QStringLiteral("see the screen"),
        QStringLiteral("you there"),
        QStringLiteral("how are you"),
        QStringLiteral("how's it going"),
        QStringLiteral("hows it going"),
        QStringLiteral("how is everyone"),
        QStringLiteral("how's everyone"),
        QStringLiteral("how was your"),
        QStringLiteral("make sense"),
        QStringLiteral("sound good"),
        QStringLiteral("sounds good"),
        QStringLiteral("any questions"),
        QStringLiteral("that okay"),
        QStringLiteral("that ok"),
        QStringLiteral("you still there"),
        QStringLiteral("can everyone"),
        QStringLiteral("am i muted"),
        QStringLiteral("is my audio"),
        QStringLiteral("shall we start"),
        QStringLiteral("should we start"),
        QStringLiteral("get started"),
        QStringLiteral("how do you do"),
        QStringLiteral("what's up"),
        QStringLiteral("whats up"),
        QStringLiteral("you know what i mean"),
        QStringLiteral("right?"),
        QStringLiteral("share my screen"),
        QStringLiteral("is that clear"),
        QStringLiteral("everyone ready"),
        QStringLiteral("ready to start"),
    };
    return phrases;
}

const QSet<QString>& TranscriptHeuristics::stopWords() { return QueryStopWords::words(); }

QStringList TranscriptHeuristics::sentences(const QString& text)
{
    QStringList result;
    qsizetype sentenceStart = 0;
    for (const Character& c : charactersOf(text)) {
        if (c.length != 1 || !(c.first == U'?' || c.first == U'.' || c.first == U'!'))
            continue;
        const qsizetype end = c.start + 1;
        const QString sentence = TextTrimming::trimmed(text.mid(sentenceStart, end - sentenceStart));
        if (!sentence.isEmpty())
            result.append(sentence);
        sentenceStart = end;
    }
    const QString rest = TextTrimming::trimmed(text.mid(sentenceStart));
    if (!rest.isEmpty())
        result.append(rest);
    return result;
}

bool TranscriptHeuristics::looksLikeQuestion(const QString& utterance)
{
    const QString lower = utterance.toLower();
    const QList<Word> words = questionRuns(lower);
    if (words.size() < 4 || isSmallTalk(lower))
        return false;
    const bool endsWithQuestionMark = TextTrimming::trimmedSpaces(utterance).endsWith(QLatin1Char('?'));
    const QString& first = words[0].text;
    if (questionWords().contains(first)) {
        // A question's opening word: go on.
    } else if (auxiliaryVerbs().contains(first)) {
        if (!endsWithQuestionMark && !subjectWords().contains(words[1].text))
            return false;
    } else if (!endsWithQuestionMark) {
        return false;
    }
    return std::any_of(words.begin(), words.end(), isContentWord);
}

QSet<QString> TranscriptHeuristics::keywords(const QString& text)
{
    return keywordsOf(text);
}

bool TranscriptHeuristics::isEcho(const TranscriptSegment& mine, const QList<TranscriptSegment>& others,
                                  double tolerance)
{
    if (mine.speaker != Speaker::Me)
        return false;
    const QSet<QString> mineWords = keywordsOf(mine.text);
    if (mineWords.isEmpty())
        return true; // a microphone line without a word is never worth keeping
    for (const TranscriptSegment& other : others) {
        if (other.speaker != Speaker::Them)
            continue;
        // Written so that NaN times fail the test and leave the line out.
        const bool overlaps = mine.start - tolerance <= other.end && other.start <= mine.end + tolerance;
        if (!overlaps)
            continue;
        const QSet<QString> otherWords = keywordsOf(other.text);
        if (otherWords.isEmpty())
            continue;
        const qsizetype smaller = std::min(mineWords.size(), otherWords.size());
        const QSet<QString>& fewer = mineWords.size() <= otherWords.size() ? mineWords : otherWords;
        const QSet<QString>& more = &fewer == &mineWords ? otherWords : mineWords;
        qsizetype shared = 0;
        for (const QString& word : fewer)
            shared += more.contains(word) ? 1 : 0;
        if (smaller >= 3 && double(shared) / double(smaller) >= 0.7)
            return true;
        if (smaller < 3 && mineWords == otherWords)
            return true;
    }
    return false;
}

QStringList TranscriptHeuristics::alphanumericWords(const QString& text)
{
    return textsOf(alphanumericRuns(text));
}

QStringList TranscriptHeuristics::questionWordSplit(const QString& text)
{
    return textsOf(questionRuns(text));
}

std::optional<QString> TranscriptHeuristics::question(const QString& text)
{
    // A recogniser that writes no marks gives one line per utterance, where
    // what was said before a question hides its opening, and where the words
    // alone must tell a question from a statement. Only the last sentence
    // can lack an end mark.
    const QStringList all = sentences(text);
    QList<Word> words;
    QList<QString> lower;
    if (!all.isEmpty() && !endsWithMark(all.last())) {
        words = questionRuns(all.last());
        lower.reserve(words.size());
        for (const Word& word : std::as_const(words))
            lower.append(word.text.toLower());
    }
    for (auto sentence = all.crbegin(); sentence != all.crend(); ++sentence) {
        if (endsWithMark(*sentence) ? looksLikeQuestion(*sentence)
                                    : !lower.isEmpty() && questionStart(lower, 0) && worthAsking(*sentence))
            return *sentence;
    }
    // The question that starts inside the unpunctuated line after the words
    // in front of it, the last such start first.
    for (qsizetype i = lower.size() - 2; i >= 1; --i) {
        const std::optional<qsizetype> start = questionStart(lower, i);
        if (!start)
            continue;
        const QString candidate = all.last().mid(words[*start].start);
        if (worthAsking(candidate))
            return candidate;
    }
    return std::nullopt;
}
