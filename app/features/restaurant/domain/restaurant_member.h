#pragma once

#include "features/restaurant/domain/member_role.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvenna {

// One row of "restaurant_members", optionally with the profile nested under "profiles".
struct RestaurantMember {
    QString id;
    QString userId;
    MemberRole role = MemberRole::diningRoom;
    QStringList permissions;
    QString status = QStringLiteral("active");
    std::optional<QString> fullName;
    std::optional<QString> email;

    bool isActive() const { return status == u"active"; }
    // The owner holds every permission; other roles only those listed.
    bool hasPermission(const QString &permission) const;
    bool canCreateOrders() const { return hasPermission(QStringLiteral("orders.create")); }
    bool canManageMenu() const { return hasPermission(QStringLiteral("menu.write")); }
    bool canManageSettings() const { return hasPermission(QStringLiteral("settings.manage")); }

    static RestaurantMember fromMap(const QJsonObject &row);
};

} // namespace orvenna
