#include "features/speech/data/wav_file_writer.h"

#include <QtEndian>

namespace orvenna {

namespace {

constexpr quint32 kHeaderBytes = 44;

void appendLittleEndian32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void appendLittleEndian16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

} // namespace

WavFileWriter::WavFileWriter(const QString &path, const QAudioFormat &format)
    : m_file(path)
    , m_format(format)
{
}

WavFileWriter::~WavFileWriter()
{
    close();
}

QByteArray WavFileWriter::header(const QAudioFormat &format, quint32 dataBytes)
{
    const auto bytesPerFrame = quint16(format.bytesPerFrame());
    QByteArray out("RIFF");
    appendLittleEndian32(out, kHeaderBytes - 8 + dataBytes);
    out.append("WAVEfmt ");
    appendLittleEndian32(out, 16);
    appendLittleEndian16(out, 1); // PCM
    appendLittleEndian16(out, quint16(format.channelCount()));
    appendLittleEndian32(out, quint32(format.sampleRate()));
    appendLittleEndian32(out, quint32(format.sampleRate()) * bytesPerFrame);
    appendLittleEndian16(out, bytesPerFrame);
    appendLittleEndian16(out, quint16(format.bytesPerSample() * 8));
    out.append("data");
    appendLittleEndian32(out, dataBytes);
    return out;
}

bool WavFileWriter::open(OpenMode mode)
{
    if (mode != WriteOnly || !m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    m_dataBytes = 0;
    if (m_file.write(header(m_format, 0)) != kHeaderBytes) {
        m_file.close();
        return false;
    }
    return QIODevice::open(mode);
}

void WavFileWriter::close()
{
    if (!isOpen())
        return;
    // A reader trusts the sizes, so a file cut short must not claim more than it holds.
    m_file.seek(0);
    m_file.write(header(m_format, m_dataBytes));
    m_file.close();
    QIODevice::close();
}

qint64 WavFileWriter::readData(char *, qint64)
{
    return -1;
}

qint64 WavFileWriter::writeData(const char *data, qint64 size)
{
    const qint64 written = m_file.write(data, size);
    if (written > 0)
        m_dataBytes += quint32(written);
    return written;
}

} // namespace orvenna
