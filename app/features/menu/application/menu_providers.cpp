#include "features/menu/application/menu_providers.h"

#include "core/supabase/supabase_providers.h"

namespace orvenna {

const Provider<std::shared_ptr<MenuRepository>> menuRepositoryProvider(
    [](Ref ref) { return std::make_shared<MenuRepository>(*ref.watch(supabaseClientProvider)); });

const FamilyProvider<AsyncValue<MenuCatalog>> menuCatalogProvider(
    [](Ref ref, QString restaurantId) { return ref.watch(menuRepositoryProvider)->fetchCatalog(restaurantId); });

const Provider<AsyncValue<QList<Allergen>>> allergensProvider(
    [](Ref ref) { return ref.watch(menuRepositoryProvider)->fetchAllergens(); });

} // namespace orvenna
