#include "core/errors/app_exception.h"
#include "features/speech/data/audio_recorder.h"
#include "features/speech/data/microphone.h"
#include "features/speech/data/microphone_stream.h"
#include "features/speech/data/wav_file_writer.h"

#include <utility>

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

class MicrophoneRecorder : public AudioRecorder {
public:
    ~MicrophoneRecorder() override { stop(); }

    bool hasPermission() const override { return !defaultMicrophone().isNull(); }

    void start(const QString &path, std::chrono::milliseconds longest) override
    {
        stop();
        auto file = std::make_unique<WavFileWriter>(path, speechAudioFormat());
        if (defaultMicrophone().isNull() || !file->open(QIODevice::WriteOnly))
            throw AppException::fromCode(u"MIC_UNAVAILABLE"_s);
        auto stream = std::make_unique<MicrophoneStream>(longest);
        connect(stream.get(), &MicrophoneStream::audio, file.get(),
            [file = file.get()](const QByteArray &samples) { file->write(samples); });
        connect(stream.get(), &MicrophoneStream::flowing, this, &AudioRecorder::flowing);
        connect(stream.get(), &MicrophoneStream::ended, this,
            [this](MicrophoneStream::End why) { emit ended(why == MicrophoneStream::End::limit); });
        if (!stream->start()) {
            file->close();
            QFile::remove(path);
            throw AppException::fromCode(u"MIC_UNAVAILABLE"_s);
        }
        m_file = std::move(file);
        m_stream = std::move(stream);
        m_path = path;
    }

    std::optional<QString> stop() override
    {
        if (!m_stream)
            return std::nullopt;
        m_stream->stop();
        // Not destroyed here: this may run inside the stream's own signal.
        m_stream->disconnect(this);
        m_stream.release()->deleteLater();
        m_file->close();
        m_file.reset();
        return std::exchange(m_path, std::nullopt);
    }

    void dispose() override { stop(); }

private:
    std::unique_ptr<WavFileWriter> m_file;
    std::unique_ptr<MicrophoneStream> m_stream;
    std::optional<QString> m_path;
};

} // namespace

std::unique_ptr<AudioRecorder> makeMicrophoneRecorder()
{
    return std::make_unique<MicrophoneRecorder>();
}

} // namespace orvenna
