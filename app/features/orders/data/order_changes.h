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

    // The order of every line heard of on the channel: a modification arrives right
    // after its new line, before the line's order has been read.
    QHash<QString, QString> m_lineOrders;
};

} // namespace orvenna
