#pragma once

#include <QColor>

namespace orvenna {

enum class Brightness { Light, Dark };

// The colour roles of a Material 3 theme. Each "on" role is the colour of text and
// icons drawn over the role it names.
struct ColorScheme {
    QColor primary;
    QColor onPrimary;
    QColor primaryContainer;
    QColor onPrimaryContainer;
    QColor secondary;
    QColor onSecondary;
    QColor secondaryContainer;
    QColor onSecondaryContainer;
    QColor tertiary;
    QColor onTertiary;
    QColor tertiaryContainer;
    QColor onTertiaryContainer;
    QColor error;
    QColor onError;
    QColor errorContainer;
    QColor onErrorContainer;
    QColor surface;
    QColor onSurface;
    QColor surfaceVariant;
    QColor onSurfaceVariant;
    QColor outline;
    QColor outlineVariant;
    QColor shadow;
    QColor scrim;
    QColor inverseSurface;
    QColor onInverseSurface;
    QColor inversePrimary;
    QColor surfaceContainerLowest;
    QColor surfaceContainerLow;
    QColor surfaceContainer;
    QColor surfaceContainerHigh;
    QColor surfaceContainerHighest;
    QColor surfaceDim;
    QColor surfaceBright;

    // The "tonal spot" scheme of `seed`: calm palettes around the seed's hue, with the
    // tertiary colours a sixth of the way round the colour wheel, read at the
    // standard tones for `brightness`.
    static ColorScheme fromSeed(QRgb seed, Brightness brightness);

    bool operator==(const ColorScheme &) const = default;
};

} // namespace orvenna
