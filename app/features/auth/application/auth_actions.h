#pragma once

#include "core/state/provider_container.h"
#include "features/auth/data/auth_repository.h"

#include <QString>

#include <qcoro/qcorotask.h>

// The account's writes and what each makes stale. A failure leaves as an AppException.
namespace orvenna::AuthActions {

// Ends the session here and at the server; the sign-out event moves the router.
QCoro::Task<> signOut(ProviderContainer &state);
// Deletes the account at the server, then ends the session here; a sign-out the server
// cannot confirm changes nothing once the account is gone.
QCoro::Task<> deleteAccount(ProviderContainer &state);
// A restaurant of the signed-in user's own, with them as its owner; the session is
// read again, so every page follows it in.
QCoro::Task<> createRestaurant(ProviderContainer &state, QString ownerName, QString restaurantName);

// Signs in with e-mail and password; the session is read again.
QCoro::Task<> signIn(ProviderContainer &state, QString email, QString password);
// A new account with a restaurant of its own: true when the account waits for the code
// it was e-mailed; otherwise it is signed in and the session is read again.
QCoro::Task<bool> registerRestaurant(ProviderContainer &state, QString email, QString ownerName, QString password,
    QString phone, QString restaurantName);
// Confirms a new account with its e-mailed code, which signs it in.
QCoro::Task<> verifySignupCode(ProviderContainer &state, QString code, QString email);
QCoro::Task<> resendSignupCode(ProviderContainer &state, QString email);
QCoro::Task<> sendPasswordReset(ProviderContainer &state, QString email);
// Opens the browser's sign-in; the link back completes it.
QCoro::Task<> signInWithGoogle(ProviderContainer &state);
// Joins a restaurant, signing in with the account the join creates when nobody was
// signed in; the session is read again.
QCoro::Task<> joinRestaurant(ProviderContainer &state, JoinRequest request, bool signedIn);

} // namespace orvenna::AuthActions
