#pragma once

#include "features/speech/data/recognizer_engine.h"

#include <memory>

namespace orvenna {

// Where the Italian model is read from: ORVENNA_VOSK_MODEL, else "vosk-model-it" in the
// application's local data folder.
QString voskModelFolder();

// The offline recogniser: Vosk, fed 16 kHz mono from the default microphone.
std::unique_ptr<RecognizerEngine> makeVoskRecognizerEngine();

} // namespace orvenna
