#pragma once

#include <QString>
#include <QStringList>

namespace orvenna {

struct VoskModel;
struct VoskRecognizer;

// The few functions of Vosk's C API that the offline recogniser uses, taken from the
// shared library at run time: the program starts and runs without it, and only the
// offline recogniser says it is not installed.
struct VoskLibrary {
    VoskModel *(*modelNew)(const char *modelPath);
    void (*modelFree)(VoskModel *model);
    VoskRecognizer *(*recognizerNew)(VoskModel *model, float sampleRate);
    // `grammar`: a JSON list of the phrases to listen for.
    VoskRecognizer *(*recognizerNewGrm)(VoskModel *model, float sampleRate, const char *grammar);
    // 1 when an utterance ended (its text in `result`), 0 while it goes on, -1 on failure.
    int (*acceptWaveform)(VoskRecognizer *recognizer, const char *data, int length);
    const char *(*partialResult)(VoskRecognizer *recognizer);
    const char *(*result)(VoskRecognizer *recognizer);
    const char *(*finalResult)(VoskRecognizer *recognizer);
    void (*recognizerFree)(VoskRecognizer *recognizer);
    void (*setLogLevel)(int level);
};

// Where the library is looked for, in order: ORVENNA_VOSK_LIBRARY, the folder
// scripts/setup installs it to, then the system's own.
QStringList voskLibraryCandidates();

// The library, loaded once for the process; null when none of the candidates loads
// with every function (the next call tries again).
const VoskLibrary *loadVoskLibrary();

} // namespace orvenna
