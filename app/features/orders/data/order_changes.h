#pragma once

#include "core/supabase/live_rows.h"
#include "features/orders/domain/order.h"

#include <QList>

#include <optional>

namespace orvenna {

// The active order that a change on the orders channel concerns, judged by the change's
// row and the orders held: an order, one of its lines or their modifications, or one
// of its departures. An order that the change shows deleted or no longer active is
// dropped without a read. None when the order cannot be told (a line or modification
// that is not held, a deleted modification or departure).
std::optional<RowTouch> activeOrderTouchedBy(const TableChange &change, const QList<Order> &held);

} // namespace orvenna
