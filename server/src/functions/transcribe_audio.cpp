#include "functions/function_failure.h"
#include "functions/functions.h"
#include "functions/transcription_limits.h"
#include "functions/wav_audio.h"
#include "http/outside_calls.h"

#include <QHttpMultiPart>
#include <QJsonDocument>

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

constexpr int kExpectedSampleRate = 16000;
constexpr std::chrono::seconds kTranscriptionDeadline(60);

QHttpPart formField(const QByteArray &name, const QByteArray &value)
{
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"" + name + '"');
    part.setBody(value);
    return part;
}

[[noreturn]] void failTranscription()
{
    throw FunctionFailure(502, u"STT_FAILED"_s, u"Trascrizione non riuscita."_s);
}

// Sends the recording to the transcription service; its text.
QCoro::Task<QString> transcribe(OutsideCalls &outside, const ServerSettings &settings, QByteArray wav, QString language)
{
    auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart file;
    file.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"file\"; filename=\"audio.wav\"");
    file.setHeader(QNetworkRequest::ContentTypeHeader, "audio/wav");
    file.setBody(wav);
    form->append(file);
    form->append(formField("model", settings.sttModel.toUtf8()));
    form->append(formField("language", language.toUtf8()));
    form->append(formField("response_format", "json"));

    QNetworkRequest request{QUrl(settings.sttUrl)};
    if (!settings.sttApiKey.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + settings.sttApiKey);
    const OutsideReply reply = co_await outside.post(request, form, kTranscriptionDeadline);
    const QJsonDocument body = QJsonDocument::fromJson(reply.body);
    if (!reply.succeeded() || !body.isObject()) {
        qWarning("orvenna-server: the transcription service answered %d", reply.status);
        failTranscription();
    }
    co_return body.object().value(u"text"_s).toString().trimmed();
}

} // namespace

QCoro::Task<FunctionReply> transcribeAudio(FunctionCall &call)
{
    call.membership();
    const ServerSettings &settings = call.context.settings;
    requireTranscriptionService(settings);

    const QString mimeType = call.text("mime_type", false);
    if (!mimeType.isEmpty() && mimeType != u"audio/wav" && mimeType != u"audio/x-wav")
        failValidation(u"Formato audio non supportato: serve audio/wav."_s);
    const QString language = call.text("language", false).isEmpty() ? u"it"_s : call.text("language", false);
    if (language.size() > 8)
        failValidation(u"Lingua non valida."_s);
    const auto decoded
        = QByteArray::fromBase64Encoding(call.text("audio_base64").toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        failValidation(u"L'audio non è in Base64 valido."_s);

    QString problem;
    const std::optional<WavInfo> wav = readWavHeader(decoded.decoded, &problem);
    if (!wav)
        failValidation(problem);
    if (wav->sampleRate != kExpectedSampleRate || wav->channels != 1 || wav->bitsPerSample != 16)
        failValidation(u"L'audio deve essere WAV PCM a 16 kHz, mono, 16 bit."_s);
    const int longest = longestRecordingSeconds(settings);
    if (wav->seconds() > longest)
        failValidation(u"Registrazione troppo lunga: al massimo %1 secondi."_s.arg(longest));

    const QString text = co_await transcribe(call.context.outside, settings, decoded.decoded, language);
    if (text.isEmpty())
        throw FunctionFailure(422, u"EMPTY_TRANSCRIPTION"_s, u"Nessun parlato riconosciuto."_s);
    co_return FunctionReply{200, {{u"text"_s, text}}};
}

} // namespace orvenna::server
