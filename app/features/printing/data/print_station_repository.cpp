#include "features/printing/data/print_station_repository.h"

#include "core/errors/app_exception_boundary.h"
#include "core/supabase/supabase_client.h"

namespace orvenna {

using namespace Qt::StringLiterals;

PrintStationRepository::PrintStationRepository(SupabaseClient &client)
    : m_client(client)
{
}

QCoro::Task<std::optional<PrintStationRecord>> PrintStationRepository::fetch(QString restaurantId){
    ORVENNA_AS_APP_EXCEPTION({
        const RestQuery station = RestQuery(u"print_stations"_s).eq(u"restaurant_id"_s, restaurantId);
        const std::optional<QJsonObject> row = co_await m_client.selectMaybeSingle(station);
        co_return row ? std::optional(PrintStationRecord::fromMap(*row)) : std::nullopt;
    })}

QCoro::Task<> PrintStationRepository::choose(QString restaurantId, QString machineId, QString printerAddress)
{
    ORVENNA_AS_APP_EXCEPTION({
        const QJsonObject change{{u"machine_id"_s, machineId}, {u"printer_address"_s, printerAddress}};
        const RestQuery station = RestQuery(u"print_stations"_s).eq(u"restaurant_id"_s, restaurantId);
        // The row is the restaurant's own: a machine that finds none inserts it, and a
        // second machine inserting at the same moment is refused by its unique key.
        const std::optional<QJsonObject> current = co_await m_client.selectMaybeSingle(station);
        if (current) {
            // A member without the right changes no row, and the server says nothing of
            // it: the row read back tells.
            co_await m_client.update(station, change);
            const std::optional<QJsonObject> now = co_await m_client.selectMaybeSingle(station);
            if (!now || now->value(u"machine_id"_s).toString() != machineId)
                throw AppException::fromCode(u"FORBIDDEN"_s);
        } else {
            QJsonObject row = change;
            row.insert(u"restaurant_id"_s, restaurantId);
            const QString table = u"print_stations"_s;
            co_await m_client.insert(table, row);
        }
    })
}

} // namespace orvenna
