#include "data/local/operation_payload.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

const QLatin1StringView leadingKeys[] = {
    "table_id"_L1,
    "covers"_L1,
    "notes"_L1,
    "items"_L1,
    "idempotency_key"_L1,
};

// `"key":value` for one member; QJsonObject would sort the keys itself.
QString member(const QString &key, const QJsonValue &value)
{
    const QByteArray single = QJsonDocument(QJsonObject{{key, value}}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(single.mid(1, single.size() - 2));
}

} // namespace

QJsonObject createOrderPayload(const QString &tableId, int covers, const QString &notes,
    const QList<QJsonObject> &items, const QString &idempotencyKey)
{
    QJsonArray itemArray;
    for (const QJsonObject &item : items)
        itemArray.append(item);
    return QJsonObject{
        {"table_id"_L1, tableId},
        {"covers"_L1, covers},
        {"notes"_L1, notes},
        {"items"_L1, itemArray},
        {"idempotency_key"_L1, idempotencyKey},
    };
}

QString operationPayloadText(const QJsonObject &payload)
{
    QStringList members;
    members.reserve(payload.size());
    for (QLatin1StringView key : leadingKeys) {
        if (payload.contains(key))
            members.append(member(key, payload.value(key)));
    }
    for (auto it = payload.begin(); it != payload.end(); ++it) {
        if (std::find(std::begin(leadingKeys), std::end(leadingKeys), it.key()) == std::end(leadingKeys))
            members.append(member(it.key(), it.value()));
    }
    return u'{' + members.join(u',') + u'}';
}

} // namespace orvenna
