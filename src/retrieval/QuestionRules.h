#pragma once

#include <span>

// The question rules as data: named word lists, and the rules that read
// them, in the order they are tried. `QuestionMatcher` reads both.
namespace QuestionRules {

// A named list of words, separated by spaces; a phrase of several words is
// written with "_" between them ("out_of_curiosity") and matches those words
// in a row.
struct WordList {
    const char* name;
    const char* words;
};

// One rule: a verdict, then a pattern over the words of a line.
//
// Verdicts: "ask" (a question starts at the cursor), "ask-line" (a question
// starts where the line's own words begin, after its lead-ins, so that the
// topic said before the cursor goes with it) and "no" (no question starts at
// the cursor).
//
// A pattern is a row of elements separated by spaces. ">" is the cursor: the
// word where a question would start; the elements before it match the words
// right before the cursor, the elements after it the words from the cursor
// on. "^" first means the words before the cursor start the line; "$" last
// means the line ends there. An element is one or more alternatives joined
// with "|" (a word that matches any of them), optionally preceded by "!" (a
// word that matches none of them); groups joined with "&" must all hold for
// the same word. An alternative is "@list" (a word of a list, or a phrase of
// it), "%test" (a word the matcher's named test accepts), "*ending" (a word
// that ends so), "_" (any word) or a word itself. "?", "*" or "+" after an
// element lets it match at most once, any number of times, or at least once.
struct Rule {
    const char* text;
};

std::span<const WordList> wordLists();
std::span<const Rule> rules();

} // namespace QuestionRules
