#include "features/kitchen/domain/order_speech.h"

#include <QStringList>

namespace orvenna {

using namespace Qt::StringLiterals;

QString allergenWarning(const QList<Allergen> &allergens)
{
    QStringList names;
    for (const Allergen &allergen : allergens)
        names.append(allergen.spokenName());
    return names.isEmpty() ? QString() : u"Attenzione, allergeni: "_s + names.join(u", "_s) + u"."_s;
}

QString orderSpeech(const Order &order, const QList<Allergen> &allergens)
{
    QString speech = u"Ordine numero "_s + QString::number(order.orderNumber) + u", tavolo "_s
        + (order.tableNumber ? QString::number(*order.tableNumber) : u"sconosciuto"_s) + u", "_s
        + QString::number(order.covers) + u" coperti. "_s;
    for (const OrderItem &item : order.firedItems()) {
        speech += QString::number(item.quantity) + u' ' + item.itemNameSnapshot + u". "_s;
        if (!item.modifications.isEmpty())
            speech += labelsOf(item.modifications).join(u", "_s) + u". "_s;
        if (!item.notes.isEmpty())
            speech += u"Nota: "_s + item.notes + u". "_s;
    }
    QStringList waiting;
    for (const OrderItem &item : order.heldItems())
        waiting.append(QString::number(item.quantity) + u' ' + item.itemNameSnapshot);
    if (!waiting.isEmpty())
        speech += u"In attesa: "_s + waiting.join(u", "_s) + u". "_s;
    if (!allergens.isEmpty())
        speech += allergenWarning(allergens) + u' ';
    if (!order.notes.isEmpty())
        speech += u"Note ordine: "_s + order.notes + u". "_s;
    return speech;
}

QList<Order> OrderArrivals::arrivedIn(const QList<Order> &orders)
{
    QList<Order> arrived;
    if (m_started) {
        for (const Order &order : orders) {
            if (!m_known.contains(order.id))
                arrived.append(order);
        }
    }
    acknowledge(orders);
    return arrived;
}

void OrderArrivals::acknowledge(const QList<Order> &orders)
{
    m_started = true;
    m_known.clear();
    for (const Order &order : orders)
        m_known.insert(order.id);
}

} // namespace orvenna
