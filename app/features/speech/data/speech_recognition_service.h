#pragma once

#include "core/preferences/preferences.h"
#include "features/speech/data/speech_to_text_provider.h"

#include <qcoro/qcorotask.h>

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

} // namespace orvenna
