/*
 * Tells small talk apart from real questions that open the same way. The phrase table from
 * TranscriptHeuristics is turned once into word lists; each is flagged for a trailing "?" and for
 * whether the "small-talk-opening" rule phrases list it. isSmallTalk tries every phrase at every
 * word position of the utterance's question runs. A plain phrase settles it at once. An opening
 * phrase counts as small talk only when nothing but tail words follows, or when what follows
 * neither asks about something nor holds a content word.
 */
#include "SmallTalk.h"
#include "QuestionMatcher.h"
#include "TranscriptHeuristics.h"

#include <algorithm>

namespace SmallTalk {
namespace {
using TextRuns::Word;

// A small-talk phrase as the words it is made of; "right?" is the word
// "right" with a question mark right after it.
struct Phrase {
    QStringList words;
    bool markAfter = false;
    // Greetings and checks that also open a real question when more follows.
    bool opensMore = false;
};

const QList<Phrase>& phrases()
{
    // A function-local static, so the list is built on the first call and then shared by every
    // later call.
    static const QList<Phrase> all = [] {
        const QList<QStringList>& opening =
            QuestionMatcher::questionRules().phrases(QStringLiteral("small-talk-opening"));
        QList<Phrase> list;
        for (QString text : TranscriptHeuristics::smallTalkPhrases()) {
            Phrase phrase;
            // "right?" becomes the single word "right" with markAfter set, so it matches only
            // where a "?" directly follows that word in the text.
            if (text.endsWith(QLatin1Char('?'))) {
                phrase.markAfter = true;
                text.chop(1);
            }
            phrase.words = text.split(QLatin1Char(' '));
            // Compares the whole word list with each rule phrase, so only an exact phrase match
            // sets opensMore.
            phrase.opensMore = opening.contains(phrase.words);
            list.append(phrase);
        }
        return list;
    }();
    return all;
}
} // namespace

bool isContentWord(const Word& word)
{
    return word.characters >= 4 && !TranscriptHeuristics::stopWords().contains(word.text) &&
           !TranscriptHeuristics::questionWords().contains(word.text) &&
           !TranscriptHeuristics::auxiliaryVerbs().contains(word.text) &&
           !TranscriptHeuristics::fillerWords().contains(word.text);
}

bool isSmallTalk(const QString& lower)
{
    const QSet<QString>& screenChecks = QuestionMatcher::list(QStringLiteral("screen-check"));
    const QSet<QString>& tail = QuestionMatcher::list(QStringLiteral("small-talk-tail"));
    const QSet<QString>& complementOpeners = QuestionMatcher::list(QStringLiteral("complement-opener"));
    const QList<Word> words = TextRuns::questionRuns(lower);
    for (const Phrase& phrase : phrases()) {
        const qsizetype size = phrase.words.size();
        // The bound keeps a phrase longer than the utterance from ever matching; an utterance with
        // no words returns false.
        for (qsizetype at = 0; at + size <= words.size(); ++at) {
            bool same = true;
            for (qsizetype k = 0; k < size && same; ++k)
                same = words[at + k].text == phrase.words[k];
            if (!same)
                continue;
            const Word& last = words[at + size - 1];
            if (phrase.markAfter) {
                // Runs stop at "?", so the mark, if any, sits right at the end offset of the last
                // word; a phrase at the very end of the text has no mark and is skipped.
                const qsizetype end = last.start + last.text.size();
                if (end >= lower.size() || lower[end] != QLatin1Char('?'))
                    continue;
            }
            if (!phrase.opensMore)
                return true;
            // Tail words after an opening phrase are skipped; if only they remain, the phrase is
            // the whole utterance.
            qsizetype next = at + size;
            while (next < words.size() && tail.contains(words[next].text))
                ++next;
            if (next == words.size())
                return true;
            const QString& opener = words[next].text;
            // Example "how are you handling the backlog": the next word "handling" ends in "ing"
            // with 5 or more characters, and if it or "backlog" passes isContentWord, this
            // position is not small talk.
            const bool asksAbout =
                complementOpeners.contains(opener) ||
                (opener.size() >= 5 && opener.endsWith(QStringLiteral("ing"))) ||
                (phrase.words.first() == QStringLiteral("can") && !screenChecks.contains(opener));
            // A position that asks about something does not return false; other positions and
            // phrases are still tried.
            if (!asksAbout || std::none_of(words.begin() + next, words.end(), isContentWord))
                return true;
        }
    }
    return false;
}

} // namespace SmallTalk
