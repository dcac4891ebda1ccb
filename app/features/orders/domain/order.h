#pragma once

#include "features/menu/domain/menu_item.h"
#include "features/orders/domain/course.h"
#include "features/orders/domain/order_modification.h"
#include "features/orders/domain/order_status.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace orvenna {

// One row of "order_items" with its modifications.
struct OrderItem {
    QString id;
    QString orderId;
    std::optional<QString> menuItemId;
    QString itemNameSnapshot; // the dish name when it was ordered
    std::optional<double> unitPriceSnapshot;
    int quantity = 1;
    OrderItemStatus status = OrderItemStatus::pending;
    QString notes;
    QList<OrderModification> modifications;
    // The dish's allergens as the menu links them when the order is read (embedded
    // "menu_items" → "menu_item_allergens"); none when the dish is gone.
    QList<Allergen> allergens;
    // The course it goes with; a row that names none (a backend without courses) is a
    // primo, fired with the order.
    Course course = Course::primi;
    // Its course waits for «marcia»: "fired_at" is null. A backend without courses sends
    // no "fired_at", and every line is made at once.
    bool held = false;

    static OrderItem fromMap(const QJsonObject &row);
};

// One row of "orders" with its items and the number of its table.
struct Order {
    QString id;
    QString restaurantId;
    QString tableId;
    int orderNumber = 0;
    OrderStatus status = OrderStatus::cancelled;
    int covers = 0;
    QString notes;
    QDateTime createdAt; // local time
    QList<OrderItem> items;
    std::optional<int> tableNumber;
    // When its latest departure not yet handed to the table was made (embedded
    // "kitchen_departures"); none when nothing of it waits at the pass.
    std::optional<QDateTime> outgoingSince;

    // Dishes, not lines.
    int itemCount() const;
    // The lines the kitchen makes now, and those waiting for «marcia».
    QList<OrderItem> firedItems() const;
    QList<OrderItem> heldItems() const;
    // The first course still waiting, if any: what «marcia» sends next.
    std::optional<Course> nextHeldCourse() const;

    static Order fromMap(const QJsonObject &row);
};

} // namespace orvenna
