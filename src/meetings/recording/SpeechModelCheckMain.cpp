// ondrel-speech-check: loads a speech model and says whether it loaded, so
// that the app never loads a damaged one itself (the recogniser ends the
// process that loads it). Arguments: the acoustic model folder, the language
// model and the dictionary. Exit status 0 when the model loaded.
#include "platform/SpeechDecoder.h"

#include <QString>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: ondrel-speech-check ACOUSTIC-MODEL LANGUAGE-MODEL DICTIONARY\n");
        return 64;
    }
    SpeechModel model;
    model.locale = QStringLiteral("en-US");
    model.acousticModel = QString::fromLocal8Bit(argv[1]);
    model.languageModel = QString::fromLocal8Bit(argv[2]);
    model.dictionary = QString::fromLocal8Bit(argv[3]);
    try {
        SpeechDecoder decoder(model);
    } catch (const SpeechModelError&) {
        _exit(2);
    }
    // Nothing else to do: the engine's tables are left to the exit.
    _exit(0);
}
