#pragma once

#include "core/state/provider_container.h"
#include "features/settings/data/devices_repository.h"

#include <memory>

namespace orvenna {

extern const Provider<std::shared_ptr<DevicesRepository>> devicesRepositoryProvider;
// Per restaurant: the machines that joined it, most recently seen first.
extern const FamilyProvider<AsyncValue<QList<DeviceRecord>>> devicesProvider;

} // namespace orvenna
