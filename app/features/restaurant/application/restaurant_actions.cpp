#include "features/restaurant/application/restaurant_actions.h"

#include "features/restaurant/application/restaurant_providers.h"

namespace orvenna::RestaurantActions {

namespace {

QCoro::Task<> thenReread(ProviderContainer &state, QCoro::Task<> write)
{
    co_await std::move(write);
    state.invalidate(restaurantSessionProvider);
}

} // namespace

QCoro::Task<> rename(ProviderContainer &state, QString restaurantId, QString name)
{
    return thenReread(state, state.read(restaurantRepositoryProvider)->updateName(restaurantId, name));
}

QCoro::Task<> updateSettings(ProviderContainer &state, QString restaurantId, QJsonObject settings)
{
    return thenReread(state, state.read(restaurantRepositoryProvider)->updateSettings(restaurantId, settings));
}

} // namespace orvenna::RestaurantActions
