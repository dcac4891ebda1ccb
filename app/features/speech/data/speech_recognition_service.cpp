#include "features/speech/data/speech_recognition_service.h"

#include "core/preferences/preference_providers.h"
#include "core/supabase/supabase_providers.h"
#include "features/speech/data/cloud_speech_to_text_provider.h"
#include "features/speech/data/device_speech_to_text_provider.h"
#include "features/speech/data/vosk_recognizer_engine.h"

namespace orvenna {

using namespace Qt::StringLiterals;

SpeechRecognitionService::SpeechRecognitionService(std::shared_ptr<Preferences> preferences,
    std::shared_ptr<SpeechToTextProvider> device, std::shared_ptr<SpeechToTextProvider> cloud)
    : m_preferences(std::move(preferences))
    , m_device(std::move(device))
    , m_cloud(std::move(cloud))
{
}

QCoro::Task<std::shared_ptr<SpeechToTextProvider>> SpeechRecognitionService::resolveProvider()
{
    co_return m_preferences->text(u"speech_provider"_s) == u"cloud"_s ? m_cloud : m_device;
}

namespace {

// Releases the recogniser with the container.
std::shared_ptr<SpeechToTextProvider> disposedWith(const Ref &ref, std::shared_ptr<SpeechToTextProvider> provider)
{
    ref.onDispose([provider] { provider->dispose(); });
    return provider;
}

} // namespace

const Provider<std::shared_ptr<SpeechToTextProvider>> deviceSpeechProvider([](Ref ref) {
    return disposedWith(ref, std::make_shared<DeviceSpeechToTextProvider>(makeVoskRecognizerEngine()));
});

const Provider<std::shared_ptr<SpeechToTextProvider>> cloudSpeechProvider([](Ref ref) {
    SupabaseClient *client = ref.watch(supabaseClientProvider);
    return disposedWith(ref,
        std::make_shared<CloudSpeechToTextProvider>(
            *client, std::make_unique<AudioCaptureService>(makeMicrophoneRecorder())));
});

const Provider<std::shared_ptr<SpeechRecognitionService>> speechRecognitionServiceProvider([](Ref ref) {
    return std::make_shared<SpeechRecognitionService>(
        ref.watch(preferencesProvider), ref.watch(deviceSpeechProvider), ref.watch(cloudSpeechProvider));
});

} // namespace orvenna
