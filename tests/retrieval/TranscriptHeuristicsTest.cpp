/*
 * Checks the transcript heuristics with table-driven cases: the fixed word sets and their sizes,
 * sentence and word splitting, keyword extraction, the question test on a single utterance, the
 * question taken from a run-on recogniser line, and echo detection between the local speaker and
 * the call. Each table row pairs an input with its expected result and streams the input into the
 * failure message, so a failing row names itself. Two tests do not assert every row; they score
 * labelled lines for precision and recall and fail only when a figure drops below its floor. One
 * test uses the sets from eight threads at once to check that their first use is complete.
 */
#include "retrieval/TranscriptHeuristics.h"
#include "QuestionFigures.h"
#include "RunOnQuestionLines.h"
#include "support/QtPrinters.h"
#include "support/TestText.h"

#include <QThread>
#include <gtest/gtest.h>

#include <iostream>
#include <limits>
#include <thread>
#include <vector>

using namespace TranscriptHeuristics;

namespace {
// Builds the expected keyword set from plain C strings so a test can compare it directly with the
// QSet that keywords returns; a word given twice collapses into one entry.
QSet<QString> setOf(std::initializer_list<const char*> words)
{
    QSet<QString> set;
    for (const char* word : words)
        set.insert(q(word));
    return set;
}

// Every case gets the same id and the same second field, so echo rows differ only in speaker,
// start, end and text.
TranscriptSegment said(Speaker speaker, double start, double end, const char* text)
{
    return {0, QStringLiteral("m"), speaker, start, end, q(text)};
}

} // namespace

// Pins the size of each list, so adding or removing a word fails here first; the thread test below
// also relies on 102 stop words. The contains checks show that contractions with a straight
// apostrophe are stored whole.
TEST(TranscriptHeuristics, WordSets)
{
    EXPECT_EQ(questionWords().size(), 11);
    EXPECT_EQ(auxiliaryVerbs().size(), 19);
    EXPECT_EQ(subjectWords().size(), 14);
    EXPECT_EQ(fillerWords().size(), 7);
    EXPECT_EQ(smallTalkPhrases().size(), 32);
    EXPECT_EQ(stopWords().size(), 102);
    EXPECT_TRUE(questionWords().contains("what's"));
    EXPECT_TRUE(auxiliaryVerbs().contains("am"));
    EXPECT_TRUE(stopWords().contains("where's"));
}

TEST(TranscriptHeuristics, Sentences)
{
    // The rows show the split rule. A sentence ends after each '.', '?' or '!', and the whitespace
    // after it is dropped. Blank input gives no sentences. Marks that follow each other each end
    // their own sentence ("Why?!" gives "Why?" and "!"). A decimal point also splits: "Costs 3.5
    // million." gives "Costs 3." and "5 million.".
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
    // The input text goes into the failure message so the failing row is named.
    for (const auto& c : cases)
        EXPECT_EQ(sentences(q(c.text)), c.sentences) << c.text;
}

TEST(TranscriptHeuristics, QuestionTest)
{
    // Beyond the rows with comments: "Could someone review the contract" fails while "Did anyone
    // review the contract" passes, so not every auxiliary opens a question. The typographic
    // apostrophe row is a worked length check: "What's the budget?" has three words and fails,
    // while "what’s the budget?" splits into what, s, the and budget, four words, and passes.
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
        {"Really, what do you think guys?", false},  // only filler and question words are long
        {"who owns the thatokay budget", true},      // no small-talk phrase inside
        {"who owns the that oklahoma budget", true}, // phrases are whole words: "that ok" is not in it
        {"Did you hear Meredith mention the renewal date?", true},
        {"Would it make sense to move the launch?", true}, // the check asks about something
        {"How are you handling the backlog of tickets?", true},
        {"Does it make sense to everyone?", false},
        {"So how are you doing today?", false},
        {"Is the budget number right?", false},   // "right?" with its mark
        {"We should ship the roadmap?\n", false}, // line breaks are not trimmed before the mark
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
    // The row's own text is the failure message.
    for (const auto& c : cases)
        EXPECT_EQ(looksLikeQuestion(q(c.utterance)), c.question) << c.utterance;
}

