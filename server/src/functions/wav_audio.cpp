#include "functions/wav_audio.h"

#include <QtEndian>

namespace orvenna::server {

using namespace Qt::StringLiterals;

double WavInfo::seconds() const
{
    const qint64 bytesPerSecond = qint64(sampleRate) * channels * (bitsPerSample / 8);
    return bytesPerSecond > 0 ? double(dataBytes) / double(bytesPerSecond) : 0.0;
}

std::optional<WavInfo> readWavHeader(const QByteArray &bytes, QString *problem)
{
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE") {
        *problem = u"L'audio non è un file WAV."_s;
        return std::nullopt;
    }
    WavInfo info;
    bool haveFormat = false;
    // Chunks follow one another; sizes are little-endian and odd sizes are padded.
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        const QByteArray id = bytes.mid(at, 4);
        const quint32 size = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
        const qsizetype body = at + 8;
        if (id == "fmt " && size >= 16 && body + 16 <= bytes.size()) {
            const char *f = bytes.constData() + body;
            if (qFromLittleEndian<quint16>(f) != 1) {
                *problem = u"L'audio WAV deve essere PCM."_s;
                return std::nullopt;
            }
            info.channels = qFromLittleEndian<quint16>(f + 2);
            info.sampleRate = int(qFromLittleEndian<quint32>(f + 4));
            info.bitsPerSample = qFromLittleEndian<quint16>(f + 14);
            haveFormat = true;
        } else if (id == "data") {
            info.dataBytes = std::min<qint64>(size, bytes.size() - body);
            if (haveFormat)
                return info;
        }
        at = body + qsizetype(size) + (size % 2);
    }
    *problem = u"Il file WAV è incompleto."_s;
    return std::nullopt;
}

} // namespace orvenna::server
