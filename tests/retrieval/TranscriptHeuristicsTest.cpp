#include "retrieval/TranscriptHeuristics.h"
#include "support/QtPrinters.h"
#include "support/TestText.h"

#include <QThread>
#include <gtest/gtest.h>

#include <limits>
#include <thread>
#include <vector>

using namespace TranscriptHeuristics;

namespace {
QSet<QString> setOf(std::initializer_list<const char*> words)
{
    QSet<QString> set;
    for (const char* word : words)
        set.insert(q(word));
    return set;
}

TranscriptSegment said(Speaker speaker, double start, double end, const char* text)
{
    return {0, QStringLiteral("m"), speaker, start, end, q(text)};
}
} // namespace

TEST(TranscriptHeuristics, WordSets)
{
    EXPECT_EQ(questionWords().size(), 11);
    EXPECT_EQ(auxiliaryVerbs().size(), 18);
    EXPECT_EQ(subjectWords().size(), 14);
    EXPECT_EQ(fillerWords().size(), 7);
    EXPECT_EQ(smallTalkPhrases().size(), 32);
    EXPECT_EQ(stopWords().size(), 102);
    EXPECT_TRUE(questionWords().contains("what's"));
    EXPECT_TRUE(stopWords().contains("where's"));
}

TEST(TranscriptHeuristics, Sentences)
{
    const struct {
        const char* text;
        QStringList sentences;
    } cases[] = {
        {"Okay. Where did we put the roadmap? Great!",
         list({"Okay.", "Where did we put the roadmap?", "Great!"})},
        {"no end mark at all", list({"no end mark at all"})},
        {"  \n \r\n ", {}},
        {"", {}},
        {"one ? two", list({"one ?", "two"})},
        {"a . b", list({"a .", "b"})},
        {" ! ", list({"!"})},
        {"Costs 3.5 million. Right", list({"Costs 3.", "5 million.", "Right"})},
        {"Why?!\n\tReally…", list({"Why?", "!", "Really…"})},
        {"Café?\u0301 then", list({"Café?\u0301 then"})}, // a mark on the "?" makes it another character
    };
    for (const auto& c : cases)
        EXPECT_EQ(sentences(q(c.text)), c.sentences) << c.text;
}

