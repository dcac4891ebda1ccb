#include "features/restaurant/domain/restaurant.h"

#include "core/json/record_reader.h"

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

// The settings object is written by hand as often as by this program: a threshold
// that is not a number reads as its default, and the settings page can overwrite it.
int threshold(const QJsonObject &settings, QLatin1StringView key, int fallback)
{
    return RecordReader(settings, "Restaurant.settings")
        .forgiving()
        .embedded("outgoing_thresholds"_L1)
        .integer(key, fallback);
}

} // namespace

int Restaurant::warningMinutes() const
{
    return threshold(settings, "warning_minutes"_L1, 3);
}

int Restaurant::dangerMinutes() const
{
    return threshold(settings, "danger_minutes"_L1, 6);
}

Restaurant Restaurant::fromMap(const QJsonObject &row)
{
    // Only the id is worth failing the session over.
    const RecordReader r = RecordReader(row, "Restaurant").forgiving();
    return {
        .id = r.requiredText("id"_L1),
        .name = r.text("name"_L1),
        .joinCode = r.text("join_code"_L1),
        .timezone = r.text("timezone"_L1, u"Europe/Rome"_s),
        .settings = r.object("settings"_L1),
    };
}

} // namespace orvenna
