#include "features/settings/domain/device_record.h"

#include "core/json/record_reader.h"

namespace orvenna {

using namespace Qt::StringLiterals;

DeviceRecord DeviceRecord::fromMap(const QJsonObject &row)
{
    const RecordReader r(row, "DeviceRecord");
    return {
        .id = r.requiredText("id"_L1),
        .deviceName = r.text("device_name"_L1, u"Dispositivo"_s),
        .platform = r.text("platform"_L1, u"unknown"_s),
        .lastSeenAt = r.requiredDateTime("last_seen_at"_L1),
        .revokedAt = r.optionalDateTime("revoked_at"_L1),
    };
}

bool DeviceRecord::isHandheld() const
{
    const QString name = platform.toLower();
    return name.contains(u"android") || name.contains(u"ios");
}

} // namespace orvenna
