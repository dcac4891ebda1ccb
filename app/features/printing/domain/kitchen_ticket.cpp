#include "features/printing/domain/kitchen_ticket.h"

#include "features/kitchen/domain/order_allergens.h"
#include "features/printing/domain/escpos.h"

#include <QStringList>

namespace orvenna {

using namespace Qt::StringLiterals;
using escpos::Size;

namespace {

QString allergenNames(const QList<Allergen> &allergens)
{
    QStringList names;
    for (const Allergen &allergen : allergens)
        names.append(allergen.spokenName());
    return names.join(u", "_s);
}

void writeItem(escpos::TicketWriter &ticket, const OrderItem &item)
{
    ticket.size(Size::large).bold(true).line(QString::number(item.quantity) + u"× "_s + item.itemNameSnapshot);
    ticket.size(Size::tall).bold(false);
    if (const QStringList changes = labelsOf(item.modifications); !changes.isEmpty())
        ticket.line(u"  "_s + changes.join(u" · "_s));
    if (!item.notes.isEmpty())
        ticket.line(u"  Note: "_s + item.notes);
    if (!item.allergens.isEmpty())
        ticket.line(u"  Allergeni: "_s + allergenNames(item.allergens));
}

} // namespace

QByteArray kitchenTicket(const Order &order, TicketCopy copy)
{
    escpos::TicketWriter ticket;
    if (copy == TicketCopy::copy)
        ticket.centred(true).size(Size::large).bold(true).line(u"COPIA"_s).centred(false);
    const QString table = order.tableNumber ? QString::number(*order.tableNumber) : u"?"_s;
    ticket.size(Size::large).bold(true).line(u"TAVOLO "_s + table);
    ticket.size(Size::tall).bold(false);
    ticket.line(
        u"Ordine #"_s + QString::number(order.orderNumber) + u" · ore "_s + order.createdAt.toString(u"HH:mm"_s));
    ticket.line(QString::number(order.covers) + u" coperti"_s);
    if (const QList<Allergen> allergens = orderAllergens(order); !allergens.isEmpty())
        ticket.bold(true).line(u"ALLERGENI: "_s + allergenNames(allergens)).bold(false);
    for (const Course course : allCourses()) {
        QList<OrderItem> items = order.items;
        items.removeIf([course](const OrderItem &item) { return item.course != course; });
        if (items.isEmpty())
            continue;
        const bool waits = std::any_of(items.cbegin(), items.cend(), [](const OrderItem &item) { return item.held; });
        ticket.rule();
        ticket.size(Size::tall)
            .bold(true)
            .line(courseName(course).toUpper() + (waits ? u" (attende «marcia»)"_s : QString()));
        for (const OrderItem &item : std::as_const(items))
            writeItem(ticket, item);
    }
    ticket.rule();
    if (!order.notes.isEmpty())
        ticket.size(Size::tall).bold(true).line(u"Note ordine: "_s + order.notes).bold(false);
    return ticket.cut();
}

QByteArray testTicket(const QString &restaurantName, const QDateTime &at)
{
    escpos::TicketWriter ticket;
    ticket.centred(true).size(Size::large).bold(true).line(u"Stampa di prova"_s);
    ticket.size(Size::tall).bold(false).line(restaurantName).line(at.toString(u"dd/MM/yyyy HH:mm"_s));
    ticket.rule().size(Size::tall).line(u"àèéìòù ÀÈÉÌÒÙ « » € 12,50"_s).centred(false);
    return ticket.cut();
}

} // namespace orvenna
