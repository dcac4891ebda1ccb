#pragma once

#include <QJsonObject>
#include <QString>

namespace orvenna {

// One row of "tables": a physical table, known to the staff by its number.
struct RestaurantTable {
    QString id;
    QString restaurantId;
    int tableNumber = 0;
    int capacity = 4; // seats ("coperti")
    bool active = true; // an inactive table is shown but cannot take an order

    static RestaurantTable fromMap(const QJsonObject &row);
};

} // namespace orvenna
