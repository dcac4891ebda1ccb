#pragma once

#include "core/state/provider_container.h"
#include "features/auth/data/auth_repository.h"

#include <memory>

namespace orvenna {

extern const Provider<std::shared_ptr<AuthRepository>> authRepositoryProvider;

} // namespace orvenna
