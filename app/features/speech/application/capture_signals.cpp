#include "features/speech/application/capture_signals.h"

#include "features/speech/data/speech_to_text_provider.h"

namespace orvenna {

void CaptureSignals::follow(SpeechToTextProvider &provider, QObject *receiver, std::function<void()> onHearing,
    std::function<void(const QString &)> onNotice)
{
    release();
    m_connections << QObject::connect(&provider, &SpeechToTextProvider::hearing, receiver, std::move(onHearing))
                  << QObject::connect(&provider, &SpeechToTextProvider::notice, receiver, std::move(onNotice));
}

void CaptureSignals::release()
{
    for (const QMetaObject::Connection &connection : std::exchange(m_connections, {}))
        QObject::disconnect(connection);
}

} // namespace orvenna
