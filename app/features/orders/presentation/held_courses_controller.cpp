#include "features/orders/presentation/held_courses_controller.h"

#include "features/orders/application/orders_actions.h"
#include "features/orders/application/orders_providers.h"
#include "shared/ui/app_context.h"
#include "shared/ui/run_action.h"

#include <algorithm>

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

QString tableOf(const Order &order)
{
    return order.tableNumber ? QString::number(*order.tableNumber) : u"?"_s;
}

} // namespace

HeldCoursesController::HeldCoursesController(AppContext &app, QObject *parent)
    : PageController(app, parent)
    , m_orders({
          {"orderId", [](const Row &row) { return row.order.id; }},
          {"title",
              [](const Row &row) {
                  return u"Tavolo "_s + tableOf(row.order) + u" · #"_s + QString::number(row.order.orderNumber);
              }},
          {"waiting",
              [](const Row &row) {
                  QStringList dishes;
                  for (const OrderItem &item : row.order.heldItems())
                      dishes.append(QString::number(item.quantity) + u"× "_s + item.itemNameSnapshot);
                  return dishes.join(u" · "_s);
              }},
          {"action", [](const Row &row) { return u"Marcia "_s + courseWithArticle(*row.order.nextHeldCourse()); }},
          {"busy", [](const Row &row) { return row.busy; }},
      })
    , m_source(m_app.state, activeOrdersProvider, [this] { showRows(); })
{
    m_source.onRestaurantChanged([this] { forgetBusyRows(); });
    showRows();
}

HeldCoursesController::~HeldCoursesController() = default;

void HeldCoursesController::showRows()
{
    m_held.clear();
    if (const auto &orders = m_source.data()) {
        for (const Order &order : orders->items) {
            if (order.nextHeldCourse())
                m_held.append(order);
        }
    }
    QList<Row> rows;
    for (const Order &order : std::as_const(m_held))
        rows.append({order, isRowBusy(order.id)});
    m_orders.setRecords(rows);
    showFollowed(m_source);
}

void HeldCoursesController::fire(const QString &orderId)
{
    const auto order
        = std::find_if(m_held.cbegin(), m_held.cend(), [&orderId](const Order &held) { return held.id == orderId; });
    if (order == m_held.cend() || isRowBusy(orderId))
        return;
    const Course course = *order->nextHeldCourse();
    runOnRow(orderId,
        thenTell(m_app.messages, OrdersActions::fireCourse(m_app.state, m_source.restaurantId(), orderId, course),
            u"Tavolo "_s + tableOf(*order) + u": marciano "_s + courseWithArticle(course) + u'.'),
        [this, orderId] { fire(orderId); });
}

} // namespace orvenna
