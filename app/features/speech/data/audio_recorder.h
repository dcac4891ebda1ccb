#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace orvenna {

// Records the microphone into WAV files, one at a time: 16 kHz, mono, 16-bit PCM, as
// captured (no gain control, echo cancellation or noise suppression of ours).
class AudioRecorder {
public:
    virtual ~AudioRecorder() = default;

    // Whether there is a microphone that may be used.
    virtual bool hasPermission() const = 0;
    // Begins a recording into `path`; an AppException when it cannot.
    virtual void start(const QString &path) = 0;
    // Ends the recording; the file written, or none when nothing was recording.
    virtual std::optional<QString> stop() = 0;
    virtual void dispose() = 0;
};

// The default input device through Qt Multimedia.
std::unique_ptr<AudioRecorder> makeMicrophoneRecorder();

} // namespace orvenna
