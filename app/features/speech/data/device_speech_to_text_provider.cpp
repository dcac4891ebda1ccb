#include "features/speech/data/device_speech_to_text_provider.h"

#include "features/speech/data/friendly_speech_error.h"

#include <stdexcept>

namespace orvenna {

using namespace Qt::StringLiterals;

DeviceSpeechToTextProvider::DeviceSpeechToTextProvider(std::unique_ptr<RecognizerEngine> engine, QObject *parent)
    : SpeechToTextProvider(parent)
    , m_engine(std::move(engine))
{
    m_silence.setSingleShot(true);
    m_silence.setInterval(silence);
    connect(&m_silence, &QTimer::timeout, this, &DeviceSpeechToTextProvider::emitFinal);
    connect(m_engine.get(), &RecognizerEngine::result, this, &DeviceSpeechToTextProvider::heard);
    connect(m_engine.get(), &RecognizerEngine::status, this, &DeviceSpeechToTextProvider::statusChanged);
    connect(m_engine.get(), &RecognizerEngine::error, this, &DeviceSpeechToTextProvider::failed);
}

DeviceSpeechToTextProvider::~DeviceSpeechToTextProvider() = default;

QString DeviceSpeechToTextProvider::id() const
{
    return u"device"_s;
}

QCoro::Task<bool> DeviceSpeechToTextProvider::initialize()
{
    if (m_initialized)
        co_return true;
    // A refusal is not final: the model may be installed before the next capture.
    m_initialized = co_await m_engine->initialize();
    co_return m_initialized;
}

QString DeviceSpeechToTextProvider::unavailableReason() const
{
    return m_initialized ? QString() : m_engine->unavailableReason();
}

void DeviceSpeechToTextProvider::expectWords(const QStringList &words)
{
    m_expectedWords = words;
}

QCoro::Task<> DeviceSpeechToTextProvider::start(
    ErrorCallback onError, ResultCallback onResult, std::optional<QString> restaurantId)
{
    Q_UNUSED(restaurantId)
    m_lastErrorCode.reset();
    m_onError = std::move(onError);
    m_onResult = std::move(onResult);
    m_words.clear();
    m_finalEmitted = false;

    // Awaited apart: g++ 12 leaks a task awaited inside a condition.
    const bool usable = co_await initialize();
    if (!usable) {
        QString reason = m_lastErrorCode.value_or(m_engine->unavailableReason());
        if (reason.isEmpty())
            reason = u"Riconoscimento vocale non disponibile su questo dispositivo."_s;
        throw std::logic_error(reason.toStdString());
    }
    if (!m_engine->isListening())
        m_engine->listen(
            {.partialResults = true, .pauseFor = pauseFor, .listenFor = listenFor, .expectedWords = m_expectedWords});
}

QCoro::Task<> DeviceSpeechToTextProvider::stop()
{
    m_silence.stop();
    m_engine->stop();
    co_return;
}

QCoro::Task<> DeviceSpeechToTextProvider::dispose()
{
    m_silence.stop();
    m_engine->cancel();
    co_return;
}

void DeviceSpeechToTextProvider::heard(const QString &words, bool isFinal)
{
    m_words = words;
    if (isFinal) {
        emitFinal();
        return;
    }
    if (m_onResult)
        m_onResult(words, false);
    m_finalEmitted = false;
    m_silence.start();
}

void DeviceSpeechToTextProvider::statusChanged(const QString &status)
{
    if (status == u"listening")
        emit hearing();
    else if (status == u"done" || status == u"notListening")
        emitFinal();
}

void DeviceSpeechToTextProvider::failed(const QString &code)
{
    m_lastErrorCode = code;
    m_words.clear();
    if (m_onError)
        m_onError(friendlySpeechError(code));
}

void DeviceSpeechToTextProvider::emitFinal()
{
    m_silence.stop();
    const QString text = m_words.trimmed();
    if (text.isEmpty() || m_finalEmitted)
        return;
    m_finalEmitted = true;
    if (m_onResult)
        m_onResult(text, true);
}

} // namespace orvenna
