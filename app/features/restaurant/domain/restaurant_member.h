#pragma once

#include "features/restaurant/domain/member_role.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvenna {

// The permission names members hold, as the backend stores them.
namespace permissions {
inline const QString ordersCreate = QStringLiteral("orders.create");
inline const QString ordersCancel = QStringLiteral("orders.cancel");
inline const QString menuWrite = QStringLiteral("menu.write");
inline const QString tablesManage = QStringLiteral("tables.manage");
inline const QString settingsManage = QStringLiteral("settings.manage");
} // namespace permissions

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
    // The owner's access is never taken away, and a revoked member has none left.
    bool isRevocable() const { return role != MemberRole::owner && isActive(); }
    // The full name, or else the e-mail, or else the user id: whatever names the member best.
    QString displayName() const;
    // The owner holds every permission; other roles only those listed.
    bool hasPermission(const QString &permission) const;
    bool canCreateOrders() const { return hasPermission(permissions::ordersCreate); }
    bool canManageMenu() const { return hasPermission(permissions::menuWrite); }
    bool canManageTables() const { return hasPermission(permissions::tablesManage); }
    bool canManageSettings() const { return hasPermission(permissions::settingsManage); }

    static RestaurantMember fromMap(const QJsonObject &row);
};

} // namespace orvenna
