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

// Question words that also open relative clauses ("the one who is leading")
// open a question inside a line only after a lead-in.
const QSet<QString>& relativeWords()
{
    static const QSet<QString> words = setOf({"who", "whom", "whose", "which"});
    return words;
}

// Where a question may start inside an unpunctuated line, last first: a
// question word or an auxiliary with a subject after a lead-in, or a
// question word with an auxiliary after anything but a clause word.
QList<qsizetype> questionStarts(const QList<Word>& words, const QList<QString>& lower)
{
    QList<qsizetype> starts;
    for (qsizetype i = words.size() - 2; i >= 1; --i) {
        const QString& word = lower[i];
        const QString& previous = lower[i - 1];
        const QString& next = lower[i + 1];
        const bool questionWord = TranscriptHeuristics::questionWords().contains(word);
        const bool auxiliaryWithSubject = TranscriptHeuristics::auxiliaryVerbs().contains(word) &&
                                          TranscriptHeuristics::subjectWords().contains(next);
        if (leadInWords().contains(previous) && (questionWord || auxiliaryWithSubject))
            starts.append(words[i].start);
        else if (questionWord && !relativeWords().contains(word) &&
                 TranscriptHeuristics::auxiliaryVerbs().contains(next) && !clauseWords().contains(previous))
            starts.append(words[i].start);
    }
    return starts;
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
    if (words.size() < 4)
        return false;
    for (const QString& phrase : smallTalkPhrases())
        if (lower.contains(phrase))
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
    return std::any_of(words.begin(), words.end(), [](const Word& word) {
        return word.characters >= 4 && !stopWords().contains(word.text) &&
               !questionWords().contains(word.text) && !auxiliaryVerbs().contains(word.text) &&
               !fillerWords().contains(word.text);
    });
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
    const QStringList all = sentences(text);
    for (auto sentence = all.crbegin(); sentence != all.crend(); ++sentence) {
        if (looksLikeQuestion(*sentence))
            return *sentence;
    }
    // A recogniser that writes no marks gives one line per utterance, where
    // what was said before a question hides its opening.
    for (auto sentence = all.crbegin(); sentence != all.crend(); ++sentence) {
        if (endsWithMark(*sentence))
            continue;
        const QList<Word> words = questionRuns(*sentence);
        QList<QString> lower;
        lower.reserve(words.size());
        for (const Word& word : words)
            lower.append(word.text.toLower());
        for (const qsizetype start : questionStarts(words, lower)) {
            const QString candidate = sentence->mid(start);
            if (looksLikeQuestion(candidate))
                return candidate;
        }
    }
    return std::nullopt;
}
