#pragma once

#include "features/speech/data/audio_capture_service.h"
#include "features/speech/data/speech_to_text_provider.h"

#include <chrono>
#include <memory>

namespace orvenna {

class SupabaseClient;

// Records the microphone and, when the capture stops, has the backend transcribe the
// recording ("transcribe-audio"). No words come before the final text. The recording
// stops by itself after speech followed by silence, and at the longest recording the
// backend accepts ("transcription-limits", asked at every start since the server's
// settings may change). It never stays behind once its upload was attempted.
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

    // Without a restaurant nothing is sent, and a recording is kept this short.
    static constexpr std::chrono::seconds unsentLimit{30};

signals:
    // A recording's transcription ended, delivered or failed.
    void uploaded();

private:
    QCoro::Task<std::chrono::milliseconds> longestRecording(std::optional<QString> restaurantId);
    QCoro::Task<QString> transcribe(QString path, QString restaurantId);

    SupabaseClient &m_client;
    std::unique_ptr<AudioCaptureService> m_capture;
    ErrorCallback m_onError;
    ResultCallback m_onResult;
    std::optional<QString> m_restaurantId;
    std::chrono::milliseconds m_longest = unsentLimit;
    bool m_recording = false;
    int m_uploads = 0; // transcriptions under way
};

} // namespace orvenna
