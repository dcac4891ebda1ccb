#include "features/orders/presentation/offline_queue_controller.h"

#include "features/menu/application/menu_providers.h"
#include "features/orders/application/orders_actions.h"
#include "features/orders/application/orders_providers.h"
#include "features/orders/domain/queued_order.h"
#include "features/tables/application/tables_providers.h"
#include "shared/ui/app_context.h"
#include "shared/ui/formatters.h"
#include "shared/ui/property_update.h"
#include "shared/ui/run_action.h"

#include <QHash>

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

bool isRefused(const PendingOperation &operation)
{
    return operation.status != u"pending";
}

// Why the order is still on this device.
QString reasonOf(const PendingOperation &operation)
{
    if (operation.lastError && !operation.lastError->isEmpty())
        return *operation.lastError;
    return isRefused(operation) ? u"Rifiutato dal server."_s : u"In attesa della connessione con il server."_s;
}

// Sends the order again and says where it is now.
QCoro::Task<QString> retried(ProviderContainer &state, QString restaurantId, QString operationId)
{
    const std::optional<PendingOperation> still = co_await OrdersActions::retryQueued(state, restaurantId, operationId);
    co_return still ? u"Ordine ancora in coda. "_s + reasonOf(*still) : u"Ordine inviato in cucina."_s;
}

} // namespace

OfflineQueueController::OfflineQueueController(AppContext &app, QObject *parent)
    : PageController(app, parent)
    , m_orders({
          {"operationId", [](const Row &row) { return row.operation.id; }},
          {"tableLabel", [](const Row &row) { return row.tableLabel; }},
          {"dishes", [](const Row &row) { return row.dishes; }},
          {"timeLabel", [](const Row &row) { return u"Salvato alle "_s + formatTime(row.operation.createdAt); }},
          {"refused", [](const Row &row) { return isRefused(row.operation); }},
          {"statusLabel", [](const Row &row) { return isRefused(row.operation) ? u"Rifiutato"_s : u"In coda"_s; }},
          {"reason", [](const Row &row) { return reasonOf(row.operation); }},
          {"busy", [](const Row &row) { return row.busy; }},
      })
    , m_queue(m_app.state, offlineQueueProvider, [this] { showRows(); })
{
    m_queue.onRestaurantChanged([this] {
        forgetBusyRows();
        followNames();
    });
    followNames();
    showRows();
}

OfflineQueueController::~OfflineQueueController() = default;

QString OfflineQueueController::badgeText() const
{
    return m_count > 0 ? u"%1 in coda"_s.arg(m_count) : QString();
}

void OfflineQueueController::followNames()
{
    const QString restaurant = m_queue.restaurantId();
    m_tables
        = restaurant.isEmpty() ? Subscription() : m_app.state.watch(tablesProvider, restaurant, [this] { showRows(); });
    m_catalog = restaurant.isEmpty() ? Subscription()
                                     : m_app.state.watch(menuCatalogProvider, restaurant, [this] { showRows(); });
}

void OfflineQueueController::showRows()
{
    const QString restaurant = m_queue.restaurantId();
    const QList<PendingOperation> operations = m_queue.data().value_or(QList<PendingOperation>());

    // Names as far as they are known: the page shows the order before they arrive.
    QHash<QString, int> tableNumbers;
    QHash<QString, QString> dishNames;
    if (!restaurant.isEmpty()) {
        const auto tables = m_app.state.read(tablesProvider, restaurant);
        for (const RestaurantTable &table : tables.value().value_or(QList<RestaurantTable>()))
            tableNumbers.insert(table.id, table.tableNumber);
        const auto catalog = m_app.state.read(menuCatalogProvider, restaurant);
        for (const MenuItem &item : catalog.value().value_or(MenuCatalog()).items)
            dishNames.insert(item.id, item.name);
    }
    const auto tableLabel = [&tableNumbers](const QString &tableId) {
        return u"Tavolo "_s + (tableNumbers.contains(tableId) ? QString::number(tableNumbers.value(tableId)) : u"?"_s);
    };
    const auto dishName = [&dishNames](const QString &menuItemId) {
        return dishNames.contains(menuItemId) ? std::optional(dishNames.value(menuItemId)) : std::nullopt;
    };

    QList<Row> rows;
    for (const PendingOperation &operation : operations) {
        const QueuedOrderContent content = QueuedOrderContent::fromPayload(operation.payload);
        rows.append({operation, tableLabel(content.tableId), content.dishesLabel(dishName), isRowBusy(operation.id)});
    }
    m_orders.setRecords(rows);
    updateProperty(this, m_count, int(rows.size()), &OfflineQueueController::countChanged);

    showFollowed(m_queue);
}

void OfflineQueueController::open()
{
    m_app.router.open(Page::OfflineQueue);
}

void OfflineQueueController::reload()
{
    m_queue.reload();
}

void OfflineQueueController::retry(const QString &operationId)
{
    if (m_queue.restaurantId().isEmpty() || isRowBusy(operationId))
        return;
    runOnRow(operationId, thenTell(m_app.messages, retried(m_app.state, m_queue.restaurantId(), operationId)));
}

void OfflineQueueController::discard(const QString &operationId)
{
    if (m_queue.restaurantId().isEmpty() || isRowBusy(operationId))
        return;
    runOnRow(operationId,
        thenTell(m_app.messages, OrdersActions::discardQueued(m_app.state, m_queue.restaurantId(), operationId),
            u"Ordine eliminato dalla coda."_s));
}

} // namespace orvenna
