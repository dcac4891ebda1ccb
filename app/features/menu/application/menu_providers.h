#pragma once

#include "core/state/provider_container.h"
#include "features/menu/data/menu_repository.h"

#include <memory>

namespace orvenna {

extern const Provider<std::shared_ptr<MenuRepository>> menuRepositoryProvider;
// Per restaurant: its catalog, read once per watch and again after each invalidation.
extern const FamilyProvider<AsyncValue<MenuCatalog>> menuCatalogProvider;
// Every allergen: a short list shared by all restaurants, kept once read.
extern const Provider<AsyncValue<QList<Allergen>>> allergensProvider;

} // namespace orvenna
