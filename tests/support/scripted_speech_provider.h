#pragma once

#include "features/speech/data/speech_to_text_provider.h"

#include <QStringList>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <optional>
#include <utility>

// A microphone that hears what the test says it hears: `hear` delivers words to the
// running capture, `fail` a recogniser's message. Its audio flows as soon as it starts,
// after `loadTime` of initialising (a model being read). Counts what it was asked.
class ScriptedSpeechProvider : public orvenna::SpeechToTextProvider {
public:
    QString providerId = QStringLiteral("device");
    bool available = true;
    std::chrono::milliseconds loadTime{0};
    // Delivered as the final text when stopped, as the cloud's transcription is.
    std::optional<QString> finalOnStop;
    int initializations = 0;
    int starts = 0;
    int stops = 0;
    bool disposed = false;
    std::optional<QString> restaurantId;
    QStringList expected;

    QString id() const override { return providerId; }
    QCoro::Task<bool> initialize() override
    {
        ++initializations;
        if (loadTime.count() > 0)
            co_await QCoro::sleepFor(loadTime);
        co_return available;
    }
    void expectWords(const QStringList &words) override { expected = words; }

    QCoro::Task<> start(ErrorCallback onError, ResultCallback onResult, std::optional<QString> restaurant) override
    {
        ++starts;
        m_onError = std::move(onError);
        m_onResult = std::move(onResult);
        restaurantId = std::move(restaurant);
        m_capturing = true;
        emit hearing();
        co_return;
    }
    QCoro::Task<> stop() override
    {
        ++stops;
        if (std::exchange(m_capturing, false) && finalOnStop)
            hear(*finalOnStop, true);
        co_return;
    }
    QCoro::Task<> dispose() override
    {
        disposed = true;
        co_return;
    }

    bool capturing() const { return m_capturing; }
    void hear(const QString &text, bool isFinal)
    {
        if (m_onResult)
            m_onResult(text, isFinal);
    }
    void fail(const QString &message)
    {
        if (m_onError)
            m_onError(message);
    }

private:
    ErrorCallback m_onError;
    ResultCallback m_onResult;
    bool m_capturing = false;
};
