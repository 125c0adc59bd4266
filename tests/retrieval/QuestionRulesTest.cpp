/*
 * Checks QuestionMatcher's rule language and the question rules TranscriptHeuristics uses. A
 * RuleSet is built from named word lists and rule strings. problems() reports rules it could not
 * read, questionStart gives where a question starts for a word position, and afterLeadIns skips
 * lead-in words at the start of a line. In the lists, underscores join the words of a phrase. The
 * later tests run TranscriptHeuristics::question over hand-written lines and over marked line
 * files, holding precision and recall to thresholds and recording them as test properties.
 */
#include "QuestionFigures.h"
#include "retrieval/QuestionMatcher.h"
#include "retrieval/TranscriptHeuristics.h"
#include "support/QtPrinters.h"
#include "support/TestText.h"

#include <gtest/gtest.h>

#include <iostream>

using QuestionMatcher::RuleSet;

namespace {
QStringList wordsOf(const char* line)
{
    // Splits on single spaces and drops empty parts, so "" gives no words.
    return q(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QString linesPath(const char* name)
{
    // ONDREL_SOURCE_DIR is set at build time, so the line files are read from the source tree
    // whatever the working directory.
    return QStringLiteral(ONDREL_SOURCE_DIR "/tests/retrieval/lines/") + q(name);
}
} // namespace

TEST(QuestionMatcher, ReadsListsPhrasesAnchorsAndRepeats)
{
    // Entries are separated by spaces, and an underscore joins the words of one phrase, so
    // "by_the_way" is a three-word lead-in.
    const QuestionRules::WordList lists[] = {
        {"lead-in", "so okay by_the_way"},
        {"wh", "what when"},
        {"aux", "is did"},
        {"tag", "isn't_it right"},
    };
    // In the cases below, ">" marks the word at the given position and "^" and "$" mark the line's
    // ends. "_" is any one word, "+" means one or more, "?" means optional and "@" names a list.
    // "|" offers alternatives, "&" joins groups and "!" negates one. "~" lets lead-ins come first,
    // and a leading "*" matches an ending. "ask-line" starts the question at the line's opening
    // after lead-ins.
    const QuestionRules::Rule rules[] = {
        {"no    said _? >"},             // quoted: "said" up to one word before
        {"ask   ^ > _ _+ @tag $"},       // a tag at the line's end asks the whole line
        {"no    > what|when @aux&!did"}, // all groups of an element hold for one word
        {"ask   ~ > @wh"},               // at the opening, after lead-ins of one word or more
        {"ask-line > did it"},           // the topic said before goes with the question
        {"ask   > *ing !done? $"},       // an ending; an optional word that is not "done"
    };
    const RuleSet set(lists, rules);
    EXPECT_EQ(set.problems(), QStringList());
    const struct {
        const char* line;
        qsizetype at;
        // nullopt means no question starts there. A "no" rule that matches wins over an "ask"
        // rule, as with "she said when does it open" at 2.
        std::optional<qsizetype> start;
    } cases[] = {
        {"when does it open", 0, 0},
        {"so when does it open", 1, 1},
        {"by the way when does it open", 3, 3},
        {"the way when does it open", 2, std::nullopt}, // "the way" is no lead-in
        {"she said when does it open", 2, std::nullopt},
        {"she said so when does it open", 3, std::nullopt},
        {"she said it so when does it open", 4, 4}, // "said" three words back
        {"when is it open", 0, std::nullopt},
        {"when did it open", 0, 0},
        {"it opens at nine isn't it", 0, 0},
        {"it opens at nine right", 0, 0},
        {"opens right", 0, std::nullopt},               // "_ _+" wants two words first
        {"it opens at nine isn't it", 1, std::nullopt}, // the tag asks from the start only
        {"okay the shed did it flood", 3, 1},
        {"the shed did it flood", 2, 0},
        {"we are planning", 2, 2},
        {"we are planning ahead", 2, 2},
        {"we are planning done", 2, std::nullopt},
        {"we are planning it now", 2, std::nullopt},
        {"", 0, std::nullopt},
        {"when", 3, std::nullopt},
    };
    // Positions past the end, as "when" at 3, or in an empty line, give nullopt.
    for (const auto& c : cases)
        EXPECT_EQ(set.questionStart(wordsOf(c.line), c.at), c.start) << c.line << " at " << c.at;
    // "so", "by the way" and "okay" cover words 0 to 4, so the first word after the lead-ins is at
    // index 5.
    EXPECT_EQ(set.afterLeadIns(wordsOf("so by the way okay the shed"), 6), 5);
    // list() holds only the single words of a list; the phrase "isn't_it" is found through
    // phrases() as its words.
    EXPECT_EQ(set.list(q("tag")), QSet<QString>{q("right")});
    EXPECT_EQ(set.phrases(q("tag")), QList<QStringList>{list({"isn't", "it"})});
    // A list name that was never given reads as empty.
    EXPECT_TRUE(set.list(q("nothing")).isEmpty());
}

TEST(QuestionMatcher, SaysWhichRulesCannotBeRead)
{
    const QuestionRules::WordList lists[] = {{"wh", "what"}};
    // Only the last rule is expected to be readable; each of the nine others is reported once.
    const QuestionRules::Rule rules[] = {
        {"maybe > what"}, {"ask what"},     {"ask > what > is"}, {"ask > @who"}, {"ask > %guess"},
        {"ask > what ^"}, {"ask $ > what"}, {"ask > ~ what"},    {""},           {"ask > @wh"},
    };
    const RuleSet set(lists, rules);
    // On failure every problem is printed, one per line.
    EXPECT_EQ(set.problems().size(), 9) << set.problems().join(QLatin1Char('\n')).toStdString();
    // The rule that can be read still works.
    EXPECT_EQ(set.questionStart(wordsOf("what is it"), 0), 0);
}

TEST(QuestionMatcher, EveryQuestionRuleCanBeRead)
{
    // The shipped rule set must read with no problems.
    EXPECT_EQ(QuestionMatcher::questionRules().problems(), QStringList());
}

TEST(QuestionRules, QuestionsInNewWords)
{
    // An empty question means none should be found. Where one is found, it may drop fillers before
    // it ("out of curiosity"). It keeps a topic said before it and indirect frames such as "i was
    // hoping you could tell me". Rhetorical, self-answered, exclaimed and set-phrase lines must
    // give none.
    const ExpectedQuestion cases[] = {
        // A topic, then the question about it, which names nothing itself.
        {"the tiles for the bathroom where did those end up",
         "the tiles for the bathroom where did those end up"},
        {"okay the brake pads on the van how worn are they", "the brake pads on the van how worn are they"},
        {"the book for next month who chose it", "the book for next month who chose it"},
        {"the dog's blood results are they back yet", "the dog's blood results are they back yet"},
        {"the raffle prizes has anyone collected them from the shops",
         "the raffle prizes has anyone collected them from the shops"},
        // Tags.
        {"the mot is due in march isn't it", "the mot is due in march isn't it"},
        {"we're pouring the slab on monday is that right", "we're pouring the slab on monday is that right"},
        {"you've signed off the drawings for the stairwell right",
         "you've signed off the drawings for the stairwell right"},
        {"turn right at the end of the pontoon", ""},
        {"you're right the swell is dropping", ""},
        // Fillers and indirect frames before the question.
        {"out of curiosity what made you switch suppliers", "what made you switch suppliers"},
        {"just quickly who's got the keys to the site office", "who's got the keys to the site office"},
        {"i was hoping you could tell me when the inspector is due",
         "i was hoping you could tell me when the inspector is due"},
        {"i need to understand whether the steel has been certified",
         "i need to understand whether the steel has been certified"},
        {"i need to check the life jackets before the trip", ""},
        {"mind if i ask what the hold up was with the windows",
         "mind if i ask what the hold up was with the windows"},
        {"talk me through how the drainage connects to the main sewer",
         "talk me through how the drainage connects to the main sewer"},
        {"any chance you could send over the updated drawings",
         "any chance you could send over the updated drawings"},
        // A dropped auxiliary.
        {"you know if the inspector is coming tuesday", "you know if the inspector is coming tuesday"},
        {"you sure the drummer can make the soundcheck at five",
         "you sure the drummer can make the soundcheck at five"},
        {"you know the fuel dock closes at six", ""},
        {"you know what i think we should just ship it", ""},
        // "how far along", and "am".
        {"how far along is the roofing on block b", "how far along is the roofing on block b"},
        {"am i meant to sign the delivery notes", "am i meant to sign the delivery notes"},
        // Rhetorical, self-answered and exclaimed questions, set phrases and repairs.
        {"how hard can it be to put up a fence", ""},
        {"what could possibly go wrong with a second coat", ""},
        {"do i think it will pass the inspection honestly yes i do", ""},
        {"how brilliant was that last gig", ""},
        {"how cool is that the whole team showed up", ""},
        {"what's done is done we move on", ""},
        {"why don't i take that one offline", ""},
        {"why don't we grab lunch after the walkthrough", ""},
        {"why don't we have the april numbers yet", "why don't we have the april numbers yet"},
        {"i will tell you what we should do we should cancel the pour", ""},
        {"where we landed was that the client pays for the extra steel", ""},
    };
    expectQuestions(cases);
}

TEST(QuestionRules, FiguresOnLinesFromMeetingsTheRulesNeverSaw)
{
    // The lines the rules for questions in new words were shaped on.
    const QList<MarkedLine> shaping = linesOf(linesPath("shaping-new-words.txt"));
    // linesOf returns an empty list when the file cannot be opened, so this floor stops a missing
    // or emptied file from passing.
    ASSERT_GE(shaping.size(), 100);
    // The shaping set is scored with its wrong lines listed, so a failure shows each false alarm
    // and miss.
    const Figures shaped = figuresOver(shaping);
    std::cout << "shaping lines in new words: precision " << shaped.precision << ", recall " << shaped.recall
              << "\n";
    // RecordProperty writes the figures into gtest's XML report next to the console line.
    RecordProperty("new_words_shaping_precision", std::to_string(shaped.precision));
    RecordProperty("new_words_shaping_recall", std::to_string(shaped.recall));
    EXPECT_GE(shaped.precision, 0.9) << shaped.wrong;
    EXPECT_GE(shaped.recall, 0.9) << shaped.wrong;

    // Sets written before the rules changed and kept aside: their wrong lines
    // are only counted, never listed.
    const struct {
        const char* file;
        const char* name;
    } sets[] = {
        {"unseen-meetings.txt", "unseen_meetings"},
        {"unseen-turns-of-phrase.txt", "unseen_turns"},
    };
    // Gathers both kept-aside sets so they can also be scored together.
    QList<MarkedLine> all;
    for (const auto& set : sets) {
        const QList<MarkedLine> lines = linesOf(linesPath(set.file));
        ASSERT_GE(lines.size(), 100) << set.file;
        all += lines;
        // Passing false keeps the wrong lines of a kept-aside set out of the output; only their
        // count is shown.
        const Figures figures = figuresOver(lines, false);
        std::cout << set.file << ": " << figures.lines << " lines, " << figures.questions
                  << " questions: precision " << figures.precision << ", recall " << figures.recall << " ("
                  << figures.wrong << ")\n";
        RecordProperty(std::string(set.name) + "_precision", std::to_string(figures.precision));
        RecordProperty(std::string(set.name) + "_recall", std::to_string(figures.recall));
    }
    const Figures together = figuresOver(all, false);
    std::cout << "both sets kept aside: precision " << together.precision << ", recall " << together.recall
              << "\n";
    // Together the kept-aside sets need precision 0.9 but only recall 0.8, below the 0.9 asked of
    // the shaping set.
    EXPECT_GE(together.precision, 0.9);
    EXPECT_GE(together.recall, 0.8);
    // The lines of ordinary meetings alone.
    const Figures meetings = figuresOver(linesOf(linesPath("unseen-meetings.txt")), false);
    // The ordinary-meetings set alone must also reach these thresholds.
    EXPECT_GE(meetings.precision, 0.9);
    EXPECT_GE(meetings.recall, 0.8);
}
