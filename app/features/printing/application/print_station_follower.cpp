#include "features/printing/application/print_station_follower.h"

#include "features/orders/application/orders_providers.h"
#include "features/printing/application/printing_providers.h"
#include "features/speech/application/speech_providers.h"
#include "features/speech/application/tts_service.h"

namespace orvenna {

PrintStationFollower::PrintStationFollower(ProviderContainer &state, QString restaurantId, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_restaurantId(std::move(restaurantId))
    , m_stationValue(state.watch(printStationProvider, m_restaurantId))
    , m_station(state.read(printStationProvider, m_restaurantId))
{
    connect(m_station.get(), &PrintStation::stationChanged, this, &PrintStationFollower::followStation);
    connect(m_station.get(), &PrintStation::printerTrouble, this,
        [this](const QString &sentence) { m_state.read(ttsServiceProvider)->speak(sentence); });
    followStation();
}

void PrintStationFollower::followStation()
{
    if (!m_station->printsHere()) {
        m_orders = Subscription();
    } else if (!m_orders.isActive()) {
        m_orders = m_state.watch(activeOrdersProvider, m_restaurantId, [this] { showOrders(); });
        showOrders();
    }
}

void PrintStationFollower::showOrders()
{
    const auto orders = m_state.read(activeOrdersProvider, m_restaurantId);
    if (orders.value() && !orders.error())
        m_station->ordersRead(orders.value()->items);
}

} // namespace orvenna
