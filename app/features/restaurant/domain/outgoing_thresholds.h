#pragma once

#include "features/restaurant/domain/restaurant.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace orvenna {

// The minutes after which a dish waiting on the outgoing screen turns orange, then red,
// as the user is about to save them.
struct OutgoingThresholds {
    int warningMinutes = 3;
    int dangerMinutes = 6;

    // From the typed texts; a text that is not a whole number keeps the restaurant's current value.
    static OutgoingThresholds typed(const Restaurant &restaurant, const QString &warning, const QString &danger);

    // Why the pair may not be saved (orange must come before red), or none.
    std::optional<QString> refusal() const;
    // The whole settings object with these thresholds in place of the old ones; every
    // other key is kept as it is, since other writers own them.
    QJsonObject writtenInto(QJsonObject settings) const;
};

} // namespace orvenna
