#pragma once

#include "features/orders/domain/order.h"

#include <QList>
#include <QString>

namespace orvenna {

// The board's all-day counts, so a cook can batch: how many of each dish are still to be
// made across the orders not yet out (a course waiting for «marcia» is not), most first, then by name («4 carbonara · 2
// amatriciana»). Empty when nothing is waiting.
QString preparationCounts(const QList<Order> &orders);

} // namespace orvenna
