#include "features/settings/application/devices_actions.h"

#include "features/settings/application/settings_providers.h"

namespace orvenna::DevicesActions {

QCoro::Task<> revoke(ProviderContainer &state, QString deviceId, QString restaurantId)
{
    co_await state.read(devicesRepositoryProvider)->revoke(deviceId);
    state.invalidate(devicesProvider, restaurantId);
}

} // namespace orvenna::DevicesActions
