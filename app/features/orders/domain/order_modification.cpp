#include "features/orders/domain/order_modification.h"

#include "core/json/record_reader.h"

namespace orvenna {

using namespace Qt::StringLiterals;

QJsonObject OrderModification::toJson() const
{
    return {
        {"type"_L1, type},
        {"value"_L1, value},
        {"price_modifier"_L1, priceModifier},
        {"quantity_affected"_L1, quantityAffected},
    };
}

OrderModification OrderModification::fromMap(const QJsonObject &map)
{
    const RecordReader r(map, "OrderModification");
    return {
        .type = r.text("type"_L1, u"NOTE"_s),
        .value = r.text("value"_L1),
        .priceModifier = r.real("price_modifier"_L1, 0.0),
        .quantityAffected = r.integer("quantity_affected"_L1, 1),
    };
}

QStringList labelsOf(const QList<OrderModification> &modifications)
{
    QStringList labels;
    for (const OrderModification &modification : modifications)
        labels.append(modification.label());
    return labels;
}

QString OrderModification::label() const
{
    if (type == u"REMOVE")
        return u"Senza "_s + value;
    if (type == u"ADD")
        return u"Con "_s + value;
    return value;
}

} // namespace orvenna
