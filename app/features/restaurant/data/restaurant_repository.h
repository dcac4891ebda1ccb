#pragma once

#include <QJsonObject>
#include <QString>

#include <qcoro/qcorotask.h>

namespace orvenna {

class SupabaseClient;

// Renames the restaurant and stores its shared settings. Nothing is read back: callers
// fetch the restaurant session again to see the change. Each failure leaves as an AppException.
class RestaurantRepository {
public:
    explicit RestaurantRepository(SupabaseClient &client);

    // The name is stored without surrounding white space.
    QCoro::Task<> updateName(QString restaurantId, QString name);
    // Replaces the whole settings object: keys left out are lost.
    QCoro::Task<> updateSettings(QString restaurantId, QJsonObject settings);

private:
    SupabaseClient &m_client;
};

} // namespace orvenna
