#include "features/orders/presentation/outgoing_orders_page_controller.h"

#include "features/orders/application/orders_providers.h"
#include "features/orders/domain/departure_wait.h"
#include "features/orders/domain/order_texts.h"
#include "features/restaurant/application/restaurant_providers.h"
#include "shared/ui/app_context.h"
#include "shared/ui/formatters.h"
#include "shared/ui/message_bar.h"
#include "shared/ui/property_update.h"

#include <QHash>
#include <QPointer>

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

OutgoingOrdersPageController::OutgoingOrdersPageController(QObject *parent)
    : QObject(parent)
    , m_app(AppContext::current())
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
{
    m_ticker.setInterval(15s);
    connect(&m_ticker, &QTimer::timeout, this, &OutgoingOrdersPageController::tick);
    m_ticker.start();
    m_session = m_app.state.watch(restaurantSessionProvider, [this] { followSession(); });
    followSession();
}

OutgoingOrdersPageController::~OutgoingOrdersPageController() = default;

void OutgoingOrdersPageController::setClock(std::function<QDateTime()> clock)
{
    m_clock = std::move(clock);
    showDepartures();
}

void OutgoingOrdersPageController::tick()
{
    showDepartures();
}

void OutgoingOrdersPageController::followSession()
{
    const auto session = knownRestaurantSession(m_app.state);
    const QString restaurant = session ? session->restaurant.id : QString();
    if (session) {
        m_warningMinutes = session->restaurant.warningMinutes();
        m_dangerMinutes = session->restaurant.dangerMinutes();
    }
    if (restaurant != m_restaurantId) {
        m_restaurantId = restaurant;
        m_busy.clear();
        m_source = restaurant.isEmpty()
            ? Subscription()
            : m_app.state.watch(openDeparturesProvider, restaurant, [this] { showDepartures(); });
        // A whole order at the pass is listed by its dishes, which its order holds.
        m_orders = restaurant.isEmpty()
            ? Subscription()
            : m_app.state.watch(activeOrdersProvider, restaurant, [this] { showDepartures(); });
    }
    showDepartures();
}

void OutgoingOrdersPageController::showDepartures()
{
    if (m_restaurantId.isEmpty()) {
        m_departures.setRecords({});
        updateProperty(this, m_state, State::NoSession, &OutgoingOrdersPageController::stateChanged);
        return;
    }
    const auto departures = m_app.state.read(openDeparturesProvider, m_restaurantId);
    QList<Card> cards;
    if (departures.value() && !departures.error()) {
        // One "now" for every card of a redraw.
        const QDateTime now = m_clock();
        const auto orders = m_app.state.read(activeOrdersProvider, m_restaurantId);
        QHash<QString, QString> dishesOfOrder;
        if (orders.value())
            for (const Order &order : orders.value()->items)
                dishesOfOrder.insert(order.id, dishesSummary(order));
        for (const KitchenDeparture &departure : departures.value()->items) {
            // A single dish's departure already names it.
            const bool wholeOrder = !departure.itemNameSnapshot || departure.itemNameSnapshot->isEmpty();
            cards.append({departure, now, m_warningMinutes, m_dangerMinutes, m_busy.contains(departure.id),
                wholeOrder ? dishesOfOrder.value(departure.orderId) : QString()});
        }
    }
    m_departures.setRecords(cards);
    State state = State::Loading;
    if (departures.error())
        state = State::Error;
    else if (departures.value())
        state = cards.isEmpty() ? State::Empty : State::Ready;
    updateProperty(this, m_state, state, &OutgoingOrdersPageController::stateChanged);
}

void OutgoingOrdersPageController::retry()
{
    if (!m_restaurantId.isEmpty())
        m_app.state.invalidate(openDeparturesProvider, m_restaurantId);
}

void OutgoingOrdersPageController::takeCharge(const QString &departureId)
{
    runTakeCharge(departureId);
}

void OutgoingOrdersPageController::deliver(const QString &departureId)
{
    runDeliver(departureId);
}

void OutgoingOrdersPageController::reportProblem(const QString &departureId, const QString &note)
{
    if (!note.trimmed().isEmpty())
        runReportProblem(departureId, note.trimmed());
}

QCoro::Task<> OutgoingOrdersPageController::runTakeCharge(QString departureId)
{
    QPointer<OutgoingOrdersPageController> self(this);
    AppContext &app = m_app;
    m_busy.insert(departureId);
    showDepartures();
    try {
        co_await app.state.read(ordersRepositoryProvider)->acknowledgeOutgoing(departureId, m_restaurantId);
    } catch (...) {
        if (self)
            app.messages.showAppError(std::current_exception(), [self, departureId] {
                if (self)
                    self->takeCharge(departureId);
            });
    }
    if (self) {
        self->m_busy.remove(departureId);
        self->showDepartures();
    }
}

QCoro::Task<> OutgoingOrdersPageController::runDeliver(QString departureId)
{
    QPointer<OutgoingOrdersPageController> self(this);
    AppContext &app = m_app;
    m_busy.insert(departureId);
    showDepartures();
    try {
        co_await app.state.read(ordersRepositoryProvider)->markDelivered(departureId, m_restaurantId);
        app.messages.showMessage(u"Ordine ritirato"_s);
    } catch (...) {
        if (self)
            app.messages.showAppError(std::current_exception(), [self, departureId] {
                if (self)
                    self->deliver(departureId);
            });
    }
    if (self) {
        self->m_busy.remove(departureId);
        self->showDepartures();
    }
}

QCoro::Task<> OutgoingOrdersPageController::runReportProblem(QString departureId, QString note)
{
    QPointer<OutgoingOrdersPageController> self(this);
    AppContext &app = m_app;
    try {
        co_await app.state.read(ordersRepositoryProvider)->reportProblem(departureId, note, m_restaurantId);
        app.messages.showMessage(u"Problema segnalato alla cucina"_s);
    } catch (...) {
        if (self)
            app.messages.showAppError(std::current_exception(), [self, departureId] {
                if (self)
                    emit self->problemReportRequested(departureId);
            });
    }
}

} // namespace orvenna
