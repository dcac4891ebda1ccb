#pragma once

#include "core/state/provider_container.h"

#include <QObject>
#include <QString>

#include <memory>

namespace orvenna {

class PrintStation;

// Keeps the restaurant's PrintStation for as long as it lives, and shows it the live
// list of active orders only while this machine is the print station: the other
// machines keep no feed open for it. Says aloud what stops the printer, the voice
// made only then.
class PrintStationFollower : public QObject {
    Q_OBJECT

public:
    PrintStationFollower(ProviderContainer &state, QString restaurantId, QObject *parent = nullptr);

    PrintStation &station() { return *m_station; }

private:
    void followStation();
    void showOrders();

    ProviderContainer &m_state;
    const QString m_restaurantId;
    Subscription m_stationValue;
    std::shared_ptr<PrintStation> m_station;
    Subscription m_orders;
};

} // namespace orvenna
