#pragma once

#include "features/menu/domain/menu_item.h"
#include "features/orders/domain/order.h"

#include <QSet>
#include <QString>

namespace orvenna {

// What the kitchen hears of an order: number, table, covers, each dish to make with its
// changes and note, the dishes waiting for «marcia», the warning of its allergens, then
// the order's note.
QString orderSpeech(const Order &order, const QList<Allergen> &allergens = {});

// «Attenzione, allergeni: glutine, latte.»; empty without allergens.
QString allergenWarning(const QList<Allergen> &allergens);

// Tells which orders of each new list of the board arrived since the list before. The
// first list only sets what is known: orders already there when the board opens are not
// announced. An order that leaves and comes back is new again.
class OrderArrivals {
public:
    // The orders of `orders` not in the list before, in its order.
    QList<Order> arrivedIn(const QList<Order> &orders);
    // Takes the list as known without announcing anything (reading aloud switched).
    void acknowledge(const QList<Order> &orders);

private:
    bool m_started = false;
    QSet<QString> m_known;
};

} // namespace orvenna
