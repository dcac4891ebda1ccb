#include "features/tables/presentation/tables_page_controller.h"

#include "core/errors/app_exception.h"
#include "features/orders/application/orders_providers.h"
#include "features/restaurant/application/restaurant_providers.h"
#include "features/tables/application/tables_providers.h"
#include "features/tables/domain/table_rules.h"
#include "shared/ui/app_context.h"
#include "shared/ui/message_bar.h"
#include "shared/ui/property_update.h"

#include <QPointer>
#include <QVariantMap>

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

// Tables numbered `first` onwards, each created only after the one before it was.
QCoro::Task<> createTables(
    std::shared_ptr<TablesRepository> repository, QString restaurantId, int first, int count, int seats)
{
    for (int offset = 0; offset < count; ++offset)
        co_await repository->createTable(restaurantId, first + offset, seats);
}

} // namespace

TablesPageController::TablesPageController(QObject *parent)
    : QObject(parent)
    , m_app(AppContext::current())
    , m_tables({
          {"tableId", [](const RestaurantTable &table) { return table.id; }},
          {"number", [](const RestaurantTable &table) { return table.tableNumber; }},
          {"seats", [](const RestaurantTable &table) { return table.capacity; }},
          {"active", [](const RestaurantTable &table) { return table.active; }},
          {"orders", [this](const RestaurantTable &table) { return orderChips(table.id); }},
      })
{
    m_session = m_app.state.watch(restaurantSessionProvider, [this] { followSession(); });
    followSession();
}

TablesPageController::~TablesPageController() = default;

void TablesPageController::followSession()
{
    const auto session = knownRestaurantSession(m_app.state);
    const QString restaurant = session ? session->restaurant.id : QString();
    if (restaurant != m_restaurantId) {
        m_restaurantId = restaurant;
        m_tableSource = restaurant.isEmpty() ? Subscription()
                                             : m_app.state.watch(tablesProvider, restaurant, [this] { showTables(); });
        m_orderSource = restaurant.isEmpty()
            ? Subscription()
            : m_app.state.watch(activeOrdersProvider, restaurant, [this] { showTables(); });
    }
    updateProperty(
        this, m_canManage, session && session->member.canManageTables(), &TablesPageController::canManageChanged);
    showTables();
}

void TablesPageController::showTables()
{
    State state = State::NoSession;
    QList<RestaurantTable> tables;
    bool refreshing = false;
    m_openOrders.clear();
    if (!m_restaurantId.isEmpty()) {
        const auto value = m_app.state.read(tablesProvider, m_restaurantId);
        if (value.error())
            state = State::Error;
        else if (!value.value())
            state = State::Loading;
        else {
            tables = *value.value();
            state = tables.isEmpty() ? State::Empty : State::Ready;
            refreshing = value.isLoading();
        }
        // Orders still loading, or failed to load, leave the tables without chips.
        const auto orders = m_app.state.read(activeOrdersProvider, m_restaurantId);
        if (!orders.isLoading() && !orders.error() && orders.value())
            m_openOrders = orders.value()->items;
    }
    m_tables.setRecords(tables);
    updateProperty(this, m_nextNumber, nextTableNumber(tables), &TablesPageController::nextNumberChanged);
    updateProperty(this, m_refreshing, refreshing, &TablesPageController::refreshingChanged);
    updateProperty(this, m_state, state, &TablesPageController::stateChanged);
}

QVariantList TablesPageController::orderChips(const QString &tableId) const
{
    QVariantList chips;
    for (const Order &order : m_openOrders) {
        if (order.tableId != tableId)
            continue;
        chips.append(QVariantMap{
            {u"label"_s, u"#%1 %2"_s.arg(order.orderNumber).arg(orderStatusLabel(order.status))},
            {u"ready"_s, order.status == OrderStatus::ready},
        });
    }
    return chips;
}

void TablesPageController::refresh()
{
    if (!m_restaurantId.isEmpty())
        m_app.state.invalidate(tablesProvider, m_restaurantId);
}

QString TablesPageController::numberError(const QString &text) const
{
    return tableNumberError(text);
}

QString TablesPageController::seatsError(const QString &text) const
{
    return orvenna::seatsError(text);
}

QString TablesPageController::countError(const QString &text) const
{
    return tableCountError(text);
}

bool TablesPageController::saveTable(const QString &tableId, const QString &number, const QString &seats)
{
    const std::optional<int> tableNumber = positiveWholeNumber(number);
    const std::optional<int> capacity = positiveWholeNumber(seats);
    if (!tableNumber || !capacity || m_busy || m_restaurantId.isEmpty())
        return false;
    const auto repository = m_app.state.read(tablesRepositoryProvider);
    setBusy(true);
    if (tableId.isEmpty())
        runWrite(createTables(repository, m_restaurantId, *tableNumber, 1, *capacity));
    else
        runWrite(repository->updateTable(tableId, tableNumber, capacity, std::nullopt));
    return true;
}

bool TablesPageController::addTables(const QString &count, const QString &seats)
{
    const std::optional<int> capacity = positiveWholeNumber(seats);
    if (!tableCountError(count).isEmpty() || !capacity || m_busy || m_restaurantId.isEmpty())
        return false;
    setBusy(true);
    runWrite(createTables(m_app.state.read(tablesRepositoryProvider), m_restaurantId, m_nextNumber,
        *positiveWholeNumber(count), *capacity));
    return true;
}

void TablesPageController::toggleActive(const QString &tableId)
{
    if (m_busy || m_restaurantId.isEmpty())
        return;
    const auto value = m_app.state.read(tablesProvider, m_restaurantId).value();
    if (!value)
        return;
    for (const RestaurantTable &table : *value) {
        if (table.id != tableId)
            continue;
        setBusy(true);
        runWrite(m_app.state.read(tablesRepositoryProvider)
                     ->updateTable(tableId, std::nullopt, std::nullopt, !table.active));
        return;
    }
}

QCoro::Task<> TablesPageController::runWrite(QCoro::Task<> write)
{
    const QPointer<TablesPageController> self(this);
    AppContext &app = m_app;
    const QString restaurant = m_restaurantId;
    try {
        co_await std::move(write);
    } catch (...) {
        app.messages.showMessage(AppException::from(std::current_exception()).message());
    }
    // Also after a failure: a run of new tables that stopped part-way made some, and the
    // next run must start after them.
    app.state.invalidate(tablesProvider, restaurant);
    if (self)
        self->setBusy(false);
}

void TablesPageController::setBusy(bool busy)
{
    updateProperty(this, m_busy, busy, &TablesPageController::busyChanged);
}

} // namespace orvenna
