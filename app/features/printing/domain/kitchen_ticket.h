#pragma once

#include "features/orders/domain/order.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace orvenna {

enum class TicketCopy { original, copy };

// The order's kitchen ticket in ESC/POS: «COPIA» first on a reprint; the table, the
// order's number, time and covers; the allergens of the whole order; then the dishes
// course by course, each with its changes, notes and allergens, a course that waits
// for «marcia» saying so. Table and dishes print in double size, the rest double height.
QByteArray kitchenTicket(const Order &order, TicketCopy copy = TicketCopy::original);

// The «Stampa di prova» slip: the restaurant, the time, and a line with every accent
// and "€", so a wrong code page shows at once.
QByteArray testTicket(const QString &restaurantName, const QDateTime &at);

} // namespace orvenna
