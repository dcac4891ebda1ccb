#pragma once

#include <QAudioFormat>
#include <QFile>
#include <QIODevice>

namespace orvenna {

// A WAV file of PCM samples, written as they come (an audio source can write into it);
// the sizes in its header are set when it is closed.
class WavFileWriter : public QIODevice {
public:
    WavFileWriter(const QString &path, const QAudioFormat &format);
    ~WavFileWriter() override;

    // Creates the file with its header; only writing is supported.
    bool open(OpenMode mode) override;
    void close() override;
    bool isSequential() const override { return true; }

    // The 44-byte header of a PCM WAV file holding `dataBytes` of samples.
    static QByteArray header(const QAudioFormat &format, quint32 dataBytes);

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    QFile m_file;
    QAudioFormat m_format;
    quint32 m_dataBytes = 0;
};

} // namespace orvenna
