#include "features/speech/application/tts_service.h"

#include <QLocale>
#include <QPointer>
#include <QTextToSpeech>

#include <qcoro/qcorosignal.h>

#include <chrono>

namespace orvenna {

namespace {

// The voice is asked for as a rate of 0.5, a pitch of 1.0 and a volume of 1.0 on the
// scales of the mobile engines, where rate 0.5 and pitch 1.0 are the voice's natural pace
// and pitch. Qt measures rate and pitch from -1 to 1 with 0 as natural, and volume
// from 0 to 1: hence 0, 0 and 1.
constexpr double kRate = 2 * 0.5 - 1;
constexpr double kPitch = 1.0 - 1;
constexpr double kVolume = 1.0;

} // namespace

TtsService::TtsService(QObject *parent)
    : QObject(parent)
{
}

TtsService::~TtsService() = default;

QTextToSpeech &TtsService::configuredEngine()
{
    if (m_engine)
        return *m_engine;
    m_engine = std::make_unique<QTextToSpeech>();
    const QLocale italian(QLocale::Italian, QLocale::Italy);
    if (m_engine->availableLocales().contains(italian))
        m_engine->setLocale(italian);
    else
        qInfo("Sintesi vocale: nessuna voce italiana, si usa la voce predefinita.");
    m_engine->setRate(kRate);
    m_engine->setPitch(kPitch);
    m_engine->setVolume(kVolume);
    return *m_engine;
}

QCoro::Task<> TtsService::speak(QString text)
{
    QTextToSpeech &engine = configuredEngine();
    const quint64 utterance = ++m_utterance;
    engine.stop();
    if (text.trimmed().isEmpty() || engine.state() == QTextToSpeech::Error)
        co_return;
    // An engine that never reports back must not hold its caller (the kitchen's next
    // command waits for this one) for ever: far longer than the text takes to say.
    const std::chrono::milliseconds patience(5000 + 200 * text.size());
    const QPointer<TtsService> self(this);
    engine.say(text);
    // The engine reports speaking, then ready at the end (or an error when it cannot say
    // the text); a later call or stop ends the wait as well.
    while (engine.state() != QTextToSpeech::Error) {
        const auto state = co_await qCoro(&engine, &QTextToSpeech::stateChanged, patience);
        if (!state || !self || m_utterance != utterance || *state == QTextToSpeech::Ready
            || *state == QTextToSpeech::Error)
            co_return;
    }
}

void TtsService::stop()
{
    ++m_utterance;
    if (m_engine)
        m_engine->stop();
}

const Provider<std::shared_ptr<TtsService>> ttsServiceProvider([](Ref ref) {
    auto service = std::make_shared<TtsService>();
    ref.onDispose([service] { service->stop(); });
    return service;
});

} // namespace orvenna