TEST(TranscriptHeuristics, QuestionTest)
{
    const struct {
        const char* utterance;
        bool question;
    } cases[] = {
        {"Where did we put the roadmap?", true},
        {"What's the budget?", false},          // three words
        {"Can you hear me now?", false},        // small talk
        {"Is the deadline Friday", true},       // auxiliary, then a subject word
        {"Is deadline moved to Friday", false}, // no subject word, no question mark
        {"We should ship the roadmap?", true},  // any opening with a question mark
        {"We should ship the roadmap", false},
        {"Really, what do you think guys?", false},   // only filler and question words are long
        {"who owns the thatokay budget", true},       // no small-talk phrase inside
        {"who owns the that oklahoma budget", false}, // "that ok" as a substring
        {"We should ship the roadmap?\n", false},     // line breaks are not trimmed before the mark
        {"We should ship the roadmap? \t", true},
        {"Where did we put the roadmap   ", true}, // a question word needs no mark
        {"Did anyone review the contract", true},
        {"Could someone review the contract", false},
        {"WHERE IS THE ROADMAP NOW", true}, // lower-cased first
        {"what\u2019s the budget?", true},  // a typographic apostrophe splits: what, s, the, budget
        {"when is it due", false},          // no content word of four characters
        {"how do you do this thing?", false},
        {"does it make sense now, the plan?", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(looksLikeQuestion(q(c.utterance)), c.question) << c.utterance;
}

TEST(TranscriptHeuristics, TheQuestionOfALineIsFoundBehindWhatWasSaidBeforeIt)
{
    // Lines as the recogniser gives them: lower case, one per utterance, no marks.
    const struct {
        const char* line;
        const char* question; // "" for none
    } cases[] = {
        {"thanks for joining so what was the budget for the launch event",
         "what was the budget for the launch event"},
        {"okay and when does the lease end", "when does the lease end"},
        {"so do you know when the contract renews", "do you know when the contract renews"},
        {"thanks for joining what was the budget for the launch event",
         "what was the budget for the launch event"},
        {"hi everyone how much did we spend on the launch", "how much did we spend on the launch"},
        {"right so where are we with the hiring plan", "where are we with the hiring plan"},
        {"alright is the deadline still friday", "is the deadline still friday"},
        {"what was the budget for the launch event", "what was the budget for the launch event"},
        // Statements with a question word or an auxiliary inside, wonderings, commands.
        {"that's what i said", ""},
        {"that's what i said about the budget last week", ""},
        {"that's exactly what was decided for the launch budget", ""},
        {"the budget is what we agreed on last week", ""},
        {"i wonder when the launch happens", ""},
        {"i wonder if we should move the launch", ""},
        {"i'm not sure who is leading the launch", ""},
        {"the person who is leading the launch called", ""},
        {"we talked about how the budget was spent", ""},
        {"the problem is the budget for the launch event", ""},
        {"i know it was the budget that we discussed", ""},
        {"tell me what the budget was for the launch", ""},
        {"send me the budget for the launch event", ""},
        {"let's check when the lease ends", ""},
        {"so how are you doing today", ""},
        // Punctuated text keeps the sentence rule: a question mark, or the
        // last sentence that opens as a question.
        {"That sounds right. What was the budget for the launch event?",
         "What was the budget for the launch event?"},
        {"Thanks for joining. So what was the budget for the launch event?",
         "So what was the budget for the launch event?"},
        {"We should ship the roadmap?", "We should ship the roadmap?"},
        {"Okay and when does the lease end", "when does the lease end"},
    };
    for (const auto& c : cases) {
        const std::optional<QString> found = question(q(c.line));
        const QString expected = q(c.question);
        if (expected.isEmpty())
            EXPECT_FALSE(found) << c.line << " gave " << found.value_or(QString()).toStdString();
        else
            EXPECT_EQ(found.value_or(QString()), expected) << c.line;
    }
}

TEST(TranscriptHeuristics, WordSplits)
{
    EXPECT_EQ(questionWordSplit(q("what\u2019s up, it's fine")), list({"what", "s", "up", "it's", "fine"}));
    EXPECT_EQ(alphanumericWords(q("it's 3.5 — café42 naïve")),
              list({"it", "s", "3", "5", "café42", "naïve"}));
    EXPECT_EQ(alphanumericWords(q("  ")), QStringList());
    // A letter with a combining mark is one character of its word.
    EXPECT_EQ(alphanumericWords(q("cafe\u0301 ok")), list({"cafe\u0301", "ok"}));
}

TEST(TranscriptHeuristics, Keywords)
{
    EXPECT_EQ(keywords(q("I'm OK, it's fine")), setOf({"ok", "it", "fine"}));
    EXPECT_EQ(keywords(q("A b c")), QSet<QString>());
    EXPECT_EQ(keywords(q("Ünïcode ÉCOLE é\u0301")), setOf({"ünïcode", "école"}));
}

TEST(TranscriptHeuristics, EchoTest)
{
    const Speaker me = Speaker::Me;
    const Speaker them = Speaker::Them;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        TranscriptSegment mine;
        QList<TranscriptSegment> others;
        bool echo;
    } cases[] = {
        {"all six shared",
         said(me, 10, 12, "The budget is approved for March"),
         {said(them, 9, 11, "the budget is approved for march.")},
         true},
        {"two of three shared",
         said(me, 10, 12, "alpha beta gamma"),
         {said(them, 10, 12, "alpha beta delta")},
         false},
        {"seven of ten shared",
         said(me, 10, 12, "w1 w2 w3 w4 w5 w6 w7 w8 w9 w10"),
         {said(them, 10, 12, "w1 w2 w3 w4 w5 w6 w7 x8 x9 x10")},
         true},
        {"one word, equal", said(me, 10, 11, "yeah"), {said(them, 10, 11, "Yeah!")}, true},
        {"one word against two", said(me, 10, 11, "yeah"), {said(them, 10, 11, "yeah right")}, false},
        {"no keyword at all, even alone", said(me, 10, 11, "I"), {}, true},
        {"ended five seconds before",
         said(me, 20, 22, "ship the release today"),
         {said(them, 10, 15, "ship the release today")},
         false},
        {"ended four seconds before",
         said(me, 20, 22, "ship the release today"),
         {said(them, 10, 16, "ship the release today")},
         true},
        {"starts four seconds after",
         said(me, 20, 22, "ship the release today"),
         {said(them, 26, 27, "ship the release today")},
         true},
        {"the call side is never an echo",
         said(them, 10, 12, "ship the release today"),
         {said(them, 10, 12, "ship the release today")},
         false},
        {"only call lines count",
         said(me, 10, 12, "ship the release today"),
         {said(me, 10, 12, "ship the release today")},
         false},
        {"a call line without keywords is skipped",
         said(me, 10, 12, "ok then"),
         {said(them, 10, 12, "a"), said(them, 10, 12, "ok then")},
         true},
        {"NaN times overlap nothing",
         said(me, nan, nan, "ship the release today"),
         {said(them, 10, 12, "ship the release today")},
         false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isEcho(c.mine, c.others, 4.0), c.echo) << c.name;
}

TEST(TranscriptHeuristics, WordSetsAreSafeToFirstUseFromManyThreads)
{
    // Threads asking at once all see the same, complete sets.
    std::vector<std::thread> threads;
    std::atomic<int> wrong = 0;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            for (int n = 0; n < 200; ++n)
                if (!looksLikeQuestion(q("Where did we put the roadmap?")) || stopWords().size() != 102)
                    ++wrong;
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}
