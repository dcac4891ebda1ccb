#pragma once

#include "features/speech/data/speech_provider_source.h"

#include <memory>

// The source of every capture in a test: always the one scripted microphone.
struct OneMicrophone {
    std::shared_ptr<orvenna::SpeechToTextProvider> provider;
    QCoro::Task<std::shared_ptr<orvenna::SpeechToTextProvider>> operator()() const { co_return provider; }
};
