#include "features/settings/presentation/devices_page_controller.h"

#include "core/errors/app_exception.h"
#include "features/restaurant/application/restaurant_session_provider.h"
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
{
    m_session = m_app.state.watch(restaurantSessionProvider, [this] { followSession(); });
    followSession();
}

DevicesPageController::~DevicesPageController() = default;

void DevicesPageController::followSession()
{
    const auto session = knownRestaurantSession(m_app.state);
    const bool owner = session && session->member.role == MemberRole::owner;
    const QString restaurant = owner ? session->restaurant.id : QString();
    if (restaurant != m_restaurantId) {
        m_restaurantId = restaurant;
        m_deviceSource = restaurant.isEmpty()
            ? Subscription()
            : m_app.state.watch(devicesProvider, restaurant, [this] { showDevices(); });
    }
    if (!session)
        updateProperty(this, m_state, State::NoSession, &DevicesPageController::stateChanged);
    else if (!owner)
        updateProperty(this, m_state, State::NotAllowed, &DevicesPageController::stateChanged);
    else
        showDevices();
}

void DevicesPageController::showDevices()
{
    const auto devices = m_app.state.read(devicesProvider, m_restaurantId);
    updateProperty(this, m_errorMessage, devices.error() ? devices.error()->message() : QString(),
        &DevicesPageController::errorMessageChanged);
    State state = State::Loading;
    if (devices.error())
        state = State::Error;
    else if (devices.value())
        state = devices.value()->isEmpty() ? State::Empty : State::Ready;
    m_devices.setRecords(devices.value() && !devices.error() ? *devices.value() : QList<DeviceRecord>());
    updateProperty(this, m_state, state, &DevicesPageController::stateChanged);
}

void DevicesPageController::retry()
{
    if (!m_restaurantId.isEmpty())
        m_app.state.invalidate(devicesProvider, m_restaurantId);
}

void DevicesPageController::revoke(const QString &deviceId)
{
    runRevoke(deviceId);
}

QCoro::Task<> DevicesPageController::runRevoke(QString deviceId)
{
    AppContext &app = m_app;
    const QString restaurant = m_restaurantId;
    try {
        co_await app.state.read(devicesRepositoryProvider)->revoke(deviceId);
        app.state.invalidate(devicesProvider, restaurant);
    } catch (...) {
        // Told in the bar for its usual four seconds, whether or not the page is still open.
        app.messages.showMessage(AppException::from(std::current_exception()).message());
    }
}

} // namespace orvenna
