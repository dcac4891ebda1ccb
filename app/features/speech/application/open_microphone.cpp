#include "features/speech/application/open_microphone.h"

#include "core/errors/app_exception.h"

namespace orvenna {

using namespace Qt::StringLiterals;

QCoro::Task<std::shared_ptr<SpeechToTextProvider>> openMicrophone(SpeechProviderSource source, QStringList words)
{
    std::shared_ptr<SpeechToTextProvider> provider;
    if (source)
        provider = co_await source();
    bool ready = false;
    if (provider)
        ready = co_await provider->initialize();
    if (!ready) {
        const QString reason = provider ? provider->unavailableReason() : QString();
        if (reason.isEmpty())
            throw AppException::fromCode(u"MIC_UNAVAILABLE"_s);
        throw AppException(u"MIC_UNAVAILABLE"_s, reason);
    }
    provider->expectWords(words);
    co_return provider;
}

} // namespace orvenna
