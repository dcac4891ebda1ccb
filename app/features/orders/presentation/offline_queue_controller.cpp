#include "features/orders/presentation/offline_queue_controller.h"

#include "core/errors/app_exception.h"
#include "features/menu/application/menu_providers.h"
#include "features/orders/domain/queued_order.h"
#include "features/tables/application/tables_providers.h"
#include "shared/ui/app_context.h"
#include "shared/ui/formatters.h"
#include "shared/ui/message_bar.h"
#include "shared/ui/property_update.h"

#include <QHash>
#include <QPointer>

#include <algorithm>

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

const PendingOperation *rowOf(const QList<PendingOperation> &queue, const QString &id)
{
    const auto found
        = std::find_if(queue.begin(), queue.end(), [&id](const PendingOperation &row) { return row.id == id; });
    return found == queue.end() ? nullptr : &*found;
}

} // namespace

OfflineQueueController::OfflineQueueController(QObject *parent)
    : QObject(parent)
    , m_app(AppContext::current())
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
    , m_queue(m_app.state, offlineQueueProvider, [this] { show(); })
{
}

OfflineQueueController::~OfflineQueueController() = default;

QString OfflineQueueController::badgeText() const
{
    return m_count > 0 ? u"%1 in coda"_s.arg(m_count) : QString();
}

void OfflineQueueController::followNames()
{
    if (m_namesFor == m_queue.restaurantId())
        return;
    m_namesFor = m_queue.restaurantId();
    if (m_namesFor.isEmpty()) {
        m_tables = {};
        m_catalog = {};
        return;
    }
    m_tables = m_app.state.watch(tablesProvider, m_namesFor, [this] { show(); });
    m_catalog = m_app.state.watch(menuCatalogProvider, m_namesFor, [this] { show(); });
}

void OfflineQueueController::show()
{
    followNames();
    const auto queue = m_namesFor.isEmpty() ? AsyncValue<QList<PendingOperation>>::loading() : m_queue.value();
    const QList<PendingOperation> operations = queue.value().value_or(QList<PendingOperation>());

    // Names as far as they are known: the page shows the order before they arrive.
    QHash<QString, int> tableNumbers;
    QHash<QString, QString> dishNames;
    if (!m_namesFor.isEmpty()) {
        const auto tables = m_app.state.read(tablesProvider, m_namesFor);
        for (const RestaurantTable &table : tables.value().value_or(QList<RestaurantTable>()))
            tableNumbers.insert(table.id, table.tableNumber);
        const auto catalog = m_app.state.read(menuCatalogProvider, m_namesFor);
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
        rows.append(
            {operation, tableLabel(content.tableId), content.dishesLabel(dishName), m_busy.contains(operation.id)});
    }
    m_orders.setRecords(rows);
    updateProperty(this, m_count, int(rows.size()), &OfflineQueueController::countChanged);

    State state = State::Loading;
    if (m_namesFor.isEmpty())
        state = State::NoSession;
    else if (queue.error() && !queue.value())
        state = State::Error;
    else if (queue.value())
        state = rows.isEmpty() ? State::Empty : State::Ready;
    updateProperty(this, m_state, state, &OfflineQueueController::stateChanged);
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
    runOn(
        operationId, [](std::shared_ptr<SyncService> service, QString restaurant, QString id) -> QCoro::Task<QString> {
            co_await service->retryNow(restaurant, id);
            const QList<PendingOperation> left = co_await service->queued(restaurant);
            const PendingOperation *still = rowOf(left, id);
            co_return still ? u"Ordine ancora in coda. "_s + reasonOf(*still) : u"Ordine inviato in cucina."_s;
        });
}

void OfflineQueueController::discard(const QString &operationId)
{
    runOn(
        operationId, [](std::shared_ptr<SyncService> service, QString restaurant, QString id) -> QCoro::Task<QString> {
            co_await service->discard(restaurant, id);
            co_return u"Ordine eliminato dalla coda."_s;
        });
}

QCoro::Task<> OfflineQueueController::runOn(QString operationId, Work work)
{
    if (m_busy.contains(operationId))
        co_return;
    QPointer<OfflineQueueController> self(this);
    AppContext &app = m_app;
    const QString restaurant = m_queue.restaurantId();
    m_busy.insert(operationId);
    show();
    try {
        // Named, not awaited in place: g++ 12 destroys a co_await full-expression's temporaries twice.
        auto outcome = work(app.state.read(syncServiceProvider), restaurant, operationId);
        const QString told = co_await outcome;
        // Told whether or not the page is still open.
        app.messages.showMessage(told);
    } catch (...) {
        app.messages.showAppError(std::current_exception());
    }
    if (self) {
        self->m_busy.remove(operationId);
        self->show();
    }
}

} // namespace orvenna
