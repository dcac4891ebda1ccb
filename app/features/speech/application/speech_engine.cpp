#include "features/speech/application/speech_engine.h"

#include <QTextToSpeech>

namespace orvenna {

namespace {

class PlatformSpeechEngine : public SpeechEngine {
public:
    PlatformSpeechEngine()
    {
        connect(&m_engine, &QTextToSpeech::stateChanged, this, [this](QTextToSpeech::State state) {
            // A stopped text may still report its end after the next one began: only an end
            // after the new text was heard starting, or a failure, is the new text's end.
            if (state == QTextToSpeech::Speaking)
                m_started = true;
            else if (state == QTextToSpeech::Error || (state == QTextToSpeech::Ready && m_started))
                end();
        });
    }

    bool configure(const QLocale &locale, double rate, double pitch, double volume) override
    {
        const bool found = m_engine.availableLocales().contains(locale);
        if (found)
            m_engine.setLocale(locale);
        m_engine.setRate(rate);
        m_engine.setPitch(pitch);
        m_engine.setVolume(volume);
        return found;
    }

    bool usable() const override { return m_engine.state() != QTextToSpeech::Error; }

    void say(const QString &text) override
    {
        m_saying = true;
        m_started = false;
        m_engine.say(text);
    }

    void stop() override
    {
        m_engine.stop();
        end();
    }

private:
    void end()
    {
        if (!m_saying)
            return;
        m_saying = false;
        emit finished();
    }

    QTextToSpeech m_engine;
    bool m_saying = false;
    bool m_started = false;
};

} // namespace

std::unique_ptr<SpeechEngine> makePlatformSpeechEngine()
{
    return std::make_unique<PlatformSpeechEngine>();
}

} // namespace orvenna
