#include "features/tables/application/tables_providers.h"

#include "core/supabase/supabase_providers.h"

namespace orvenna {

const Provider<std::shared_ptr<TablesRepository>> tablesRepositoryProvider(
    [](Ref ref) { return std::make_shared<TablesRepository>(*ref.watch(supabaseClientProvider)); });

const FamilyProvider<AsyncValue<QList<RestaurantTable>>> tablesProvider(
    [](Ref ref, QString restaurantId) { return ref.watch(tablesRepositoryProvider)->fetchTables(restaurantId); });

} // namespace orvenna
