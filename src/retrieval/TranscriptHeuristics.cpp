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

bool isSmallTalk(const QString& lower)
{
    const QStringList& phrases = TranscriptHeuristics::smallTalkPhrases();
    return std::any_of(phrases.begin(), phrases.end(),
                       [&](const QString& phrase) { return lower.contains(phrase); });
}

// Four or more characters, and none of the words that only frame a question.
bool isContentWord(const Word& word)
{
    return word.characters >= 4 && !TranscriptHeuristics::stopWords().contains(word.text) &&
           !TranscriptHeuristics::questionWords().contains(word.text) &&
           !TranscriptHeuristics::auxiliaryVerbs().contains(word.text) &&
           !TranscriptHeuristics::fillerWords().contains(word.text);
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

// Whether a question may open at word `i` of an unpunctuated line (lower
// case): at the line's start or after a lead-in, a question word that is not
// the opening of a clause, a question word fused with its auxiliary, or an
// auxiliary before its subject (a pronoun, someone or anyone, or a noun);
// after other words, a question word before an auxiliary, or fused with
// one, unless a clause word comes first ("tell me what is", "i know where's").
bool opensQuestion(const QList<QString>& lower, qsizetype i)
{
    const QString& word = lower[i];
    const QString next = i + 1 < lower.size() ? lower[i + 1] : QString();
    const QString after = i + 2 < lower.size() ? lower[i + 2] : QString();
    const bool opening = i == 0 || leadInWords().contains(lower[i - 1]);
    const bool afterClauseWord = i > 0 && clauseWords().contains(lower[i - 1]);
    if (TranscriptHeuristics::questionWords().contains(word) && !questionContractions().contains(word)) {
        if (clauseSubjects().contains(next))
            return false;
        if (opening)
            return true;
        return !relativeWords().contains(word) && TranscriptHeuristics::auxiliaryVerbs().contains(next) &&
               !afterClauseWord;
    }
    if (questionContractions().contains(word))
        return opening || (!relativeContractions().contains(word) && !afterClauseWord);
    if (TranscriptHeuristics::auxiliaryVerbs().contains(word) && opening)
        return TranscriptHeuristics::subjectWords().contains(next) || indefiniteSubjects().contains(next) ||
               namesSubject(next, after);
    return false;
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
                                    : !lower.isEmpty() && opensQuestion(lower, 0) && worthAsking(*sentence))
            return *sentence;
    }
    // The question that starts inside the unpunctuated line after the words
    // in front of it, the last such start first.
    for (qsizetype i = lower.size() - 2; i >= 1; --i) {
        if (!opensQuestion(lower, i))
            continue;
        const QString candidate = all.last().mid(words[i].start);
        if (worthAsking(candidate))
            return candidate;
    }
    return std::nullopt;
}
