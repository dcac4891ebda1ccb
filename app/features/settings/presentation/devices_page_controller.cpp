#include "features/settings/presentation/devices_page_controller.h"

#include "features/settings/application/devices_actions.h"
#include "features/settings/application/settings_providers.h"
#include "shared/ui/app_context.h"
#include "shared/ui/formatters.h"

namespace orvenna {

using namespace Qt::StringLiterals;

DevicesPageController::DevicesPageController(AppContext &app, QObject *parent)
    : PageController(app, parent)
    , m_devices({
          {"deviceId", [](const DeviceRecord &device) { return device.id; }},
          {"name", [](const DeviceRecord &device) { return device.deviceName; }},
          {"detail",
              [](const DeviceRecord &device) {
                  return device.platform + u" · ultimo accesso "_s + formatDateTime(device.lastSeenAt);
              }},
          {"iconName",
              [](const DeviceRecord &device) { return device.isHandheld() ? u"smartphone"_s : u"computer"_s; }},
          {"revoked", [](const DeviceRecord &device) { return device.isRevoked(); }},
      })
    , m_list(
          m_app.state, devicesProvider, [this] { showDevices(); }, ownerOnly)
{
    showDevices();
}

DevicesPageController::~DevicesPageController() = default;

void DevicesPageController::showDevices()
{
    m_devices.setRecords(m_list.data().value_or(QList<DeviceRecord>()));
    showFollowed(m_list);
}

void DevicesPageController::retry()
{
    m_list.reload();
}

void DevicesPageController::revoke(const QString &deviceId)
{
    if (!m_list.restaurantId().isEmpty())
        run(DevicesActions::revoke(m_app.state, deviceId, m_list.restaurantId()));
}

} // namespace orvenna
