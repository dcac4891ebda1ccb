#include "features/kitchen/presentation/kitchen_orders_page_controller.h"

#include "core/errors/app_exception.h"
#include "features/kitchen/domain/order_allergens.h"
#include "features/kitchen/domain/preparation_counts.h"
#include "features/kitchen/domain/recall_window.h"
#include "features/menu/presentation/allergen_marks.h"
#include "features/orders/application/orders_providers.h"
#include "features/orders/data/orders_repository.h"
#include "features/orders/domain/order_texts.h"
#include "features/restaurant/application/restaurant_providers.h"
#include "features/speech/application/speech_providers.h"
#include "shared/ui/app_context.h"
#include "shared/ui/formatters.h"
#include "shared/ui/message_bar.h"
#include "shared/ui/property_update.h"

#include <QPointer>
#include <QVariantMap>

#include <algorithm>

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

QVariantList itemRows(const QList<OrderItem> &items)
{
    QVariantList rows;
    for (const OrderItem &item : items) {
        rows.append(QVariantMap{{u"line"_s, QString::number(item.quantity) + u"× "_s + item.itemNameSnapshot},
            {u"ready"_s, item.status == OrderItemStatus::ready},
            {u"details"_s, labelsOf(item.modifications).join(u" · "_s)},
            {u"note"_s, item.notes.isEmpty() ? QString() : u"Note: "_s + item.notes},
            {u"allergens"_s, allergenMarks(item.allergens)}, {u"course"_s, courseName(item.course)}});
    }
    return rows;
}

QString tableOf(const Order &order)
{
    return order.tableNumber ? QString::number(*order.tableNumber) : u"?"_s;
}

QList<RecordListModel<KitchenOrdersPageController::Card>::Column> cardColumns()
{
    using Card = KitchenOrdersPageController::Card;
    return {
        {"orderId", [](const Card &card) { return card.order.id; }},
        {"title",
            [](const Card &card) {
                return u"TAVOLO "_s + tableOf(card.order);
            }},
        {"number", [](const Card &card) { return u"#"_s + QString::number(card.order.orderNumber); }},
        {"detail",
            [](const Card &card) {
                return formatTime(card.order.createdAt) + u" · "_s + QString::number(card.order.covers)
                    + u" coperti · "_s + dishCountText(card.order.itemCount());
            }},
        {"notes",
            [](const Card &card) { return card.order.notes.isEmpty() ? QString() : u"Note: "_s + card.order.notes; }},
        {"items",
            [](const Card &card) {
                // What a course already served leaves on the order is no work for the pass.
                QList<OrderItem> toMake = card.order.firedItems();
                toMake.removeIf([](const OrderItem &item) { return item.status == OrderItemStatus::delivered; });
                return itemRows(toMake);
            }},
        {"waiting", [](const Card &card) { return itemRows(card.order.heldItems()); }},
        {"allergens", [](const Card &card) { return allergenMarks(card.allergens); }},
        {"alert", [](const Card &card) { return card.alert; }},
        {"outgoing", [](const Card &card) { return card.order.status == OrderStatus::outForDelivery; }},
        {"recallable", [](const Card &card) { return card.recallable; }},
        {"busy", [](const Card &card) { return card.busy; }},
    };
}

QList<RecordListModel<KitchenOrdersPageController::Card>::Column> recallColumns()
{
    using Card = KitchenOrdersPageController::Card;
    return {
        {"orderId", [](const Card &card) { return card.order.id; }},
        {"title",
            [](const Card &card) {
                return u"Tavolo "_s + tableOf(card.order) + u" · #"_s + QString::number(card.order.orderNumber);
            }},
        {"since", [](const Card &card) { return u"uscito alle "_s + formatTime(*card.order.outgoingSince); }},
        {"busy", [](const Card &card) { return card.busy; }},
    };
}

} // namespace

