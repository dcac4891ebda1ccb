#include "core/theme/app_color_scheme.h"

namespace orvenna {

ColorScheme appColorScheme(Brightness brightness)
{
    ColorScheme scheme = ColorScheme::fromSeed(kBrandSeed, brightness);
    if (brightness == Brightness::Light) {
        scheme.surface = QColor::fromRgb(0xFFFAF6F1);
        scheme.surfaceContainerLowest = QColor::fromRgb(0xFFFFFFFF);
        scheme.surfaceContainerLow = QColor::fromRgb(0xFFF4EDE5);
        scheme.surfaceContainerHighest = QColor::fromRgb(0xFFEDE2D7);
    }
    return scheme;
}

QColor cardSurface(const ColorScheme &scheme, Brightness brightness)
{
    return brightness == Brightness::Dark ? scheme.surfaceContainerLow : scheme.surfaceContainerLowest;
}

} // namespace orvenna
