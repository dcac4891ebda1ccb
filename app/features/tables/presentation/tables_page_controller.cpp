#include "features/tables/presentation/tables_page_controller.h"

#include "features/orders/application/orders_providers.h"
#include "features/tables/application/tables_actions.h"
#include "features/tables/application/tables_providers.h"
#include "features/tables/domain/table_rules.h"
#include "shared/ui/app_context.h"
#include "shared/ui/property_update.h"

#include <QVariantMap>

namespace orvenna {

using namespace Qt::StringLiterals;

TablesPageController::TablesPageController(AppContext &app, QObject *parent)
    : PageController(app, parent)
    , m_source(m_app.state, tablesProvider, [this] { showTables(); })
    , m_tables({
          {"tableId", [](const RestaurantTable &table) { return table.id; }},
          {"number", [](const RestaurantTable &table) { return table.tableNumber; }},
          {"seats", [](const RestaurantTable &table) { return table.capacity; }},
          {"active", [](const RestaurantTable &table) { return table.active; }},
          {"orders", [this](const RestaurantTable &table) { return orderChips(table.id); }},
      })
{
    m_source.onRestaurantChanged([this] { followOrders(); });
    followOrders();
    showTables();
}

TablesPageController::~TablesPageController() = default;

void TablesPageController::followOrders()
{
    const QString restaurant = m_source.restaurantId();
    m_orderSource = restaurant.isEmpty()
        ? Subscription()
        : m_app.state.watch(activeOrdersProvider, restaurant, [this] { showTables(); });
}

void TablesPageController::showTables()
{
    const auto &session = m_source.session();
    updateProperty(
        this, m_canManage, session && session->member.canManageTables(), &TablesPageController::canManageChanged);
    m_openOrders.clear();
    if (!m_source.restaurantId().isEmpty()) {
        // Orders still loading, or failed to load, leave the tables without chips.
        const auto orders = m_app.state.read(activeOrdersProvider, m_source.restaurantId());
        if (!orders.isLoading() && !orders.error() && orders.value())
            m_openOrders = orders.value()->items;
    }
    const QList<RestaurantTable> tables = m_source.data().value_or(QList<RestaurantTable>());
    m_tables.setRecords(tables);
    updateProperty(this, m_nextNumber, nextTableNumber(tables), &TablesPageController::nextNumberChanged);
    showFollowed(m_source);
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
    m_source.reload();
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

bool TablesPageController::mayWrite() const
{
    return !busy() && !m_source.restaurantId().isEmpty();
}

bool TablesPageController::saveTable(const QString &tableId, const QString &number, const QString &seats)
{
    const std::optional<int> tableNumber = positiveWholeNumber(number);
    const std::optional<int> capacity = positiveWholeNumber(seats);
    if (!tableNumber || !capacity || !mayWrite())
        return false;
    const QString restaurant = m_source.restaurantId();
    if (tableId.isEmpty())
        run(TablesActions::createTables(m_app.state, restaurant, *tableNumber, 1, *capacity));
    else
        run(TablesActions::updateTable(m_app.state, restaurant, tableId, tableNumber, capacity, std::nullopt));
    return true;
}

bool TablesPageController::addTables(const QString &count, const QString &seats)
{
    const std::optional<int> capacity = positiveWholeNumber(seats);
    if (!tableCountError(count).isEmpty() || !capacity || !mayWrite())
        return false;
    run(TablesActions::createTables(
        m_app.state, m_source.restaurantId(), m_nextNumber, *positiveWholeNumber(count), *capacity));
    return true;
}

void TablesPageController::toggleActive(const QString &tableId)
{
    if (!mayWrite() || !m_source.data())
        return;
    for (const RestaurantTable &table : *m_source.data()) {
        if (table.id == tableId) {
            run(TablesActions::updateTable(
                m_app.state, m_source.restaurantId(), tableId, std::nullopt, std::nullopt, !table.active));
            return;
        }
    }
}

} // namespace orvenna
