#include "features/speech/data/audio_capture_service.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

namespace orvenna {

using namespace Qt::StringLiterals;

AudioCaptureService::AudioCaptureService(std::unique_ptr<AudioRecorder> recorder)
    : m_recorder(std::move(recorder))
{
}

AudioCaptureService::~AudioCaptureService() = default;

QString AudioCaptureService::newRecordingPath()
{
    return QDir::toNativeSeparators(
        QDir::tempPath() + u"/voice_"_s + QString::number(QDateTime::currentMSecsSinceEpoch()) + u".wav"_s);
}

QCoro::Task<bool> AudioCaptureService::hasPermission()
{
    co_return m_recorder->hasPermission();
}

QCoro::Task<QString> AudioCaptureService::start(std::chrono::milliseconds longest)
{
    const QString path = newRecordingPath();
    m_recorder->start(path, longest);
    m_path = path;
    co_return path;
}

QCoro::Task<std::optional<QString>> AudioCaptureService::stop()
{
    const std::optional<QString> reported = m_recorder->stop();
    co_return reported ? reported : m_path;
}

void AudioCaptureService::dispose()
{
    m_recorder->dispose();
    if (const std::optional<QString> path = std::exchange(m_path, std::nullopt))
        QFile::remove(*path);
}

} // namespace orvenna
