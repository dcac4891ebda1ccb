#include "features/orders/domain/order_status.h"

#include <array>

namespace orvenna {

namespace {

struct StatusText {
    OrderStatus status;
    const char16_t *wire;
    const char16_t *label;
};

constexpr std::array<StatusText, 9> kStatusTexts{{
    {OrderStatus::draft, u"DRAFT", u"Bozza"},
    {OrderStatus::submitted, u"SUBMITTED", u"Nuovo"},
    {OrderStatus::accepted, u"ACCEPTED", u"Accettato"},
    {OrderStatus::inPreparation, u"IN_PREPARATION", u"In preparazione"},
    {OrderStatus::partiallyReady, u"PARTIALLY_READY", u"Parzialmente pronto"},
    {OrderStatus::ready, u"READY", u"Pronto"},
    {OrderStatus::outForDelivery, u"OUT_FOR_DELIVERY", u"In uscita"},
    {OrderStatus::delivered, u"DELIVERED", u"Consegnato"},
    {OrderStatus::cancelled, u"CANCELLED", u"Annullato"},
}};

const StatusText &textOf(OrderStatus status)
{
    return kStatusTexts[static_cast<std::size_t>(status)];
}

} // namespace

OrderStatus parseOrderStatus(const QString &wire)
{
    for (const StatusText &text : kStatusTexts) {
        if (wire == QStringView(text.wire))
            return text.status;
    }
    return OrderStatus::cancelled;
}

QString orderStatusWire(OrderStatus status)
{
    return QString::fromUtf16(textOf(status).wire);
}

QString orderStatusLabel(OrderStatus status)
{
    return QString::fromUtf16(textOf(status).label);
}

const QStringList &activeOrderStatusWires()
{
    static const QStringList wires = {
        orderStatusWire(OrderStatus::submitted),
        orderStatusWire(OrderStatus::accepted),
        orderStatusWire(OrderStatus::inPreparation),
        orderStatusWire(OrderStatus::partiallyReady),
        orderStatusWire(OrderStatus::ready),
        orderStatusWire(OrderStatus::outForDelivery),
    };
    return wires;
}

OrderItemStatus parseOrderItemStatus(const QString &wire)
{
    if (wire == u"ACCEPTED")
        return OrderItemStatus::accepted;
    if (wire == u"IN_PREPARATION")
        return OrderItemStatus::inPreparation;
    if (wire == u"READY")
        return OrderItemStatus::ready;
    if (wire == u"OUTGOING")
        return OrderItemStatus::outgoing;
    if (wire == u"DELIVERED")
        return OrderItemStatus::delivered;
    if (wire == u"CANCELLED")
        return OrderItemStatus::cancelled;
    return OrderItemStatus::pending;
}

} // namespace orvenna
