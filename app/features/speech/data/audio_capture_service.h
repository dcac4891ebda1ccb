#pragma once

#include "features/speech/data/audio_recorder.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace orvenna {

// Records what the cloud transcription hears: one WAV file at a time in the
// temporary folder.
class AudioCaptureService {
public:
    explicit AudioCaptureService(std::unique_ptr<AudioRecorder> recorder);
    ~AudioCaptureService();

    QCoro::Task<bool> hasPermission();
    // Begins a new recording of at most `longest`; its file's path.
    QCoro::Task<QString> start(std::chrono::milliseconds longest);
    // Ends the recording; the finished file, or none when nothing was recording.
    QCoro::Task<std::optional<QString>> stop();
    // Releases the recorder and deletes the file of the last recording, if still there.
    void dispose();
    // Tells when a recording really begins and when it ended by itself.
    AudioRecorder &recorder() { return *m_recorder; }

    // "voice_<milliseconds since the epoch>.wav" in the temporary folder, with the
    // platform's separators.
    static QString newRecordingPath();

private:
    std::unique_ptr<AudioRecorder> m_recorder;
    std::optional<QString> m_path;
};

} // namespace orvenna
