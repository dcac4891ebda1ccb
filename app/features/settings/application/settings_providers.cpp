#include "features/settings/application/settings_providers.h"

#include "core/supabase/supabase_providers.h"

namespace orvenna {

const Provider<std::shared_ptr<DevicesRepository>> devicesRepositoryProvider(
    [](Ref ref) { return std::make_shared<DevicesRepository>(*ref.watch(supabaseClientProvider)); });

const FamilyProvider<AsyncValue<QList<DeviceRecord>>> devicesProvider(
    [](Ref ref, QString restaurantId) { return ref.watch(devicesRepositoryProvider)->fetch(restaurantId); });

} // namespace orvenna
