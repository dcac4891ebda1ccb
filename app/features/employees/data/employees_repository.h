#pragma once

#include "features/restaurant/domain/member_role.h"
#include "features/restaurant/domain/restaurant_member.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace orvenna {

class SupabaseClient;

// The restaurant's staff: listing, inviting and revoking members. Each failure leaves
// as an AppException.
class EmployeesRepository {
public:
    explicit EmployeesRepository(SupabaseClient &client);

    // Newest membership first, each with its profile's name and e-mail when the profile can be read.
    QCoro::Task<QList<RestaurantMember>> fetchMembers(QString restaurantId);
    // A one-time code, valid 48 hours, for one person to join with `role`.
    QCoro::Task<QString> invite(QString restaurantId, MemberRole role);
    // memberId is the membership's id, not the user's. The server also revokes the member's devices.
    QCoro::Task<> revoke(QString memberId, QString restaurantId);

private:
    SupabaseClient &m_client;
};

} // namespace orvenna
