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

QCoro::Task<> signIn(ProviderContainer &state, QString email, QString password)
{
    co_await state.read(authRepositoryProvider)->signIn(email, password);
    state.invalidate(restaurantSessionProvider);
}

QCoro::Task<bool> registerRestaurant(
    ProviderContainer &state, QString email, QString ownerName, QString password, QString phone, QString restaurantName)
{
    const RegistrationOutcome outcome = co_await state.read(authRepositoryProvider)
                                            ->registerRestaurant(email, ownerName, password, phone, restaurantName);
    if (!outcome.requiresEmailVerification)
        state.invalidate(restaurantSessionProvider);
    co_return outcome.requiresEmailVerification;
}

QCoro::Task<> verifySignupCode(ProviderContainer &state, QString code, QString email)
{
    co_await state.read(authRepositoryProvider)->verifySignupOtp(code, email);
    state.invalidate(restaurantSessionProvider);
}

QCoro::Task<> resendSignupCode(ProviderContainer &state, QString email)
{
    return state.read(authRepositoryProvider)->resendSignupOtp(email);
}

QCoro::Task<> sendPasswordReset(ProviderContainer &state, QString email)
{
    return state.read(authRepositoryProvider)->sendPasswordReset(email);
}

QCoro::Task<> signInWithGoogle(ProviderContainer &state)
{
    return state.read(authRepositoryProvider)->signInWithGoogle();
}

QCoro::Task<> joinRestaurant(ProviderContainer &state, JoinRequest request, bool signedIn)
{
    const std::shared_ptr<AuthRepository> auth = state.read(authRepositoryProvider);
    co_await auth->joinRestaurant(request);
    if (!signedIn)
        co_await auth->signIn(request.email.value_or(QString()), request.password.value_or(QString()));
    state.invalidate(restaurantSessionProvider);
}

} // namespace orvenna::AuthActions