// Each row pairs a line with the question expected from it, and an empty string means none. The
// first group shows greetings and fillers such as "thanks for joining so" or "right so" cut away,
// starting the result at the question word or auxiliary. A line that is already a question comes
// back whole.
TEST(TranscriptHeuristics, TheQuestionOfALineIsFoundBehindWhatWasSaidBeforeIt)
{
    // Lines as the recogniser gives them: lower case, one per utterance, no marks.
    const ExpectedQuestion cases[] = {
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
        // A request for what someone knows asks it; one for a favour does not.
        {"tell me what the budget was for the launch", "tell me what the budget was for the launch"},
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
    expectQuestions(cases);
}

// Rows pair lookalikes. "where's" after a finished clause still opens a question, but "who's"
// after a noun or after "i forgot" does not. An auxiliary before someone or a noun subject asks,
// but the same words after a subject stated earlier do not. "what we agreed is" is a statement,
// while "what do we need" asks.
TEST(TranscriptHeuristics, RunOnQuestionsOpenWithFusedQuestionWordsAndAnySubject)
{
    // Unpunctuated lines as the recogniser gives them.
    const ExpectedQuestion cases[] = {
        // A question word fused with its auxiliary, at the start, after a
        // lead-in or after other words; "who's" opens a question only where
        // it cannot open a relative clause.
        {"okay who's covering the support rota next week", "who's covering the support rota next week"},
        {"where's the invoice from the caterer", "where's the invoice from the caterer"},
        {"and when's the office move happening", "when's the office move happening"},
        {"how's the recruiting pipeline looking this month",
         "how's the recruiting pipeline looking this month"},
        {"we got the quote from the printer where's the signed order form", "where's the signed order form"},
        {"the analyst who's running the numbers left early", ""},
        {"i forgot who's hosting the webinar tomorrow", ""},
        {"i forgot where's the webinar link", ""},
        {"how's it going with everyone", ""}, // small talk
        // An auxiliary before someone or anyone.
        {"did someone order lunch for the workshop", "did someone order lunch for the workshop"},
        {"so has somebody told the landlord about the leak", "has somebody told the landlord about the leak"},
        {"okay can anybody take notes during the interview", "can anybody take notes during the interview"},
        {"would everybody be okay with moving the retro", "would everybody be okay with moving the retro"},
        {"somebody should tell the landlord about the leak", ""},
        {"the printer said someone will pick up the banners", ""},
        // An auxiliary before a noun subject and its verb.
        {"did legal approve the contract for the new office",
         "did legal approve the contract for the new office"},
        {"so has finance signed off on the travel budget", "has finance signed off on the travel budget"},
        {"will operations need extra staff for the conference",
         "will operations need extra staff for the conference"},
        {"and is accounting done with the year end close", "is accounting done with the year end close"},
        // A statement whose subject came before the lead-in: a verb, a
        // participle or an adverb follows the auxiliary, or an object
        // follows the word after it.
        {"the lease came back and was signed by the director yesterday", ""},
        {"the designer is busy so will need another week for the review", ""},
        {"the writer called and has finished the draft already", ""},
        {"our manager left but is handling the renewal himself", ""},
        {"the team met and can review the slides tomorrow", ""},
        {"the board met so will finance the whole project", ""},
        // A question word right before its clause's subject, after a
        // lead-in or at the start, opens a statement, not a question.
        {"okay so what we agreed is to split the costs evenly", ""},
        {"and how we handle it is up to them", ""},
        {"so where they landed was a shorter contract", ""},
        {"right why the numbers changed is still unclear", ""},
        {"and when the vendor calls we should ask about discounts", ""},
        {"what you see in the draft is the final layout", ""},
        {"so what do we need to finish the budget", "what do we need to finish the budget"},
        {"so which venue did the committee pick", "which venue did the committee pick"},
        {"okay who approved the overtime for the weekend", "who approved the overtime for the weekend"},
    };
    expectQuestions(cases);
}

TEST(TranscriptHeuristics, WordSplits)
{
    EXPECT_EQ(questionWordSplit(q("what\u2019s up, it's fine")), list({"what", "s", "up", "it's", "fine"}));
    EXPECT_EQ(alphanumericWords(q("it's 3.5 — café42 naïve")),
              list({"it", "s", "3", "5", "café42", "naïve"}));
    // All-space input yields an empty list rather than one empty word.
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

// A local line counts as an echo when a call line near it in time shares enough of its keywords.
// Sharing 2 of 3 fails, 7 of 10 passes and 1 of 2 fails, so the needed share lies between two in
// three and seven in ten. A local line with no keywords is an echo even with no call lines, and a
// NaN time matches nothing.
TEST(TranscriptHeuristics, EchoTest)
{
    const Speaker me = Speaker::Me;
    const Speaker them = Speaker::Them;
    // Makes the row whose start and end are NaN, to show that such a time overlaps no call line.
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
    // The 4.0 is the time window in seconds that the timing rows are built around. A call line
    // ending at 16 before a local start at 20 (a 4 s gap) still matches, 15 (5 s) does not, and a
    // call line starting 4 s after the local end also matches.
    for (const auto& c : cases)
        EXPECT_EQ(isEcho(c.mine, c.others, 4.0), c.echo) << c.name;
}

// Eight threads each make 200 calls before any of them may have built the sets. Each wrong answer
// bumps the counter, which must stay at zero.
TEST(TranscriptHeuristics, WordSetsAreSafeToFirstUseFromManyThreads)
{
    // Threads asking at once all see the same, complete sets.
    std::vector<std::thread> threads;
    // Atomic because every thread increments it without a lock.
    std::atomic<int> wrong = 0;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            for (int n = 0; n < 200; ++n)
                if (!looksLikeQuestion(q("Where did we put the roadmap?")) || stopWords().size() != 102)
                    ++wrong;
        });
    // Joining before the check makes every increment visible and keeps the threads from outliving
    // the captured locals.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(TranscriptHeuristics, FindsMostQuestionsInRunOnSpeechItWasNotShapedOn)
{
    // Lines written before the rules for run-on questions and never changed
    // to suit them, half of them questions: the figures say how often a live
    // answer is asked for when none is wanted (precision) and how many
    // questions get none (recall). Some lines are beyond word rules on purpose.
    const struct {
        const char* line;
        bool question;
    } lines[] = {
        {"okay who's presenting the quarterly numbers on thursday", true},
        {"right where's the latest draft of the vendor agreement", true},
        {"so when's the next release going out to customers", true},
        {"thanks everyone what's the status of the hiring freeze", true},
        {"how's the migration to the new servers coming along", true},
        {"who's responsible for updating the onboarding guide", true},
        {"and where's the spreadsheet with the travel costs", true},
        {"has anybody heard back from the insurance broker", true},
        {"did someone already book the conference room for friday", true},
        {"so can somebody send me the link to the dashboard", true},
        {"is anyone working on the accessibility audit", true},
        {"okay does anybody have the login for the staging server", true},
        {"did legal sign off on the partnership terms", true},
        {"has procurement approved the new laptops yet", true},
        {"so will marketing have the banners ready by monday", true},
        {"is engineering still blocked on the database upgrade", true},
        {"does finance need the receipts before the end of the month", true},
        {"and did sarah finish the customer survey", true},
        {"can design share the mockups with the client", true},
        {"were the contractors paid for the march invoices", true},
        {"what did the auditors say about the expense reports", true},
        {"thanks for the update how much did the campaign cost", true},
        {"which supplier did we choose for the packaging", true},
        {"alright why did the deployment fail last night", true},
        {"um when is the board meeting scheduled", true},
        {"so who approved the budget increase for the event", true},
        {"where should we store the signed contracts", true},
        {"and how many people signed up for the workshop", true},
        {"sorry what was the deadline for the grant application", true},
        {"do we have enough budget left for the offsite", true},
        {"should we postpone the launch until the fixes are in", true},
        {"i sent the draft yesterday did legal approve the contract", true},
        {"we looked at three options which one did the team prefer", true},
        {"hey folks where's the recording of last week's demo", true},
        {"so what we need to do is finish the budget by friday", false},
        {"and how we handle the refunds is up to the support team", false},
        {"okay what they asked for was a discount on the renewal", false},
        {"so where we ended up was a smaller launch in april", false},
        {"and why we chose this vendor is mostly the price", false},
        {"the person who's leading the audit is out this week", false},
        {"i know who's presenting the numbers on thursday", false},
        {"that's when the contract was signed last year", false},
        {"someone from legal will review the contract tomorrow", false},
        {"anybody who wants the slides can email me", false},
        {"somebody already booked the conference room for friday", false},
        {"the vendor did approve the changes last week", false},
        {"legal has approved the partnership terms", false},
        {"marketing will have the banners ready by monday", false},
        {"and was approved by the board in march", false},
        {"so is going to be a tight deadline for everyone", false},
        {"the report is what the auditors asked for", false},
        {"we discussed how the campaign performed last quarter", false},
        {"let me know when the release goes out", false},
        {"i'm not sure where the spreadsheet is saved", false},
        {"tell them what we decided about the offsite", false},
        {"thanks everyone that's all for today", false},
        {"the deadline for the grant application is next friday", false},
        {"we should postpone the launch until the fixes are in", false},
        {"okay let's move on to the hiring plan", false},
        {"so the migration to the new servers is almost done", false},
        {"and finance needs the receipts before the end of the month", false},
        {"what i mean is the numbers look better than expected", false},
        {"so how the team splits the work is their call", false},
        {"and when we launch the new pricing we will email everyone", false},
        {"i wonder whether the client liked the mockups", false},
        {"that's exactly why the deployment failed last night", false},
        {"great so design will share the mockups with the client", false},
        {"yeah and did a great job on the customer survey", false},
    };
    // found counts lines judged questions, right counts those also labelled questions, questions
    // counts the labelled ones, and wrong collects each mismatch for the failure message.
    int found = 0;
    int right = 0;
    int questions = 0;
    std::string wrong;
    for (const auto& l : lines) {
        // Only whether question returns a value is scored here, not the text it extracts.
        const bool asked = question(q(l.line)).has_value();
        questions += l.question ? 1 : 0;
        found += asked ? 1 : 0;
        right += asked && l.question ? 1 : 0;
        if (asked != l.question)
            wrong += std::string(asked ? "\nfalse alarm: " : "\nmissed: ") + l.line;
    }
    // Pins the table at 68 lines, 34 of them questions, so an edited table cannot quietly shift
    // the figures.
    ASSERT_EQ(std::size(lines), 68u);
    ASSERT_EQ(questions, 34);
    // Precision guards against zero found lines; recall needs no guard because questions is
    // asserted to be 34. For example, 32 found with 31 right gives precision 0.969 and recall
    // 31/34 = 0.912, both above the 0.9 floors.
    const double precision = found == 0 ? 0 : double(right) / found;
    const double recall = double(right) / questions;
    // Printed and recorded as test properties so the figures reach the report even when the test
    // passes.
    std::cout << "precision " << precision << ", recall " << recall << "\n";
    RecordProperty("precision", std::to_string(precision));
    RecordProperty("recall", std::to_string(recall));
    // The mismatch list appears only when a floor is missed.
    EXPECT_GE(precision, 0.9) << wrong;
    EXPECT_GE(recall, 0.9) << wrong;
}

// Each figuresOver result carries precision, recall and a wrong field. The floors loosen from the
// shaping lines (0.95 and 0.9) to lines never used for shaping.
TEST(TranscriptHeuristics, RunOnQuestionsAreToldFromExclamationsQuotesAndSetPhrases)
{
    // The lines the run-on rules were shaped on.
    const Figures shaped = figuresOver(kShapingLines);
    std::cout << "shaping lines: precision " << shaped.precision << ", recall " << shaped.recall << "\n";
    RecordProperty("shaping_precision", std::to_string(shaped.precision));
    RecordProperty("shaping_recall", std::to_string(shaped.recall));
    EXPECT_GE(shaped.precision, 0.95) << shaped.wrong;
    EXPECT_GE(shaped.recall, 0.9) << shaped.wrong;

    // Lines the rules were never shaped on: only counted, so that they stay
    // unseen by whoever changes the rules next.
    const Figures heldOut = figuresOver(kHeldOutLines, false);
    std::cout << "held-out lines: precision " << heldOut.precision << ", recall " << heldOut.recall << " ("
              << heldOut.wrong << ")\n";
    RecordProperty("held_out_precision", std::to_string(heldOut.precision));
    RecordProperty("held_out_recall", std::to_string(heldOut.recall));
    EXPECT_GE(heldOut.precision, 0.9);
    EXPECT_GE(heldOut.recall, 0.75);
    // Lines written after the rules get the loosest precision floor, 0.8, with the same 0.75
    // recall floor as the held-out lines.
    const Figures later = figuresOver(kLaterLines, false);
    std::cout << "lines written after the rules: precision " << later.precision << ", recall " << later.recall
              << " (" << later.wrong << ")\n";
    RecordProperty("later_precision", std::to_string(later.precision));
    RecordProperty("later_recall", std::to_string(later.recall));
    EXPECT_GE(later.precision, 0.8);
    EXPECT_GE(later.recall, 0.75);
}
