#pragma once

#include "core/state/provider_container.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// The tables' writes and what each makes stale. A failure leaves as an AppException;
// the restaurant's tables are read again after every write, also one that failed.
namespace orvenna::TablesActions {

// Tables numbered `first` onwards, each created only after the one before it was. A
// run that stops part-way made some: the list read again shows them, and the next
// run starts after them.
QCoro::Task<> createTables(ProviderContainer &state, QString restaurantId, int first, int count, int seats);
// Changes what is given of one table.
QCoro::Task<> updateTable(ProviderContainer &state, QString restaurantId, QString tableId, std::optional<int> number,
    std::optional<int> seats, std::optional<bool> active);

} // namespace orvenna::TablesActions
