#pragma once

#include <QRgb>

namespace orvenna {

// The sRGB colour with the given HCT hue (degrees), chroma and tone (L*). Hue and tone
// are always honoured; when no sRGB colour is that colourful, the most colourful one
// with that hue and tone is returned instead.
QRgb rgbFromHct(double hue, double chroma, double tone);

} // namespace orvenna
