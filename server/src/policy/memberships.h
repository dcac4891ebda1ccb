#pragma once

#include "store/database.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace orvenna::server {

// An active membership of a user, as the server checks rights against it.
struct Membership {
    QString id;
    QString restaurantId;
    QString role; // "owner", "admin", "dining_room", "kitchen"
    QStringList permissions;

    // The owner holds every permission.
    bool hasPermission(const QString &permission) const;
};

// The user's active memberships, oldest first.
QList<Membership> activeMemberships(Database &db, const QString &userId);

} // namespace orvenna::server
