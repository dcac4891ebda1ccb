#include "features/orders/presentation/outgoing_orders_page_controller.h"

#include "features/orders/application/orders_actions.h"
#include "features/orders/application/orders_providers.h"
#include "features/orders/domain/departure_wait.h"
#include "features/orders/domain/order_texts.h"
#include "shared/ui/app_context.h"
#include "shared/ui/formatters.h"
#include "shared/ui/run_action.h"

#include <QHash>

namespace orvenna {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

QString subtitleOf(const KitchenDeparture &departure)
{
    if (departure.itemNameSnapshot && !departure.itemNameSnapshot->isEmpty())
        return *departure.itemNameSnapshot;
    return departure.departureType == u"ITEM_OUTGOING" ? u"Portata"_s : u"Ordine completo"_s;
}

} // namespace

OutgoingOrdersPageController::OutgoingOrdersPageController(AppContext &app, QObject *parent)
    : PageController(app, parent)
    , m_clock([] { return QDateTime::currentDateTime(); })
    , m_departures({
          {"departureId", [](const Card &card) { return card.departure.id; }},
          {"tableLabel",
              [](const Card &card) {
                  return card.departure.tableNumber ? QString::number(*card.departure.tableNumber) : u"?"_s;
              }},
          {"subtitle", [](const Card &card) { return subtitleOf(card.departure); }},
          {"acknowledged", [](const Card &card) { return card.departure.acknowledgedAt.has_value(); }},
          // The page colours it in the theme's tone: green, orange, red.
          {"waitLevel",
              [](const Card &card) {
                  return static_cast<int>(
                      waitLevelOf(card.departure.elapsedAt(card.now), card.warningMinutes, card.dangerMinutes));
              }},
          {"dishes", [](const Card &card) { return card.dishes; }},
          {"createdLabel", [](const Card &card) { return u"Uscito alle "_s + formatTime(card.departure.createdAt); }},
          {"elapsedLabel", [](const Card &card) { return formatElapsed(card.departure.elapsedAt(card.now)); }},
          {"problemNote", [](const Card &card) { return card.departure.problemNote.value_or(QString()); }},
          {"busy", [](const Card &card) { return card.busy; }},
      })
    , m_source(m_app.state, openDeparturesProvider, [this] { showRows(); })
{
    m_ticker.setInterval(15s);
    connect(&m_ticker, &QTimer::timeout, this, &OutgoingOrdersPageController::tick);
    m_ticker.start();
    m_source.onRestaurantChanged([this] {
        forgetBusyRows();
        followOrders();
    });
    followOrders();
    showRows();
}

OutgoingOrdersPageController::~OutgoingOrdersPageController() = default;

void OutgoingOrdersPageController::setClock(std::function<QDateTime()> clock)
{
    m_clock = std::move(clock);
    showRows();
}

void OutgoingOrdersPageController::tick()
{
    showRows();
}

void OutgoingOrdersPageController::followOrders()
{
    const QString restaurant = m_source.restaurantId();
    m_orders = restaurant.isEmpty() ? Subscription()
                                    : m_app.state.watch(activeOrdersProvider, restaurant, [this] { showRows(); });
}

void OutgoingOrdersPageController::showRows()
{
    QList<Card> cards;
    if (const auto &departures = m_source.data()) {
        const auto &session = m_source.session();
        const int warningMinutes = session ? session->restaurant.warningMinutes() : 3;
        const int dangerMinutes = session ? session->restaurant.dangerMinutes() : 6;
        // One "now" for every card of a redraw.
        const QDateTime now = m_clock();
        const auto orders = m_app.state.read(activeOrdersProvider, m_source.restaurantId());
        QHash<QString, QString> dishesOfOrder;
        if (orders.value())
            for (const Order &order : orders.value()->items)
                dishesOfOrder.insert(order.id, dishesSummary(order));
        for (const KitchenDeparture &departure : departures->items) {
            // A single dish's departure already names it.
            const bool wholeOrder = !departure.itemNameSnapshot || departure.itemNameSnapshot->isEmpty();
            cards.append({departure, now, warningMinutes, dangerMinutes, isRowBusy(departure.id),
                wholeOrder ? dishesOfOrder.value(departure.orderId) : QString()});
        }
    }
    m_departures.setRecords(cards);
    showFollowed(m_source);
}

void OutgoingOrdersPageController::retry()
{
    m_source.reload();
}

void OutgoingOrdersPageController::takeCharge(const QString &departureId)
{
    if (m_source.restaurantId().isEmpty())
        return;
    runOnRow(departureId, OrdersActions::acknowledgeOutgoing(m_app.state, m_source.restaurantId(), departureId),
        [this, departureId] { takeCharge(departureId); });
}

void OutgoingOrdersPageController::deliver(const QString &departureId)
{
    if (m_source.restaurantId().isEmpty())
        return;
    runOnRow(departureId,
        thenTell(m_app.messages, OrdersActions::markDelivered(m_app.state, m_source.restaurantId(), departureId),
            u"Ordine ritirato"_s),
        [this, departureId] { deliver(departureId); });
}

void OutgoingOrdersPageController::reportProblem(const QString &departureId, const QString &note)
{
    if (note.trimmed().isEmpty() || m_source.restaurantId().isEmpty())
        return;
    runAction(this, m_app.messages,
        thenTell(m_app.messages,
            OrdersActions::reportProblem(m_app.state, m_source.restaurantId(), departureId, note.trimmed()),
            u"Problema segnalato alla cucina"_s),
        {.retry = [this, departureId] { emit problemReportRequested(departureId); }});
}

} // namespace orvenna
