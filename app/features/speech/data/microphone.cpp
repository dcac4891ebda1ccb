#include "features/speech/data/microphone.h"

#include <QMediaDevices>

namespace orvenna {

QAudioFormat speechAudioFormat()
{
    QAudioFormat format;
    format.setSampleRate(16000);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

QAudioDevice defaultMicrophone()
{
    return QMediaDevices::defaultAudioInput();
}

} // namespace orvenna
