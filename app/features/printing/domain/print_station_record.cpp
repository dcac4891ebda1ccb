#include "features/printing/domain/print_station_record.h"

#include "core/json/record_reader.h"

namespace orvenna {

using namespace Qt::StringLiterals;

PrintStationRecord PrintStationRecord::fromMap(const QJsonObject &row)
{
    const RecordReader r(row, "PrintStationRecord");
    return {
        .restaurantId = r.requiredText("restaurant_id"_L1),
        .machineId = r.requiredText("machine_id"_L1),
        .printerAddress = r.requiredText("printer_address"_L1),
    };
}

} // namespace orvenna
