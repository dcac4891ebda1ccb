#include "features/tables/application/tables_actions.h"

#include "features/tables/application/tables_providers.h"

namespace orvenna::TablesActions {

namespace {

// Runs `write`, then has the tables read again whether or not it succeeded.
QCoro::Task<> thenReread(ProviderContainer &state, QString restaurantId, QCoro::Task<> write)
{
    try {
        co_await std::move(write);
    } catch (...) {
        state.invalidate(tablesProvider, restaurantId);
        throw;
    }
    state.invalidate(tablesProvider, restaurantId);
}

QCoro::Task<> createEach(
    std::shared_ptr<TablesRepository> tables, QString restaurantId, int first, int count, int seats)
{
    for (int offset = 0; offset < count; ++offset)
        co_await tables->createTable(restaurantId, first + offset, seats);
}

} // namespace

QCoro::Task<> createTables(ProviderContainer &state, QString restaurantId, int first, int count, int seats)
{
    return thenReread(
        state, restaurantId, createEach(state.read(tablesRepositoryProvider), restaurantId, first, count, seats));
}

QCoro::Task<> updateTable(ProviderContainer &state, QString restaurantId, QString tableId, std::optional<int> number,
    std::optional<int> seats, std::optional<bool> active)
{
    return thenReread(
        state, restaurantId, state.read(tablesRepositoryProvider)->updateTable(tableId, number, seats, active));
}

} // namespace orvenna::TablesActions
