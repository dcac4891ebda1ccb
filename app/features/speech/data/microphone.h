#pragma once

#include <QAudioDevice>
#include <QAudioFormat>

namespace orvenna {

// What both the offline recogniser and the recordings hear: 16 kHz mono 16-bit PCM.
QAudioFormat speechAudioFormat();

// The system's default input; null when the machine has none.
QAudioDevice defaultMicrophone();

} // namespace orvenna
