#pragma once

#include "core/state/provider_container.h"

#include <QString>

#include <qcoro/qcorotask.h>

// The devices' writes and what each makes stale. A failure leaves as an AppException.
namespace orvenna::DevicesActions {

// Shuts the device out of the restaurant; the restaurant's devices are read again.
QCoro::Task<> revoke(ProviderContainer &state, QString deviceId, QString restaurantId);

} // namespace orvenna::DevicesActions
