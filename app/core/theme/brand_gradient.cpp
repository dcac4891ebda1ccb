#include "core/theme/brand_gradient.h"

#include <algorithm>
#include <cmath>

namespace orvenna {

namespace {

constexpr double kBrandGradientMix = 0.65;

int lerpChannel(int from, int to, double t)
{
    return std::clamp(static_cast<int>(std::lround(from + (to - from) * t)), 0, 255);
}

} // namespace

QColor lerpColor(const QColor &from, const QColor &to, double t)
{
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    return QColor(lerpChannel(a.red(), b.red(), t), lerpChannel(a.green(), b.green(), t),
        lerpChannel(a.blue(), b.blue(), t), lerpChannel(a.alpha(), b.alpha(), t));
}

QLinearGradient brandGradient(const QColor &primary, const std::optional<QColor> &tertiary, const QColor &secondary)
{
    QLinearGradient gradient(0.0, 0.0, 1.0, 1.0);
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0.0, primary);
    gradient.setColorAt(1.0, lerpColor(primary, tertiary.value_or(secondary), kBrandGradientMix));
    return gradient;
}

} // namespace orvenna
