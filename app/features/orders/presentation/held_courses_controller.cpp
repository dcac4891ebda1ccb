#include "features/orders/presentation/held_courses_controller.h"

#include "core/errors/app_exception.h"
#include "shared/ui/app_context.h"
#include "shared/ui/message_bar.h"

#include <QPointer>

#include <algorithm>

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

QString tableOf(const Order &order)
{
    return order.tableNumber ? QString::number(*order.tableNumber) : u"?"_s;
}

} // namespace

HeldCoursesController::HeldCoursesController(QObject *parent)
    : QObject(parent)
    , m_app(AppContext::current())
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
    , m_source(m_app.state, activeOrdersProvider, [this] { showOrders(); })
{
}

HeldCoursesController::~HeldCoursesController() = default;

void HeldCoursesController::showOrders()
{
    m_held.clear();
    if (!m_source.restaurantId().isEmpty()) {
        const auto orders = m_source.value();
        if (orders.value() && !orders.error()) {
            for (const Order &order : orders.value()->items) {
                if (order.nextHeldCourse())
                    m_held.append(order);
            }
        }
    }
    QList<Row> rows;
    for (const Order &order : std::as_const(m_held))
        rows.append({order, m_busy.contains(order.id)});
    m_orders.setRecords(rows);
}

void HeldCoursesController::fire(const QString &orderId)
{
    const auto order = std::find_if(
        m_held.cbegin(), m_held.cend(), [&orderId](const Order &held) { return held.id == orderId; });
    if (order != m_held.cend() && !m_busy.contains(orderId))
        runFire(*order, *order->nextHeldCourse());
}

QCoro::Task<> HeldCoursesController::runFire(Order order, Course course)
{
    QPointer<HeldCoursesController> self(this);
    AppContext &app = m_app;
    const QString restaurantId = m_source.restaurantId();
    m_busy.insert(order.id);
    showOrders();
    try {
        co_await app.state.read(ordersRepositoryProvider)->fireCourse(order.id, restaurantId, course);
        app.messages.showMessage(u"Tavolo "_s + tableOf(order) + u": marciano "_s + courseWithArticle(course) + u'.');
    } catch (...) {
        app.messages.showAppError(std::current_exception(), [self, id = order.id] {
            if (self)
                self->fire(id);
        });
    }
    if (self) {
        self->m_busy.remove(order.id);
        self->showOrders();
    }
}

} // namespace orvenna
