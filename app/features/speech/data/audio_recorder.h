#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace orvenna {

// Records the microphone into WAV files, one at a time: 16 kHz, mono, 16-bit PCM, as
// captured (no gain control, echo cancellation or noise suppression of ours). A
// recording ends by itself after speech followed by silence, and never grows past the
// length it was started with.
class AudioRecorder : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Whether there is a microphone that may be used.
    virtual bool hasPermission() const = 0;
    // Begins a recording into `path` of at most `longest`; an AppException when it cannot.
    virtual void start(const QString &path, std::chrono::milliseconds longest) = 0;
    // Ends the recording; the file written, or none when nothing was recording.
    virtual std::optional<QString> stop() = 0;
    virtual void dispose() = 0;

signals:
    // The recording's first audio arrived: the microphone is really open.
    void flowing();
    // The recording stopped taking audio by itself; `atLimit` when its length did it
    // rather than the speaker's silence. `stop` still returns its file.
    void ended(bool atLimit);
};

// The default input device through Qt Multimedia.
std::unique_ptr<AudioRecorder> makeMicrophoneRecorder();

} // namespace orvenna
