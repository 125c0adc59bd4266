#pragma once

#include "platform/Cancellation.h"
#include "platform/SpeechDecoder.h"

#include <QString>

// Proves a speech model transcribes before the app loads it itself: the
// recogniser ends the whole process on some damaged model files, and loads
// others (an empty, cut or garbled dictionary) only to hear nothing or
// nonsense.
//
// A model installed by its package is proved by the checksums the package
// manager keeps for its files (dpkg's list of the package's MD5 sums): every
// byte as shipped, which no short decoding can prove, in a tenth of a second.
// A file that differs is damaged. A model whose files are not all listed (a
// copied or hand-made model) is loaded and tried in a short-lived helper
// program instead: it loads the model, makes sure its dictionary pronounces
// its language model's words and decodes a short clip of speech, which shows
// the model transcribes but cannot prove every word of it. Such a model is
// refused when the helper is missing, since nothing else stands between a
// damaged file and the app.
//
// A model that passed is remembered for as long as its files stay as they
// were (their paths, sizes and times), so only a process's first recording
// waits for the check.
namespace SpeechModelCheck {

// The "ondrel-speech-check" program: beside the app's, else the build's.
QString helperPath();

// Where the package manager keeps what it knows of installed packages:
// DPKG_ADMINDIR when set, as for dpkg itself, else /var/lib/dpkg.
QString packageDatabase();

// Throws SpeechModelError when the model cannot transcribe, or when it cannot
// be checked at all. Once `token` is cancelled the helper is stopped and
// TaskCancelled thrown.
void verify(const SpeechModel& model, const CancellationToken* token = nullptr);

} // namespace SpeechModelCheck
