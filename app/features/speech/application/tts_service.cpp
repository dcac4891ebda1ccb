#include "features/speech/application/tts_service.h"

#include <QLocale>
#include <QTimer>

#include <qcoro/qcorotimer.h>

namespace orvenna {

TtsService::TtsService(std::unique_ptr<SpeechEngine> engine, Patience patience, QObject *parent)
    : QObject(parent)
    , m_engine(std::move(engine))
    , m_patience(std::move(patience))
{
}

TtsService::~TtsService() = default;

std::chrono::milliseconds TtsService::patienceFor(const QString &text)
{
    // An engine that never reports back must not hold its caller (the kitchen's next
    // command waits for this one) for ever: far longer than the text takes to say.
    return std::chrono::milliseconds(5000 + 200 * text.size());
}

QCoro::Task<> TtsService::speak(QString text)
{
    if (!m_configured) {
        m_configured = true;
        if (!m_engine->configure(QLocale(QLocale::Italian, QLocale::Italy), rate, pitch, volume))
            qInfo("Sintesi vocale: nessuna voce italiana, si usa la voce predefinita.");
    }
    // Ends the wait of the text before, if any.
    m_engine->stop();
    if (text.trimmed().isEmpty() || !m_engine->usable())
        co_return;
    // Only the engine and this frame are used from here: the wait ends when this text
    // ends, when the next call or stop cuts it short, or when the patience runs out. It is
    // a timer of this frame rather than an awaiter on the engine's signal, so a "finished"
    // still under way when the wait is over (a stop and the end of the text both report
    // one) finds its connection gone with the frame instead of a freed awaiter.
    SpeechEngine *engine = m_engine.get();
    QTimer done;
    done.setSingleShot(true);
    connect(engine, &SpeechEngine::finished, &done, [&done] { done.start(0); });
    done.start(m_patience(text));
    engine->say(text);
    co_await done;
}

void TtsService::stop()
{
    m_engine->stop();
}

} // namespace orvenna
