#pragma once

#include "features/restaurant/domain/restaurant_session.h"

#include <QJsonObject>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

namespace orvenna {

class SupabaseClient;

// Reads a user's restaurant session; renames the restaurant and stores its shared
// settings. Nothing is read back after a write: callers fetch the restaurant session
// again to see the change. Each failure leaves as an AppException.
class RestaurantRepository {
public:
    explicit RestaurantRepository(SupabaseClient &client);

    // The user's oldest active membership with its restaurant (there is no restaurant
    // switcher); none when the user is member of no restaurant.
    QCoro::Task<std::optional<RestaurantSession>> fetchSession(QString userId);

    // The name is stored without surrounding white space.
    QCoro::Task<> updateName(QString restaurantId, QString name);
    // Replaces the whole settings object: keys left out are lost.
    QCoro::Task<> updateSettings(QString restaurantId, QJsonObject settings);

private:
    SupabaseClient &m_client;
};

} // namespace orvenna
