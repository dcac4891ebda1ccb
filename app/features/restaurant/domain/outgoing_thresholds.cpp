#include "features/restaurant/domain/outgoing_thresholds.h"

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

int typedMinutes(const QString &text, int current)
{
    bool ok = false;
    const int minutes = text.trimmed().toInt(&ok, 10);
    return ok ? minutes : current;
}

} // namespace

OutgoingThresholds OutgoingThresholds::typed(
    const Restaurant &restaurant, const QString &warning, const QString &danger)
{
    return {
        .warningMinutes = typedMinutes(warning, restaurant.warningMinutes()),
        .dangerMinutes = typedMinutes(danger, restaurant.dangerMinutes()),
    };
}

std::optional<QString> OutgoingThresholds::refusal() const
{
    if (warningMinutes < dangerMinutes)
        return std::nullopt;
    return u"La soglia rossa deve essere maggiore di quella arancione."_s;
}

QJsonObject OutgoingThresholds::writtenInto(QJsonObject settings) const
{
    settings.insert(u"outgoing_thresholds"_s,
        QJsonObject{{u"warning_minutes"_s, warningMinutes}, {u"danger_minutes"_s, dangerMinutes}});
    return settings;
}

} // namespace orvenna
