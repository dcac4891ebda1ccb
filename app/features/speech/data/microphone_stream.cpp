#include "features/speech/data/microphone_stream.h"

#include "features/speech/data/microphone.h"

#include <QAudioSource>

namespace orvenna {

MicrophoneStream::MicrophoneStream(std::chrono::milliseconds longest, QObject *parent)
    : QObject(parent)
    , m_remaining(longest.count() * bytesPerSecond / 1000)
    , m_detector(speechAudioFormat().sampleRate())
{
}

MicrophoneStream::~MicrophoneStream()
{
    stop();
}

bool MicrophoneStream::start()
{
    const QAudioDevice microphone = defaultMicrophone();
    if (microphone.isNull() || m_source)
        return false;
    m_source = std::make_unique<QAudioSource>(microphone, speechAudioFormat());
    m_input = m_source->start();
    if (!m_input || m_source->error() != QAudio::NoError) {
        m_source.reset();
        m_input = nullptr;
        return false;
    }
    connect(m_source.get(), &QAudioSource::stateChanged, this, [this] {
        if (m_source && m_source->error() != QAudio::NoError)
            end(End::failure);
    });
    connect(m_input, &QIODevice::readyRead, this, &MicrophoneStream::read);
    return true;
}

void MicrophoneStream::stop()
{
    if (!m_source)
        return;
    m_source->disconnect(this);
    if (m_input)
        m_input->disconnect(this);
    m_source->stop();
    // Not destroyed here: this may run inside the device's own signal.
    m_source.release()->deleteLater();
    m_input = nullptr;
}

void MicrophoneStream::read()
{
    if (!m_input)
        return;
    m_pending += m_input->readAll();
    qsizetype usable = m_pending.size() - m_pending.size() % 2;
    if (usable == 0)
        return;
    usable = qsizetype(std::min<qint64>(usable, m_remaining));
    const QByteArray samples = m_pending.left(usable);
    m_pending.remove(0, usable);
    m_remaining -= usable;
    if (!std::exchange(m_flowing, true))
        emit flowing();
    emit audio(samples);
    if (!m_source)
        return;
    if (m_remaining <= 0)
        end(End::limit);
    else if (m_detector.feed(samples))
        end(End::silence);
}

void MicrophoneStream::end(End why)
{
    stop();
    emit ended(why);
}

} // namespace orvenna
