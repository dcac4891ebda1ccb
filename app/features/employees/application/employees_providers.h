#pragma once

#include "core/state/provider_container.h"
#include "features/employees/data/employees_repository.h"

#include <memory>

namespace orvenna {

extern const Provider<std::shared_ptr<EmployeesRepository>> employeesRepositoryProvider;
// Per restaurant: its staff, newest membership first.
extern const FamilyProvider<AsyncValue<QList<RestaurantMember>>> membersProvider;

} // namespace orvenna
