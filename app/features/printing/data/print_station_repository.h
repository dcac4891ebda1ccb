#pragma once

#include "features/printing/domain/print_station_record.h"

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

namespace orvenna {

class SupabaseClient;

// The restaurant's print station on the backend, which keeps one per restaurant and
// lets only members with "settings.manage" choose it. Each failure leaves as an
// AppException.
class PrintStationRepository {
public:
    explicit PrintStationRepository(SupabaseClient &client);

    // None while no machine was chosen.
    QCoro::Task<std::optional<PrintStationRecord>> fetch(QString restaurantId);
    // Makes `machineId` the restaurant's print station on that printer, in place of
    // whichever machine it was.
    QCoro::Task<> choose(QString restaurantId, QString machineId, QString printerAddress);

private:
    SupabaseClient &m_client;
};

} // namespace orvenna
