#include "functions/language_model_reading.h"

#include "http/outside_calls.h"
#include "settings/server_settings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

constexpr std::chrono::seconds kModelDeadline(20);
constexpr int kMaxQuantity = 99;

const QString kInstructions = u"Sei il sistema di comande di un ristorante italiano. Leggi l'ordine dettato da un "
                              "cameriere e rispondi SOLO con un oggetto JSON: {\"items\": [{\"menu_item_id\": id del "
                              "menu, \"spoken_name\": il piatto come detto, \"quantity\": intero, \"notes\": testo, "
                              "\"modifications\": [{\"type\": \"REMOVE\"|\"ADD\"|\"VARIANT\"|\"NOTE\", \"value\": "
                              "testo}]}], \"unresolved\": [piatti non nel menu], \"corrections\": [correzioni "
                              "applicate, come «anzi»]}. Usa solo gli id del menu che segue."_s;

QJsonArray menuForModel(const QList<MenuItem> &menu)
{
    QJsonArray out;
    for (const MenuItem &item : menu)
        out.append(QJsonObject{{u"id"_s, item.id}, {u"name"_s, item.name}, {u"description"_s, item.description}});
    return out;
}

// The model's JSON answer inside the chat reply, or none.
std::optional<QJsonObject> answerOf(const OutsideReply &reply)
{
    if (!reply.succeeded())
        return std::nullopt;
    const QJsonValue content = QJsonDocument::fromJson(reply.body)
                                   .object()
                                   .value(u"choices"_s)
                                   .toArray()
                                   .at(0)
                                   .toObject()
                                   .value(u"message"_s)
                                   .toObject()
                                   .value(u"content"_s);
    const QJsonDocument answer = QJsonDocument::fromJson(content.toString().toUtf8());
    if (!answer.isObject())
        return std::nullopt;
    return answer.object();
}

std::optional<QList<OrderModification>> modificationsOf(const QJsonValue &value)
{
    static const QStringList types = {u"REMOVE"_s, u"ADD"_s, u"VARIANT"_s, u"NOTE"_s};
    QList<OrderModification> out;
    for (const QJsonValue &element : value.toArray()) {
        const QJsonObject m = element.toObject();
        if (!types.contains(m.value(u"type"_s).toString()) || !m.value(u"value"_s).isString())
            return std::nullopt;
        out.append(OrderModification{.type = m.value(u"type"_s).toString(), .value = m.value(u"value"_s).toString()});
    }
    return out;
}

QStringList textsOf(const QJsonValue &value)
{
    QStringList out;
    for (const QJsonValue &element : value.toArray()) {
        if (element.isString() && !element.toString().trimmed().isEmpty())
            out.append(element.toString().trimmed());
    }
    return out;
}

} // namespace

QCoro::Task<std::optional<LanguageModelReading>> readWithLanguageModel(
    OutsideCalls &outside, const ServerSettings &settings, QString transcription, QList<MenuItem> menu)
{
    if (settings.llmUrl.isEmpty() || settings.llmModel.isEmpty())
        co_return std::nullopt;
    const QJsonObject request{
        {u"model"_s, settings.llmModel},
        {u"temperature"_s, 0},
        {u"response_format"_s, QJsonObject{{u"type"_s, u"json_object"_s}}},
        {u"messages"_s,
            QJsonArray{
                QJsonObject{{u"role"_s, u"system"_s},
                    {u"content"_s,
                        kInstructions + u"\nMenu: "_s
                            + QString::fromUtf8(QJsonDocument(menuForModel(menu)).toJson(QJsonDocument::Compact))}},
                QJsonObject{{u"role"_s, u"user"_s}, {u"content"_s, transcription}}}},
    };
    QNetworkRequest http{QUrl(settings.llmUrl)};
    http.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    if (!settings.llmApiKey.isEmpty())
        http.setRawHeader("Authorization", "Bearer " + settings.llmApiKey);
    const OutsideReply reply
        = co_await outside.post(http, QJsonDocument(request).toJson(QJsonDocument::Compact), kModelDeadline);
    const std::optional<QJsonObject> answer = answerOf(reply);
    if (!answer || !answer->value(u"items"_s).isArray())
        co_return std::nullopt;

    LanguageModelReading reading{
        .unresolved = textsOf(answer->value(u"unresolved"_s)), .corrections = textsOf(answer->value(u"corrections"_s))};
    for (const QJsonValue &element : answer->value(u"items"_s).toArray()) {
        const QJsonObject item = element.toObject();
        const double quantity = item.value(u"quantity"_s).toDouble(1);
        const std::optional<QList<OrderModification>> modifications = modificationsOf(item.value(u"modifications"_s));
        if (std::trunc(quantity) != quantity || quantity < 1 || quantity > kMaxQuantity || !modifications)
            co_return std::nullopt; // an answer this far off is not trusted at all
        const QString spoken = item.value(u"spoken_name"_s).toString().trimmed();
        const auto dish = std::find_if(menu.cbegin(), menu.cend(),
            [&](const MenuItem &m) { return m.id == item.value(u"menu_item_id"_s).toString(); });
        if (dish == menu.cend()) {
            // A dish the model made up is reported as not understood, not ordered.
            reading.unresolved.append(spoken.isEmpty() ? item.value(u"menu_item_id"_s).toString() : spoken);
            continue;
        }
        reading.lines.append(ParsedOrderLine{.menuItem = *dish,
            .spokenName = spoken.isEmpty() ? dish->name : spoken,
            .quantity = int(quantity),
            .modifications = *modifications,
            .notes = item.value(u"notes"_s).toString().trimmed(),
            .confidence = 1.0});
    }
    co_return reading;
}

} // namespace orvenna::server
