#pragma once

#include "platform/Cancellation.h"
#include "platform/SpeechDecoder.h"

#include <QString>

// Proves a speech model transcribes, once, in a short-lived helper process
// before the app loads it itself: the recogniser ends the whole process on
// some damaged model files, and loads others (an empty or cut dictionary)
// only to hear nothing. The helper loads the model, makes sure its dictionary
// pronounces its language model's words and decodes a short clip of speech.
// A model that passed is remembered for as long as its files stay as they
// were (their paths, sizes and times), so only a process's first recording
// waits for the check.
namespace SpeechModelCheck {

// The "ondrel-speech-check" program: beside the app's, else the build's.
QString helperPath();

// Throws SpeechModelError when the model cannot transcribe. A helper that
// cannot be run at all lets the model through (and says so in the log):
// the check guards against damaged files, not against a missing helper.
// Once `token` is cancelled the helper is stopped and TaskCancelled thrown.
void verify(const SpeechModel& model, const CancellationToken* token = nullptr);

} // namespace SpeechModelCheck
