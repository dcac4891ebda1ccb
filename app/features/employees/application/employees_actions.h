#pragma once

#include "core/state/provider_container.h"
#include "features/restaurant/domain/member_role.h"

#include <QString>

#include <qcoro/qcorotask.h>

// The staff's writes and what each makes stale. A failure leaves as an AppException.
namespace orvenna::EmployeesActions {

// A one-time code for one person to join with `role`; the staff list is unchanged
// until somebody uses it.
QCoro::Task<QString> invite(ProviderContainer &state, QString restaurantId, MemberRole role);
// Takes the member's access away (and the server revokes their devices); the staff is
// read again.
QCoro::Task<> revoke(ProviderContainer &state, QString memberId, QString restaurantId);

} // namespace orvenna::EmployeesActions
