#include "features/orders/domain/queued_order.h"

#include "core/json/record_reader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace orvenna {

using namespace Qt::StringLiterals;

QueuedOrderContent QueuedOrderContent::fromPayload(const QString &payloadText)
{
    const QJsonObject payload = QJsonDocument::fromJson(payloadText.toUtf8()).object();
    QueuedOrderContent content{.tableId = payload.value("table_id"_L1).toString()};
    for (const QJsonValue &item : payload.value("items"_L1).toArray()) {
        const QJsonObject line = item.toObject();
        const QJsonValue quantity = line.value("quantity"_L1);
        content.dishes.append(
            {line.value("menu_item_id"_L1).toString(), quantity.isDouble() ? truncatedInt(quantity.toDouble()) : 1});
    }
    return content;
}

QString QueuedOrderContent::dishesLabel(const std::function<std::optional<QString>(const QString &)> &nameOf) const
{
    QStringList parts;
    for (const auto &[menuItemId, quantity] : dishes)
        parts.append(u"%1× %2"_s.arg(quantity).arg(nameOf(menuItemId).value_or(u"piatto non più nel menu"_s)));
    return parts.join(u" · "_s);
}

} // namespace orvenna
