#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace orvenna {

// One row of "devices": a machine that entered the restaurant. Times are local.
struct DeviceRecord {
    QString id;
    QString deviceName = QStringLiteral("Dispositivo");
    QString platform = QStringLiteral("unknown"); // "windows", "android", "ios", …
    QDateTime lastSeenAt;
    std::optional<QDateTime> revokedAt; // none while the device may still be used

    bool isRevoked() const { return revokedAt.has_value(); }
    // A phone or tablet rather than a computer, by its platform.
    bool isHandheld() const;

    static DeviceRecord fromMap(const QJsonObject &row);
};

} // namespace orvenna
