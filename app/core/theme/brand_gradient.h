#pragma once

#include <QColor>
#include <QLinearGradient>

#include <optional>

namespace orvenna {

// The colour `t` of the way from `from` to `to`, channel by channel (alpha included).
QColor lerpColor(const QColor &from, const QColor &to, double t);

// The brand background of the home header, first-steps cards and staff card: from
// the primary colour at the top-left corner to the colour 65 % of the way from
// primary to tertiary (secondary when the scheme has no tertiary) at the
// bottom-right. Coordinates are relative to the painted item's bounding box.
QLinearGradient brandGradient(const QColor &primary, const std::optional<QColor> &tertiary, const QColor &secondary);

} // namespace orvenna
