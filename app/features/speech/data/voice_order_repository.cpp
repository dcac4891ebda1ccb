#include "features/speech/data/voice_order_repository.h"

#include "core/errors/app_exception.h"
#include "core/errors/app_exception_boundary.h"
#include "core/supabase/supabase_client.h"

#include <QJsonObject>

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

const QString kFailed = u"VOICE_PARSE_FAILED"_s;

// The message of an accepted reply that is not a plain success.
QString messageOf(const QJsonObject &body)
{
    const QJsonValue error = body.value(u"error"_s);
    const QJsonValue message = error.toObject().value(u"message"_s);
    if (!error.isObject() || message.isNull() || message.isUndefined())
        return u"Interpretazione vocale non riuscita."_s;
    return message.isString() ? message.toString() : message.toVariant().toString();
}

} // namespace

VoiceOrderRepository::VoiceOrderRepository(SupabaseClient &client)
    : m_client(client)
{
}

QCoro::Task<VoiceOrderResult> VoiceOrderRepository::parse(
    QString restaurantId, std::optional<QString> tableId, QString transcription){ORVENNA_AS_APP_EXCEPTION({
    QJsonObject body{{u"restaurant_id"_s, restaurantId}, {u"transcription"_s, transcription}};
    if (tableId)
        body.insert(u"table_id"_s, *tableId);
    const FunctionReply reply = co_await m_client.invoke(u"parse-voice-order"_s, body);
    if (!reply.body.isObject())
        throw AppException(kFailed, u"Risposta server non valida."_s, reply.body);
    if (reply.status != 200)
        throw AppException(kFailed, messageOf(reply.body.toObject()), reply.body);
    co_return VoiceOrderResult::fromMap(reply.body.toObject());
})}

} // namespace orvenna