KitchenOrdersPageController::KitchenOrdersPageController(QObject *parent)
    : QObject(parent)
    , m_app(AppContext::current())
    , m_toPrepare(cardColumns())
    , m_outgoing(cardColumns())
    , m_recallable(recallColumns())
    , m_clock([] { return QDateTime::currentDateTime(); })
{
    m_tick.setInterval(30 * 1000);
    connect(&m_tick, &QTimer::timeout, this, &KitchenOrdersPageController::refreshClock);
    m_tick.start();
    m_session = m_app.state.watch(restaurantSessionProvider, [this] { followSession(); });
    followSession();
}

KitchenOrdersPageController::~KitchenOrdersPageController() = default;

void KitchenOrdersPageController::followSession()
{
    const auto session = knownRestaurantSession(m_app.state);
    updateProperty(this, m_canCancel, session && session->member.hasPermission(permissions::ordersCancel),
        &KitchenOrdersPageController::canCancelChanged);
    const QString restaurant = session ? session->restaurant.id : QString();
    if (restaurant != m_restaurantId) {
        m_restaurantId = restaurant;
        m_busy.clear();
        m_seen.clear();
        m_arrivals = {};
        m_firings = {};
        m_source = restaurant.isEmpty() ? Subscription() : m_app.state.watch(activeOrdersProvider, restaurant, [this] {
            const auto orders = m_app.state.read(activeOrdersProvider, m_restaurantId);
            if (orders.value() && !orders.error())
                announceArrivals(orders.value()->items);
            showOrders();
        });
        // A board opened on a list already read (back from another tab) knows it now:
        // otherwise the first order to arrive would be taken for the opening list, unsaid.
        if (!restaurant.isEmpty()) {
            const auto orders = m_app.state.read(activeOrdersProvider, restaurant);
            if (orders.value() && !orders.error()) {
                m_arrivals.acknowledge(orders.value()->items);
                m_firings.firedIn(orders.value()->items);
            }
        }
    }
    showOrders();
}

void KitchenOrdersPageController::showOrders()
{
    State state = State::NoSession;
    bool interrupted = false;
    QString interruption;
    QString updatedAt;
    m_orders.clear();
    if (!m_restaurantId.isEmpty()) {
        const auto orders = m_app.state.read(activeOrdersProvider, m_restaurantId);
        state = orders.error() ? State::Error : State::Loading;
        if (orders.value() && !orders.error()) {
            m_orders = orders.value()->items;
            state = m_orders.isEmpty() ? State::Empty : State::Ready;
            interrupted = orders.value()->health == FeedHealth::interrupted;
            interruption = orders.value()->refusal;
            updatedAt = orders.value()->readAt.toString(u"HH:mm:ss"_s);
        }
    }
    const QDateTime now = m_clock();
    QList<Card> toPrepare, outgoing, recallable;
    for (const Order &order : std::as_const(m_orders)) {
        Card card{order, orderAllergens(order), m_busy.contains(order.id)};
        card.alert = !card.allergens.isEmpty() && !m_seen.contains(order.id);
        card.recallable = recallableAt(order, now);
        (order.status == OrderStatus::outForDelivery ? outgoing : toPrepare).append(card);
    }
    for (const Order &order : recallableOrders(m_orders, now))
        recallable.append({order, {}, m_busy.contains(order.id)});
    m_toPrepare.setRecords(toPrepare);
    m_outgoing.setRecords(outgoing);
    m_recallable.setRecords(recallable);
    updateProperty(this, m_state, state, &KitchenOrdersPageController::stateChanged);
    updateProperty(this, m_counts, preparationCounts(m_orders), &KitchenOrdersPageController::countsChanged);
    if (interrupted != m_interrupted || interruption != m_interruption || updatedAt != m_updatedAt) {
        m_interrupted = interrupted;
        m_interruption = interruption;
        m_updatedAt = updatedAt;
        emit feedChanged();
    }
}

void KitchenOrdersPageController::announceArrivals(const QList<Order> &orders)
{
    const QList<Order> arrived = m_arrivals.arrivedIn(orders);
    const QString fired = m_firings.firedIn(orders);
    QStringList speeches;
    for (const Order &order : arrived)
        speeches.append(speechOf(order));
    if (!fired.isEmpty())
        speeches.append(fired);
    if (m_readAloud && !speeches.isEmpty())
        m_app.state.read(ttsServiceProvider)->speak(speeches.join(u' '));
}

