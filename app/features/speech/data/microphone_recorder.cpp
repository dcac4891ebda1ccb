#include "core/errors/app_exception.h"
#include "features/speech/data/audio_recorder.h"
#include "features/speech/data/microphone.h"
#include "features/speech/data/wav_file_writer.h"

#include <QAudioSource>

#include <utility>

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

class MicrophoneRecorder : public AudioRecorder {
public:
    ~MicrophoneRecorder() override { stop(); }

    bool hasPermission() const override { return !defaultMicrophone().isNull(); }

    void start(const QString &path) override
    {
        stop();
        const QAudioDevice microphone = defaultMicrophone();
        auto file = std::make_unique<WavFileWriter>(path, speechAudioFormat());
        if (microphone.isNull() || !file->open(QIODevice::WriteOnly))
            throw AppException::fromCode(u"MIC_UNAVAILABLE"_s);
        auto source = std::make_unique<QAudioSource>(microphone, speechAudioFormat());
        source->start(file.get());
        if (source->error() != QAudio::NoError) {
            file->close();
            QFile::remove(path);
            throw AppException::fromCode(u"MIC_UNAVAILABLE"_s);
        }
        m_file = std::move(file);
        m_source = std::move(source);
        m_path = path;
    }

    std::optional<QString> stop() override
    {
        if (!m_source)
            return std::nullopt;
        m_source->stop();
        m_source.reset();
        m_file->close();
        m_file.reset();
        return std::exchange(m_path, std::nullopt);
    }

    void dispose() override { stop(); }

private:
    std::unique_ptr<WavFileWriter> m_file;
    std::unique_ptr<QAudioSource> m_source;
    std::optional<QString> m_path;
};

} // namespace

std::unique_ptr<AudioRecorder> makeMicrophoneRecorder()
{
    return std::make_unique<MicrophoneRecorder>();
}

} // namespace orvenna
