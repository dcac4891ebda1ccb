#pragma once

#include "core/state/provider_container.h"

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

} // namespace orvenna::AuthActions
