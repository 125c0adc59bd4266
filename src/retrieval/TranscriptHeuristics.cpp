#include "TranscriptHeuristics.h"
#include "QuestionMatcher.h"
#include "SmallTalk.h"
#include "TextRuns.h"
#include "TextTrimming.h"
#include "index/QueryStopWords.h"

#include <algorithm>

namespace {
using TextRuns::Word;

// Whether the words from a question's opening on are worth answering, as the
// sentence rule judges them: enough words, no small talk, and a content word
// that is more than a question word, a contraction of one or "someone".
bool worthAsking(const QString& candidate)
{
    const QString lower = candidate.toLower();
    const QList<Word> words = TextRuns::questionRuns(lower);
    if (words.size() < 4 || SmallTalk::isSmallTalk(lower))
        return false;
    const QSet<QString>& fused = QuestionMatcher::list(QStringLiteral("wh-fused"));
    const QSet<QString>& indefinite = QuestionMatcher::list(QStringLiteral("indefinite"));
    return std::any_of(words.begin(), words.end(), [&](const Word& word) {
        return SmallTalk::isContentWord(word) && !fused.contains(word.text) &&
               !indefinite.contains(word.text);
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
    return QuestionMatcher::list(QStringLiteral("wh"));
}

const QSet<QString>& TranscriptHeuristics::auxiliaryVerbs()
{
    return QuestionMatcher::list(QStringLiteral("aux"));
}

const QSet<QString>& TranscriptHeuristics::subjectWords()
{
    return QuestionMatcher::list(QStringLiteral("subject"));
}

const QSet<QString>& TranscriptHeuristics::fillerWords()
{
    return QuestionMatcher::list(QStringLiteral("filler"));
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

const QSet<QString>& TranscriptHeuristics::stopWords()
{
    return QueryStopWords::words();
}

QStringList TranscriptHeuristics::sentences(const QString& text)
{
    QStringList result;
    qsizetype sentenceStart = 0;
    for (const TextRuns::Character& c : TextRuns::charactersOf(text)) {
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
    const QList<Word> words = TextRuns::questionRuns(lower);
    if (words.size() < 4 || SmallTalk::isSmallTalk(lower))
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
    return std::any_of(words.begin(), words.end(), SmallTalk::isContentWord);
}

QSet<QString> TranscriptHeuristics::keywords(const QString& text)
{
    return TextRuns::keywordsOf(text);
}

bool TranscriptHeuristics::isEcho(const TranscriptSegment& mine, const QList<TranscriptSegment>& others,
                                  double tolerance)
{
    if (mine.speaker != Speaker::Me)
        return false;
    const QSet<QString> mineWords = TextRuns::keywordsOf(mine.text);
    if (mineWords.isEmpty())
        return true; // a microphone line without a word is never worth keeping
    for (const TranscriptSegment& other : others) {
        if (other.speaker != Speaker::Them)
            continue;
        // Written so that NaN times fail the test and leave the line out.
        const bool overlaps = mine.start - tolerance <= other.end && other.start <= mine.end + tolerance;
        if (!overlaps)
            continue;
        const QSet<QString> otherWords = TextRuns::keywordsOf(other.text);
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
    return TextRuns::textsOf(TextRuns::alphanumericRuns(text));
}

QStringList TranscriptHeuristics::questionWordSplit(const QString& text)
{
    return TextRuns::textsOf(TextRuns::questionRuns(text));
}

std::optional<QString> TranscriptHeuristics::question(const QString& text)
{
    // A recogniser that writes no marks gives one line per utterance, where
    // what was said before a question hides its opening, and where the words
    // alone must tell a question from a statement. Only the last sentence
    // can lack an end mark.
    const QStringList all = sentences(text);
    QList<Word> words;
    QStringList lower;
    if (!all.isEmpty() && !endsWithMark(all.last())) {
        words = TextRuns::questionRuns(all.last());
        lower.reserve(words.size());
        for (const Word& word : std::as_const(words))
            lower.append(word.text.toLower());
    }
    for (auto sentence = all.crbegin(); sentence != all.crend(); ++sentence) {
        if (endsWithMark(*sentence)
                ? looksLikeQuestion(*sentence)
                : !lower.isEmpty() && QuestionMatcher::questionStart(lower, 0) && worthAsking(*sentence))
            return *sentence;
    }
    // The question that starts inside the unpunctuated line after the words
    // in front of it, the last such start first.
    for (qsizetype i = lower.size() - 2; i >= 1; --i) {
        const std::optional<qsizetype> start = QuestionMatcher::questionStart(lower, i);
        if (!start)
            continue;
        // A question that points back at the topic said before it ("the
        // brake pads how worn are they") takes the topic with it.
        const QSet<QString>& refersBack = QuestionMatcher::list(QStringLiteral("refers-back"));
        const qsizetype topic = QuestionMatcher::afterLeadIns(lower, *start);
        if (topic < *start && std::any_of(lower.begin() + *start, lower.end(),
                                          [&](const QString& word) { return refersBack.contains(word); })) {
            const QString withTopic = all.last().mid(words[topic].start);
            if (worthAsking(withTopic))
                return withTopic;
        }
        const QString candidate = all.last().mid(words[*start].start);
        if (worthAsking(candidate))
            return candidate;
    }
    return std::nullopt;
}
