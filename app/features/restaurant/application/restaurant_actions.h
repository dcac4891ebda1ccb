#pragma once

#include "core/state/provider_container.h"

#include <QJsonObject>
#include <QString>

#include <qcoro/qcorotask.h>

// The restaurant's own writes; after each one that succeeded the session, which holds
// the restaurant, is read again. A failure leaves as an AppException.
namespace orvenna::RestaurantActions {

QCoro::Task<> rename(ProviderContainer &state, QString restaurantId, QString name);
// Replaces the restaurant's settings (thresholds, legal details…) with `settings`.
QCoro::Task<> updateSettings(ProviderContainer &state, QString restaurantId, QJsonObject settings);

} // namespace orvenna::RestaurantActions
