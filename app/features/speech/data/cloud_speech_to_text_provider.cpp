#include "features/speech/data/cloud_speech_to_text_provider.h"

#include "core/errors/app_exception.h"
#include "core/supabase/supabase_client.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <qcoro/qcorosignal.h>

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

// A text as a JSON string; a one-element array is the shortest way to have Qt escape it.
QByteArray jsonString(const QString &text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// A JSON object of texts whose keys keep the order given (QJsonObject sorts them).
QByteArray jsonObjectInOrder(const QList<QPair<QString, QString>> &fields)
{
    QByteArrayList members;
    for (const auto &[key, value] : fields)
        members << jsonString(key) + ':' + jsonString(value);
    return '{' + members.join(',') + '}';
}

} // namespace

CloudSpeechToTextProvider::CloudSpeechToTextProvider(
    SupabaseClient &client, std::unique_ptr<AudioCaptureService> capture, QObject *parent)
    : SpeechToTextProvider(parent)
    , m_client(client)
    , m_capture(std::move(capture))
{
    connect(&m_capture->recorder(), &AudioRecorder::flowing, this, [this] {
        if (m_recording)
            emit hearing();
    });
    connect(&m_capture->recorder(), &AudioRecorder::ended, this, [this](bool atLimit) {
        if (!m_recording)
            return;
        if (atLimit)
            emit notice(u"Registrazione interrotta dopo %1 secondi, il massimo che il server accetta."_s.arg(
                std::chrono::duration_cast<std::chrono::seconds>(m_longest).count()));
        stop();
    });
}

CloudSpeechToTextProvider::~CloudSpeechToTextProvider() = default;

QString CloudSpeechToTextProvider::id() const
{
    return u"cloud"_s;
}

QCoro::Task<bool> CloudSpeechToTextProvider::initialize()
{
    co_return co_await m_capture->hasPermission();
}

QCoro::Task<> CloudSpeechToTextProvider::start(
    ErrorCallback onError, ResultCallback onResult, std::optional<QString> restaurantId)
{
    // Awaited apart: g++ 12 leaks a task awaited inside a condition.
    const bool permitted = co_await m_capture->hasPermission();
    if (!permitted)
        throw AppException(u"MIC_PERMISSION"_s, u"Permesso microfono negato."_s);
    m_onError = std::move(onError);
    m_onResult = std::move(onResult);
    m_restaurantId = std::move(restaurantId);
    m_longest = co_await longestRecording(m_restaurantId);
    co_await m_capture->start(m_longest);
    m_recording = true;
}

QCoro::Task<> CloudSpeechToTextProvider::stop()
{
    if (!m_recording) {
        // A stop while the recording is being transcribed ends with that transcription.
        if (m_uploads > 0)
            co_await qCoro(this, &CloudSpeechToTextProvider::uploaded);
        co_return;
    }
    m_recording = false;
    const std::optional<QString> path = co_await m_capture->stop();
    if (!path || !m_onResult || !m_restaurantId)
        co_return;

    // This capture's own callbacks: a new one may begin while the backend answers.
    const ErrorCallback onError = m_onError;
    const ResultCallback onResult = m_onResult;
    std::optional<QString> text;
    std::optional<AppException> failure;
    ++m_uploads;
    try {
        text = co_await transcribe(*path, *m_restaurantId);
    } catch (...) {
        failure = AppException::from(std::current_exception());
    }
    QFile::remove(*path);
    if (failure) {
        if (onError)
            onError(failure->message());
    } else {
        onResult(*text, true);
    }
    --m_uploads;
    emit uploaded();
}

QCoro::Task<std::chrono::milliseconds> CloudSpeechToTextProvider::longestRecording(std::optional<QString> restaurantId)
{
    if (!restaurantId)
        co_return unsentLimit;
    // Made beforehand: g++ 12 miscompiles temporaries inside co_await.
    const QJsonObject body{{u"restaurant_id"_s, *restaurantId}};
    QCoro::Task<FunctionReply> asking = m_client.invoke(u"transcription-limits"_s, body);
    const FunctionReply reply = co_await std::move(asking);
    const QJsonValue seconds = reply.body.toObject().value(u"max_seconds"_s);
    if (reply.status != 200 || !seconds.isDouble() || seconds.toDouble() < 1)
        throw AppException(u"STT_FAILED"_s, u"Risposta server non valida."_s, reply.body);
    co_return std::chrono::milliseconds(qint64(seconds.toDouble() * 1000));
}

QCoro::Task<QString> CloudSpeechToTextProvider::transcribe(QString path, QString restaurantId)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        throw AppException(u"AUDIO_MISSING"_s, u"Registrazione audio non trovata."_s);
    const QByteArray audio = file.readAll();
    file.close();
    file.remove();

    QByteArray body = jsonObjectInOrder(
        {{u"restaurant_id"_s, restaurantId}, {u"audio_base64"_s, QString::fromLatin1(audio.toBase64())},
            {u"mime_type"_s, u"audio/wav"_s}, {u"language"_s, u"it"_s}});
    const FunctionReply reply = co_await m_client.invokeWithJson(u"transcribe-audio"_s, std::move(body));
    if (reply.status == 200 && reply.body.isObject())
        co_return reply.body.toObject().value(u"text"_s).toString();
    throw AppException(u"STT_FAILED"_s, u"Trascrizione non riuscita."_s, reply.body);
}

QCoro::Task<> CloudSpeechToTextProvider::dispose()
{
    m_capture->dispose();
    co_return;
}

} // namespace orvenna
