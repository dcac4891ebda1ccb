#include "features/speech/data/speech_end_detector.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace orvenna {

namespace {

// Below this level (of 32767, about -38 dBFS) nothing counts as speech, however quiet
// the room: a microphone's own hiss stays under it.
constexpr double kQuietestSpeech = 400;
// Speech stands this many times above the room's noise (about 10 dB).
constexpr double kAboveNoise = 3;
// How fast the noise estimate climbs towards a louder room, per frame: it takes several
// seconds, so speech itself does not raise it much; a quieter frame lowers it at once.
constexpr double kNoiseRise = 0.005;

} // namespace

SpeechEndDetector::SpeechEndDetector(int sampleRate, std::chrono::milliseconds silence)
    : m_frameSamples(sampleRate / 50)
    , m_silenceSamples(qint64(sampleRate) * silence.count() / 1000)
{
}

bool SpeechEndDetector::feed(QByteArrayView samples)
{
    const qsizetype count = samples.size() / 2;
    for (qsizetype i = 0; i < count && !m_ended; ++i) {
        const double sample = qFromLittleEndian<qint16>(samples.data() + 2 * i);
        m_sum += sample * sample;
        if (++m_filled == m_frameSamples) {
            frame(std::sqrt(m_sum / m_filled));
            m_sum = 0;
            m_filled = 0;
        }
    }
    return m_ended;
}

void SpeechEndDetector::frame(double rms)
{
    if (m_noise < 0 || rms < m_noise)
        m_noise = rms;
    else
        m_noise += (rms - m_noise) * kNoiseRise;
    if (rms > std::max(kQuietestSpeech, m_noise * kAboveNoise)) {
        ++m_speechFrames;
        m_quietSamples = 0;
        return;
    }
    m_quietSamples += m_frameSamples;
    m_ended = heardSpeech() && m_quietSamples >= m_silenceSamples;
}

} // namespace orvenna
