#include "features/employees/application/employees_providers.h"

#include "core/supabase/supabase_providers.h"

namespace orvenna {

const Provider<std::shared_ptr<EmployeesRepository>> employeesRepositoryProvider(
    [](Ref ref) { return std::make_shared<EmployeesRepository>(*ref.watch(supabaseClientProvider)); });

const FamilyProvider<AsyncValue<QList<RestaurantMember>>> membersProvider(
    [](Ref ref, QString restaurantId) { return ref.watch(employeesRepositoryProvider)->fetchMembers(restaurantId); });

} // namespace orvenna
