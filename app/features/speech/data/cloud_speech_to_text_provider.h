#pragma once

#include "features/speech/data/audio_capture_service.h"
#include "features/speech/data/speech_to_text_provider.h"

#include <memory>

namespace orvenna {

class SupabaseClient;

// Records the microphone and, when the capture stops, has the backend transcribe the
// recording ("transcribe-audio"). No words come before the final text. The recording
// never stays behind once its upload was attempted.
class CloudSpeechToTextProvider : public SpeechToTextProvider {
    Q_OBJECT

public:
    CloudSpeechToTextProvider(
        SupabaseClient &client, std::unique_ptr<AudioCaptureService> capture, QObject *parent = nullptr);
    ~CloudSpeechToTextProvider() override;

    QString id() const override;
    QCoro::Task<bool> initialize() override;
    QCoro::Task<> start(ErrorCallback onError, ResultCallback onResult, std::optional<QString> restaurantId) override;
    QCoro::Task<> stop() override;
    QCoro::Task<> dispose() override;

private:
    QCoro::Task<QString> transcribe(QString path, QString restaurantId);

    SupabaseClient &m_client;
    std::unique_ptr<AudioCaptureService> m_capture;
    ErrorCallback m_onError;
    ResultCallback m_onResult;
    std::optional<QString> m_restaurantId;
    bool m_recording = false;
};

} // namespace orvenna
