#pragma once

#include "features/speech/data/recognizer_engine.h"
#include "features/speech/data/speech_to_text_provider.h"

#include <QTimer>

#include <chrono>
#include <memory>

namespace orvenna {

// The machine's own recogniser, in Italian, with the words reported as they come. A
// final text reaches the caller at most once per stretch of words, whichever comes
// first: the recogniser's final result, its end of listening, or a pause in the words.
class DeviceSpeechToTextProvider : public SpeechToTextProvider {
    Q_OBJECT

public:
    // The pause in the partial words after which what was heard counts as final.
    static constexpr std::chrono::milliseconds silence{1500};
    // What every capture asks of the recogniser.
    static constexpr std::chrono::milliseconds pauseFor{3000};
    static constexpr std::chrono::milliseconds listenFor{300000};

    explicit DeviceSpeechToTextProvider(std::unique_ptr<RecognizerEngine> engine, QObject *parent = nullptr);
    ~DeviceSpeechToTextProvider() override;

    QString id() const override;
    QCoro::Task<bool> initialize() override;
    QString unavailableReason() const override;
    void expectWords(const QStringList &words) override;
    QCoro::Task<> start(ErrorCallback onError, ResultCallback onResult, std::optional<QString> restaurantId) override;
    QCoro::Task<> stop() override;
    QCoro::Task<> dispose() override;

private:
    void heard(const QString &words, bool isFinal);
    void statusChanged(const QString &status);
    void failed(const QString &code);
    void emitFinal();

    std::unique_ptr<RecognizerEngine> m_engine;
    bool m_initialized = false;
    std::optional<QString> m_lastErrorCode;
    ErrorCallback m_onError;
    ResultCallback m_onResult;
    QString m_words;
    QTimer m_silence;
    bool m_finalEmitted = false;
    QStringList m_expectedWords;
};

} // namespace orvenna
