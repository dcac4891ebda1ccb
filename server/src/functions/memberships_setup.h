#pragma once

#include "functions/function_call.h"

#include <QJsonArray>
#include <QString>

namespace orvenna::server {

// The permissions a role gets when its membership is created; the owner gets all.
QJsonArray defaultPermissions(const QString &role);
bool isKnownPermission(const QString &permission);

// A fresh "RIST-XXXX-XXXX" code not used by any restaurant yet.
QString newJoinCode(RowWriter &rows);
// Random characters from an alphabet without look-alikes (no 0/O, 1/I).
QString randomCode(int length);

// A restaurant with the caller as owner; returns the restaurant row.
QJsonObject createRestaurantWithOwner(FunctionCall &call, const QString &userId, const QString &restaurantName);

// Whether the user already works somewhere.
bool hasActiveMembership(Database &db, const QString &userId);

} // namespace orvenna::server
