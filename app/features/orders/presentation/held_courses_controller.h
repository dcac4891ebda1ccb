#pragma once

#include "core/supabase/live_list_feed.h"
#include "features/orders/domain/order.h"
#include "features/restaurant/application/page_follower.h"
#include "shared/ui/page_controller.h"
#include "shared/ui/row_list_model.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace orvenna {

// The dining room's orders with a course waiting for «marcia», and the press that sends
// the next one to the kitchen («Marcia i secondi»).
class HeldCoursesController : public PageController {
    Q_OBJECT
    QML_ELEMENT
    // Roles orderId, title ("Tavolo 5 · #12"), waiting ("2× Tagliata · 1× Tiramisù"),
    // action ("Marcia i secondi") and busy, oldest order first.
    Q_PROPERTY(RowListModel *orders READ orders CONSTANT)

public:
    // The program's context unless a test hands in its own.
    explicit HeldCoursesController(AppContext &app = AppContext::current(), QObject *parent = nullptr);
    ~HeldCoursesController() override;

    RowListModel *orders() { return &m_orders; }

    // Sends the order's next waiting course to the kitchen.
    Q_INVOKABLE void fire(const QString &orderId);

    struct Row {
        Order order;
        bool busy = false;
    };

private:
    void showRows() override;

    QList<Order> m_held;
    RecordListModel<Row> m_orders;
    PageFollower<FeedFamilyProvider<LiveListValue<Order>>> m_source;
};

} // namespace orvenna
