#pragma once

#include <QJsonValue>
#include <QString>

namespace orvenna {

// In this order; only "dining_room" differs from the member name on the wire.
enum class MemberRole { owner, admin, diningRoom, kitchen };

// "owner", "admin" and "kitchen" are recognised exactly; anything else (other
// case, unknown text, a missing value) reads as diningRoom.
MemberRole parseMemberRole(const QJsonValue &wire);
QString memberRoleWire(MemberRole role);

} // namespace orvenna
