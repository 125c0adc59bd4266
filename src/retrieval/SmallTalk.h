#pragma once

#include "TextRuns.h"

#include <QString>

// Greetings and checks on the call ("can you hear me", "how are you doing
// today"), which are never worth a live answer, told from the questions that
// open like them ("how are you handling the backlog").
namespace SmallTalk {

// Whether a small-talk phrase stands for the whole lower-cased utterance.
// Phrases match whole words only ("hear meredith" is not "hear me"); a
// greeting or a check followed by what it asks about, with a content word in
// it, is a question.
bool isSmallTalk(const QString& lower);
// Four or more characters, and none of the words that only frame a question.
bool isContentWord(const TextRuns::Word& word);

} // namespace SmallTalk
