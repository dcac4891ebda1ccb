#pragma once

#include "features/orders/application/orders_providers.h"
#include "features/restaurant/application/restaurant_follower.h"
#include "shared/ui/row_list_model.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace orvenna {

class AppContext;

// The dining room's orders with a course waiting for «marcia», and the press that sends
// the next one to the kitchen («Marcia i secondi»).
class HeldCoursesController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Roles orderId, title ("Tavolo 5 · #12"), waiting ("2× Tagliata · 1× Tiramisù"),
    // action ("Marcia i secondi") and busy, oldest order first.
    Q_PROPERTY(RowListModel *orders READ orders CONSTANT)

public:
    explicit HeldCoursesController(QObject *parent = nullptr);
    ~HeldCoursesController() override;

    RowListModel *orders() { return &m_orders; }

    // Sends the order's next waiting course to the kitchen.
    Q_INVOKABLE void fire(const QString &orderId);

    struct Row {
        Order order;
        bool busy = false;
    };

private:
    void showOrders();
    QCoro::Task<> runFire(Order order, Course course);

    AppContext &m_app;
    QList<Order> m_held;
    QSet<QString> m_busy;
    RecordListModel<Row> m_orders;
    RestaurantFollower<decltype(activeOrdersProvider)> m_source;
};

} // namespace orvenna
