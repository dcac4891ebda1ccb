#include "features/auth/application/auth_actions.h"

#include "features/auth/application/auth_providers.h"
#include "features/restaurant/application/restaurant_providers.h"

namespace orvenna::AuthActions {

QCoro::Task<> signOut(ProviderContainer &state)
{
    return state.read(authRepositoryProvider)->signOut();
}

QCoro::Task<> deleteAccount(ProviderContainer &state)
{
    const std::shared_ptr<AuthRepository> auth = state.read(authRepositoryProvider);
    co_await auth->deleteAccount();
    try {
        co_await auth->signOut();
    } catch (...) {
    }
}

QCoro::Task<> createRestaurant(ProviderContainer &state, QString ownerName, QString restaurantName)
{
    co_await state.read(authRepositoryProvider)->createRestaurantForCurrentUser(ownerName, restaurantName);
    state.invalidate(restaurantSessionProvider);
}

} // namespace orvenna::AuthActions
