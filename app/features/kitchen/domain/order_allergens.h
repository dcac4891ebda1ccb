#pragma once

#include "features/orders/domain/order.h"

#include <QList>

namespace orvenna {

// The allergens of all an order's dishes, each once, in the order the dishes first bring
// them. A change such as «senza» hides none: only the cook judges what is left on the plate.
QList<Allergen> orderAllergens(const Order &order);

} // namespace orvenna
