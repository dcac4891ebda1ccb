#pragma once

#include "features/settings/domain/device_record.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace orvenna {

class SupabaseClient;

// The machines that entered the restaurant, and their revocation. Each failure leaves
// as an AppException.
class DevicesRepository {
public:
    explicit DevicesRepository(SupabaseClient &client);

    // Most recently seen first, revoked devices included.
    QCoro::Task<QList<DeviceRecord>> fetch(QString restaurantId);
    // Stamps the device revoked now; the row stays.
    QCoro::Task<> revoke(QString deviceId);

private:
    SupabaseClient &m_client;
};

} // namespace orvenna
