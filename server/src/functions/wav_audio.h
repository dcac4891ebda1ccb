#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace orvenna::server {

struct WavInfo {
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;
    qint64 dataBytes = 0;

    double seconds() const;
};

// The format of a RIFF/WAVE file with PCM samples, or none (with the reason) when the
// bytes are not one.
std::optional<WavInfo> readWavHeader(const QByteArray &bytes, QString *problem);

} // namespace orvenna::server
