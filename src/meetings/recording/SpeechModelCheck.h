#pragma once

#include "platform/SpeechDecoder.h"

#include <QString>

// Loads a speech model once in a short-lived helper process before the app
// loads it itself: the recogniser ends the whole process on a damaged model
// file, and a recording must never take the app down with it. A model that
// loaded there is remembered for as long as its files stay as they were.
namespace SpeechModelCheck {

// The "ondrel-speech-check" program: beside the app's, else the build's.
QString helperPath();

// Throws SpeechModelError when the model cannot be loaded. A helper that
// cannot be run at all lets the model through (and says so in the log):
// the check guards against damaged files, not against a missing helper.
void verify(const SpeechModel& model);

} // namespace SpeechModelCheck
