#pragma once

#include "features/speech/data/speech_end_detector.h"

#include <QByteArray>
#include <QObject>

#include <chrono>
#include <memory>

class QAudioSource;

namespace orvenna {

// One stretch of the default microphone, 16 kHz mono 16-bit, as the offline recogniser
// and the recordings hear it: whole samples as they come, never more than `longest`.
// It says when the audio really begins to arrive (opening a device takes a moment) and
// ends by itself after speech followed by silence, or at the length.
class MicrophoneStream : public QObject {
    Q_OBJECT

public:
    enum class End { silence, limit, failure };
    Q_ENUM(End)

    explicit MicrophoneStream(std::chrono::milliseconds longest, QObject *parent = nullptr);
    ~MicrophoneStream() override;

    // False when there is no microphone or it does not open.
    bool start();
    // Releases the device; nothing is emitted afterwards.
    void stop();

    static constexpr int bytesPerSecond = 16000 * 2;

signals:
    void audio(const QByteArray &samples);
    // Once per stretch, with its first audio.
    void flowing();
    // Once per stretch, when it ended by itself; the device is released by then.
    void ended(orvenna::MicrophoneStream::End why);

private:
    void read();
    void end(End why);

    qint64 m_remaining;
    SpeechEndDetector m_detector;
    std::unique_ptr<QAudioSource> m_source;
    QIODevice *m_input = nullptr;
    QByteArray m_pending; // an odd byte waiting for its sample's other half
    bool m_flowing = false;
};

} // namespace orvenna
