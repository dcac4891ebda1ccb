#pragma once

#include "features/orders/domain/order.h"

#include <QString>

namespace orvenna {

// "1 piatto", "3 piatti".
QString dishCountText(int count);

// The dishes of an order on one line, in order: "2× Carbonara · 1× Tiramisù".
QString dishesSummary(const Order &order);

} // namespace orvenna
