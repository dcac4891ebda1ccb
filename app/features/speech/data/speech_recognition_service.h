#pragma once

#include "core/preferences/preferences.h"
#include "core/state/provider_container.h"
#include "features/speech/data/speech_to_text_provider.h"

#include <memory>

namespace orvenna {

// Picks the recogniser for each capture from the user's choice in the settings.
class SpeechRecognitionService {
public:
    SpeechRecognitionService(std::shared_ptr<Preferences> preferences, std::shared_ptr<SpeechToTextProvider> device,
        std::shared_ptr<SpeechToTextProvider> cloud);

    // "speech_provider" is read afresh on every call, so a new choice applies to the next
    // capture: "cloud" is the cloud transcription, anything else (or nothing) the device's.
    QCoro::Task<std::shared_ptr<SpeechToTextProvider>> resolveProvider();

private:
    std::shared_ptr<Preferences> m_preferences;
    std::shared_ptr<SpeechToTextProvider> m_device;
    std::shared_ptr<SpeechToTextProvider> m_cloud;
};

extern const Provider<std::shared_ptr<SpeechRecognitionService>> speechRecognitionServiceProvider;
// The two recognisers, one each for the program, disposed when the state container closes.
extern const Provider<std::shared_ptr<SpeechToTextProvider>> deviceSpeechProvider;
extern const Provider<std::shared_ptr<SpeechToTextProvider>> cloudSpeechProvider;

} // namespace orvenna
