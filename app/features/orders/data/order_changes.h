#pragma once

#include "core/supabase/live_rows.h"
#include "features/orders/domain/order.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace orvenna {

// Tells which active order a change on the orders channel concerns: an order, one of
// its lines or their modifications, or one of its departures. An order that the
// change shows deleted or no longer active is dropped without a read. None when the
// order cannot be told (a line or modification of an order not known, a deleted
// modification or departure), which makes the list read itself whole.
class ActiveOrderChanges {
public:
    std::optional<RowTouch> touchedBy(const TableChange &change, const QList<Order> &held);

private:
    std::optional<RowTouch> lineChanged(const TableChange &change, const QList<Order> &held);

    // The order of the line `itemId`, empty when it is not known.
    QString orderOfLine(const QString &itemId, const QList<Order> &held) const;
    void forgetLinesOf(const QString &orderId);
    // Lines the held orders show need no entry of their own.
    void forgetLinesRead(const QList<Order> &held);

    // The order of each line heard of on the channel and not yet read with its order:
    // a modification arrives right after its new line, before the line's order has
    // been read. An entry goes when its order is read or leaves the list, so a long
    // service does not keep one for every dish it ever saw.
    QHash<QString, QString> m_lineOrders;
};

} // namespace orvenna
