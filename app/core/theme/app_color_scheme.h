#pragma once

#include "core/theme/color_scheme.h"

namespace orvenna {

// The brand's brick red, from which every colour of the application is derived.
inline constexpr QRgb kBrandSeed = 0xFFC0492B;

// The application's colours: the scheme of the brand seed, with warm paper neutrals in
// place of the generated surfaces in the light theme.
ColorScheme appColorScheme(Brightness brightness);

// The surface of a card: white in the light theme, the low container in the dark one.
QColor cardSurface(const ColorScheme &scheme, Brightness brightness);

} // namespace orvenna