void KitchenOrdersPageController::setClock(std::function<QDateTime()> clock)
{
    m_clock = std::move(clock);
    showOrders();
}

void KitchenOrdersPageController::setReadAloud(bool readAloud)
{
    m_arrivals.acknowledge(m_orders);
    m_firings.firedIn(m_orders);
    updateProperty(this, m_readAloud, readAloud, &KitchenOrdersPageController::readAloudChanged);
}

std::optional<Order> KitchenOrdersPageController::orderOf(const QString &orderId) const
{
    const auto found
        = std::find_if(m_orders.cbegin(), m_orders.cend(), [&](const Order &order) { return order.id == orderId; });
    return found == m_orders.cend() ? std::nullopt : std::optional<Order>(*found);
}

void KitchenOrdersPageController::retry()
{
    if (!m_restaurantId.isEmpty())
        m_app.state.invalidate(activeOrdersProvider, m_restaurantId);
}

void KitchenOrdersPageController::speak(const QString &orderId)
{
    if (const std::optional<Order> order = orderOf(orderId))
        m_app.state.read(ttsServiceProvider)->speak(speechOf(*order));
}

void KitchenOrdersPageController::acknowledgeAllergens(const QString &orderId)
{
    if (!m_seen.contains(orderId)) {
        m_seen.insert(orderId);
        showOrders();
    }
}

QString KitchenOrdersPageController::speechOf(const Order &order)
{
    return orderSpeech(order, orderAllergens(order)).trimmed();
}

void KitchenOrdersPageController::markOutgoing(const QString &orderId)
{
    const std::optional<Order> order = orderOf(orderId);
    if (order && order->tableNumber && !m_busy.contains(orderId))
        runMarkOutgoing(*order);
}

void KitchenOrdersPageController::recall(const QString &orderId)
{
    const std::optional<Order> order = orderOf(orderId);
    if (order && order->status == OrderStatus::outForDelivery && !m_busy.contains(orderId))
        runRecall(*order);
}

void KitchenOrdersPageController::cancel(const QString &orderId, const QString &reason)
{
    if (m_canCancel && !m_busy.contains(orderId))
        runCancel(orderId, reason);
}

QCoro::Task<> KitchenOrdersPageController::runMarkOutgoing(Order order)
{
    QPointer<KitchenOrdersPageController> self(this);
    AppContext &app = m_app;
    m_busy.insert(order.id);
    showOrders();
    try {
        co_await app.state.read(ordersRepositoryProvider)->markOutgoing(order.id, m_restaurantId, *order.tableNumber);
        app.messages.showMessage(
            u"Sala avvisata: tavolo "_s + QString::number(*order.tableNumber) + u" in uscita, pronta da ritirare."_s);
    } catch (...) {
        app.messages.showMessage(AppException::from(std::current_exception()).message());
    }
    if (self) {
        self->m_busy.remove(order.id);
        self->showOrders();
    }
}

QCoro::Task<> KitchenOrdersPageController::runRecall(Order order)
{
    QPointer<KitchenOrdersPageController> self(this);
    AppContext &app = m_app;
    m_busy.insert(order.id);
    showOrders();
    try {
        co_await app.state.read(ordersRepositoryProvider)->recallOrder(order.id, m_restaurantId);
        app.messages.showMessage(u"Ordine #"_s + QString::number(order.orderNumber) + u" richiamato in preparazione."_s);
    } catch (...) {
        app.messages.showMessage(AppException::from(std::current_exception()).message());
    }
    if (self) {
        self->m_busy.remove(order.id);
        self->showOrders();
    }
}

QCoro::Task<> KitchenOrdersPageController::runCancel(QString orderId, QString reason)
{
    AppContext &app = m_app;
    try {
        co_await app.state.read(ordersRepositoryProvider)->cancelOrder(orderId, reason, m_restaurantId);
    } catch (...) {
        app.messages.showMessage(AppException::from(std::current_exception()).message());
    }
}

} // namespace orvenna
