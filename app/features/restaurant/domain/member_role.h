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
// "Proprietario", "Amministratore", "Sala" or "Cucina".
QString memberRoleLabel(MemberRole role);

// The departments a role works in: the kitchen staff never enter the dining room and
// the dining-room staff never enter the kitchen; owners and administrators enter both.
bool entersDiningRoom(MemberRole role);
bool entersKitchen(MemberRole role);

} // namespace orvenna
