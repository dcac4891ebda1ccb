#include "features/kitchen/presentation/kitchen_orders_page_controller.h"

#include "features/kitchen/domain/order_allergens.h"
#include "features/kitchen/domain/preparation_counts.h"
#include "features/kitchen/domain/recall_window.h"
#include "features/menu/presentation/allergen_marks.h"
#include "features/orders/application/orders_actions.h"
#include "features/orders/application/orders_providers.h"
#include "features/orders/domain/order_texts.h"
#include "features/speech/application/speech_providers.h"
#include "shared/ui/app_context.h"
#include "shared/ui/formatters.h"
#include "shared/ui/property_update.h"
#include "shared/ui/run_action.h"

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
        {"title", [](const Card &card) { return u"TAVOLO "_s + tableOf(card.order); }},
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

KitchenOrdersPageController::KitchenOrdersPageController(AppContext &app, QObject *parent)
    : PageController(app, parent)
    , m_toPrepare(cardColumns())
    , m_outgoing(cardColumns())
    , m_recallable(recallColumns())
    , m_clock([] { return QDateTime::currentDateTime(); })
    , m_source(m_app.state, activeOrdersProvider, [this] {
        const auto orders = m_app.state.read(activeOrdersProvider, m_source.restaurantId());
        if (orders.value() && !orders.error())
            announceArrivals(orders.value()->items);
        showRows();
    })
{
    m_tick.setInterval(30 * 1000);
    connect(&m_tick, &QTimer::timeout, this, &KitchenOrdersPageController::refreshClock);
    m_tick.start();
    m_source.onRestaurantChanged([this] { startRestaurant(); });
    startRestaurant();
    showRows();
}

KitchenOrdersPageController::~KitchenOrdersPageController() = default;

void KitchenOrdersPageController::startRestaurant()
{
    forgetBusyRows();
    m_seen.clear();
    m_arrivals = {};
    m_firings = {};
    if (m_source.restaurantId().isEmpty())
        return;
    const auto orders = m_app.state.read(activeOrdersProvider, m_source.restaurantId());
    if (orders.value() && !orders.error()) {
        m_arrivals.acknowledge(orders.value()->items);
        m_firings.firedIn(orders.value()->items);
    }
}

void KitchenOrdersPageController::showRows()
{
    const auto &session = m_source.session();
    updateProperty(this, m_canCancel, session && session->member.hasPermission(permissions::ordersCancel),
        &KitchenOrdersPageController::canCancelChanged);
    bool interrupted = false;
    QString interruption;
    QString updatedAt;
    m_orders.clear();
    if (const auto &orders = m_source.data()) {
        m_orders = orders->items;
        interrupted = orders->health == FeedHealth::interrupted;
        interruption = orders->refusal;
        updatedAt = orders->readAt.toString(u"HH:mm:ss"_s);
    }
    const QDateTime now = m_clock();
    QList<Card> toPrepare, outgoing, recallable;
    for (const Order &order : std::as_const(m_orders)) {
        Card card{order, orderAllergens(order), isRowBusy(order.id)};
        card.alert = !card.allergens.isEmpty() && !m_seen.contains(order.id);
        card.recallable = recallableAt(order, now);
        (order.status == OrderStatus::outForDelivery ? outgoing : toPrepare).append(card);
    }
    for (const Order &order : recallableOrders(m_orders, now))
        recallable.append({order, {}, isRowBusy(order.id)});
    m_toPrepare.setRecords(toPrepare);
    m_outgoing.setRecords(outgoing);
    m_recallable.setRecords(recallable);
    showFollowed(m_source);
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
    showRows();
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
    m_source.reload();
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
        showRows();
    }
}

QString KitchenOrdersPageController::speechOf(const Order &order)
{
    return orderSpeech(order, orderAllergens(order)).trimmed();
}

void KitchenOrdersPageController::markOutgoing(const QString &orderId)
{
    const std::optional<Order> order = orderOf(orderId);
    if (!order || !order->tableNumber || isRowBusy(orderId))
        return;
    const int table = *order->tableNumber;
    runOnRow(orderId,
        thenTell(m_app.messages, OrdersActions::markOutgoing(m_app.state, m_source.restaurantId(), orderId, table),
            u"Sala avvisata: tavolo "_s + QString::number(table) + u" in uscita, pronta da ritirare."_s));
}

void KitchenOrdersPageController::recall(const QString &orderId)
{
    const std::optional<Order> order = orderOf(orderId);
    if (!order || order->status != OrderStatus::outForDelivery || isRowBusy(orderId))
        return;
    runOnRow(orderId,
        thenTell(m_app.messages, OrdersActions::recallOrder(m_app.state, m_source.restaurantId(), orderId),
            u"Ordine #"_s + QString::number(order->orderNumber) + u" richiamato in preparazione."_s));
}

void KitchenOrdersPageController::cancel(const QString &orderId, const QString &reason)
{
    if (m_canCancel && !isRowBusy(orderId))
        runAction(
            this, m_app.messages, OrdersActions::cancelOrder(m_app.state, m_source.restaurantId(), orderId, reason));
}

} // namespace orvenna
