#include "features/employees/application/employees_actions.h"

#include "features/employees/application/employees_providers.h"

namespace orvenna::EmployeesActions {

QCoro::Task<QString> invite(ProviderContainer &state, QString restaurantId, MemberRole role)
{
    co_return co_await state.read(employeesRepositoryProvider)->invite(restaurantId, role);
}

QCoro::Task<> revoke(ProviderContainer &state, QString memberId, QString restaurantId)
{
    co_await state.read(employeesRepositoryProvider)->revoke(memberId, restaurantId);
    state.invalidate(membersProvider, restaurantId);
}

} // namespace orvenna::EmployeesActions
