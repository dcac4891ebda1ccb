#include "features/menu/application/menu_actions.h"

#include "core/errors/app_exception.h"
#include "features/menu/application/menu_providers.h"

namespace orvenna::MenuActions {

using namespace Qt::StringLiterals;

namespace {

// Runs `write`, then has the catalog read again once it succeeded.
template <typename T> QCoro::Task<> thenReread(ProviderContainer &state, QString restaurantId, QCoro::Task<T> write)
{
    co_await std::move(write);
    state.invalidate(menuCatalogProvider, restaurantId);
}

std::shared_ptr<MenuRepository> menu(ProviderContainer &state)
{
    return state.read(menuRepositoryProvider);
}

QCoro::Task<> refusedInWords(QCoro::Task<> write, QString words)
{
    try {
        co_await std::move(write);
    } catch (...) {
        const AppException failure = AppException::from(std::current_exception());
        throw AppException(failure.code(), words, failure.details(), failure.action());
    }
}

} // namespace

QCoro::Task<> saveDish(
    ProviderContainer &state, QString restaurantId, std::optional<QString> dishId, MenuItemInput input)
{
    return thenReread(state, restaurantId, menu(state)->saveItem(restaurantId, dishId, input));
}

QCoro::Task<> setAvailability(ProviderContainer &state, QString restaurantId, QString dishId, bool available)
{
    return thenReread(state, restaurantId, menu(state)->setAvailability(dishId, available));
}

QCoro::Task<> archive(ProviderContainer &state, QString restaurantId, QString dishId)
{
    return thenReread(state, restaurantId, menu(state)->archiveItem(dishId));
}

QCoro::Task<> createCategory(ProviderContainer &state, QString restaurantId, QString name, int sortOrder)
{
    return thenReread(state, restaurantId, menu(state)->createCategory(restaurantId, name, sortOrder));
}

QCoro::Task<> updateCategory(
    ProviderContainer &state, QString restaurantId, QString categoryId, QString name, int sortOrder)
{
    return thenReread(state, restaurantId, menu(state)->updateCategory(categoryId, name, sortOrder));
}

QCoro::Task<> deleteCategory(ProviderContainer &state, QString restaurantId, QString categoryId)
{
    return thenReread(state, restaurantId,
        refusedInWords(menu(state)->deleteCategory(categoryId),
            u"Categoria non eliminabile: contiene piatti o non hai i permessi."_s));
}

} // namespace orvenna::MenuActions
