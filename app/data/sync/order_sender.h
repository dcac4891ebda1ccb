#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace orvenna {

// Sends one order to the backend; the orders repository is the real one. Fails with
// AppException, code "NETWORK" when the backend could not be reached.
class OrderSender {
public:
    virtual ~OrderSender() = default;

    virtual QCoro::Task<QJsonObject> createOrder(QString restaurantId, QString tableId, int covers, QString notes,
        QList<QJsonObject> items, QString idempotencyKey)
        = 0;
};

} // namespace orvenna
