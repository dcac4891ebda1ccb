#pragma once

#include <QByteArrayView>

#include <chrono>

namespace orvenna {

// Tells, from the level of 16-bit mono samples, when someone spoke and then fell silent:
// the end of what was said. Time is counted in samples, so the answer does not depend on
// how the audio was cut into pieces nor on when the pieces arrived. The threshold between
// speech and quiet follows the room's own noise, so a steady hum (a kitchen's hood) counts
// as quiet.
class SpeechEndDetector {
public:
    // How long a quiet after speech ends the capture.
    static constexpr std::chrono::milliseconds defaultSilence{1500};

    explicit SpeechEndDetector(int sampleRate, std::chrono::milliseconds silence = defaultSilence);

    // Takes whole little-endian samples; true from the moment speech was followed by the silence.
    bool feed(QByteArrayView samples);
    bool heardSpeech() const { return m_speechFrames >= kSpeechFrames; }
    bool ended() const { return m_ended; }

private:
    // Frames of speech (of 20 ms) before a capture counts as spoken: a click is not speech.
    static constexpr int kSpeechFrames = 5;

    void frame(double rms);

    int m_frameSamples;
    qint64 m_silenceSamples;
    double m_noise = -1; // the room's level, tracked on its quietest frames
    double m_sum = 0; // of squares in the frame being filled
    int m_filled = 0;
    int m_speechFrames = 0;
    qint64 m_quietSamples = 0; // since the last frame of speech
    bool m_ended = false;
};

} // namespace orvenna
