#include "features/settings/presentation/devices_page_controller.h"

#include "core/errors/app_exception.h"
#include "features/settings/application/settings_providers.h"
#include "shared/ui/app_context.h"
#include "shared/ui/formatters.h"
#include "shared/ui/message_bar.h"
#include "shared/ui/property_update.h"

namespace orvenna {

using namespace Qt::StringLiterals;

DevicesPageController::DevicesPageController(QObject *parent)
    : QObject(parent)
    , m_app(AppContext::current())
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
    , m_list(m_app.state, devicesProvider, [this] { showDevices(); })
{
    static_assert(int(State::Ready) == int(OwnerListState::Ready), "State mirrors OwnerListState");
    showDevices();
}

DevicesPageController::~DevicesPageController() = default;

void DevicesPageController::showDevices()
{
    updateProperty(this, m_errorMessage, m_list.errorMessage(), &DevicesPageController::errorMessageChanged);
    m_devices.setRecords(m_list.records());
    updateProperty(this, m_state, State(m_list.state()), &DevicesPageController::stateChanged);
}

void DevicesPageController::retry()
{
    m_list.reload();
}

void DevicesPageController::revoke(const QString &deviceId)
{
    runRevoke(deviceId);
}

QCoro::Task<> DevicesPageController::runRevoke(QString deviceId)
{
    AppContext &app = m_app;
    const QString restaurant = m_list.restaurantId();
    try {
        co_await app.state.read(devicesRepositoryProvider)->revoke(deviceId);
        app.state.invalidate(devicesProvider, restaurant);
    } catch (...) {
        // Told in the bar for its usual four seconds, whether or not the page is still open.
        app.messages.showMessage(AppException::from(std::current_exception()).message());
    }
}

} // namespace orvenna
