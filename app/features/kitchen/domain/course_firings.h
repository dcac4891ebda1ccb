#pragma once

#include "features/orders/domain/order.h"

#include <QSet>
#include <QString>

namespace orvenna {

// Tells, list after list of the board, which waiting lines were fired meanwhile, as the
// sentence the board says: «Tavolo 5, marciano i secondi: 2 Tagliata.» The first list
// only sets what waits; an order that arrives is announced as a whole, not here.
class CourseFirings {
public:
    QString firedIn(const QList<Order> &orders);

private:
    QSet<QString> m_held;
};

} // namespace orvenna
