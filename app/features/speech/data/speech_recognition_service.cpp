#include "features/speech/data/speech_recognition_service.h"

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
    co_return m_preferences->text(speechProviderKey) == u"cloud"_s ? m_cloud : m_device;
}

} // namespace orvenna
