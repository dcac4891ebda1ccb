#include "core/theme/color_scheme.h"

#include "core/theme/hct.h"
#include "core/theme/tonal_palette.h"

namespace orvenna {

namespace {

// The same for every seed, so that errors look alike in every theme.
constexpr double kErrorHue = 25.0;
constexpr double kErrorChroma = 84.0;

} // namespace

ColorScheme ColorScheme::fromSeed(QRgb seed, Brightness brightness)
{
    const double hue = Hct::fromRgb(seed).hue();
    const TonalPalette primary(hue, 36.0);
    const TonalPalette secondary(hue, 16.0);
    const TonalPalette tertiary(hue + 60.0, 24.0);
    const TonalPalette neutral(hue, 6.0);
    const TonalPalette neutralVariant(hue, 8.0);
    const TonalPalette error(kErrorHue, kErrorChroma);

    const bool dark = brightness == Brightness::Dark;
    const auto at = [dark](const TonalPalette &palette, double lightTone, double darkTone) {
        return QColor::fromRgb(palette.tone(dark ? darkTone : lightTone));
    };

    return {
        .primary = at(primary, 40, 80),
        .onPrimary = at(primary, 100, 20),
        .primaryContainer = at(primary, 90, 30),
        .onPrimaryContainer = at(primary, 10, 90),
        .secondary = at(secondary, 40, 80),
        .onSecondary = at(secondary, 100, 20),
        .secondaryContainer = at(secondary, 90, 30),
        .onSecondaryContainer = at(secondary, 10, 90),
        .tertiary = at(tertiary, 40, 80),
        .onTertiary = at(tertiary, 100, 20),
        .tertiaryContainer = at(tertiary, 90, 30),
        .onTertiaryContainer = at(tertiary, 10, 90),
        .error = at(error, 40, 80),
        .onError = at(error, 100, 20),
        .errorContainer = at(error, 90, 30),
        .onErrorContainer = at(error, 10, 90),
        .surface = at(neutral, 98, 6),
        .onSurface = at(neutral, 10, 90),
        .surfaceVariant = at(neutralVariant, 90, 30),
        .onSurfaceVariant = at(neutralVariant, 30, 80),
        .outline = at(neutralVariant, 50, 60),
        .outlineVariant = at(neutralVariant, 80, 30),
        .shadow = at(neutral, 0, 0),
        .scrim = at(neutral, 0, 0),
        .inverseSurface = at(neutral, 20, 90),
        .onInverseSurface = at(neutral, 95, 20),
        .inversePrimary = at(primary, 80, 40),
        .surfaceContainerLowest = at(neutral, 100, 4),
        .surfaceContainerLow = at(neutral, 96, 10),
        .surfaceContainer = at(neutral, 94, 12),
        .surfaceContainerHigh = at(neutral, 92, 17),
        .surfaceContainerHighest = at(neutral, 90, 22),
        .surfaceDim = at(neutral, 87, 6),
        .surfaceBright = at(neutral, 98, 24),
    };
}

} // namespace orvenna
