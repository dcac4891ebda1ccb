#pragma once

#include "core/state/provider_container.h"
#include "features/menu/data/menu_repository.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// The menu's writes; after each one that succeeded the restaurant's catalog is read
// again. A failure leaves as an AppException.
namespace orvenna::MenuActions {

// Creates the dish (no `dishId`) or changes it.
QCoro::Task<> saveDish(
    ProviderContainer &state, QString restaurantId, std::optional<QString> dishId, MenuItemInput input);
QCoro::Task<> setAvailability(ProviderContainer &state, QString restaurantId, QString dishId, bool available);
QCoro::Task<> archive(ProviderContainer &state, QString restaurantId, QString dishId);
QCoro::Task<> createCategory(ProviderContainer &state, QString restaurantId, QString name, int sortOrder);
QCoro::Task<> updateCategory(
    ProviderContainer &state, QString restaurantId, QString categoryId, QString name, int sortOrder);
// A category that still holds dishes, or one the member may not delete, stays; the
// failure then says so in those words.
QCoro::Task<> deleteCategory(ProviderContainer &state, QString restaurantId, QString categoryId);

} // namespace orvenna::MenuActions
