#pragma once

#include "core/state/provider_container.h"
#include "features/tables/data/tables_repository.h"

#include <memory>

namespace orvenna {

extern const Provider<std::shared_ptr<TablesRepository>> tablesRepositoryProvider;
// Per restaurant: its tables, in number order.
extern const FamilyProvider<AsyncValue<QList<RestaurantTable>>> tablesProvider;

} // namespace orvenna
