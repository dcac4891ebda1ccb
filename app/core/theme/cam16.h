#pragma once

#include "core/theme/srgb.h"

namespace orvenna {

// Hue (degrees) and chroma of a colour in the CAM16 appearance model, seen under
// standard conditions: D65 white, an adapting luminance of a mid-grey (L* 50) page at
// 200 lux, an L* 50 background and an average surround.
struct Cam16 {
    double hue = 0.0;
    double chroma = 0.0;
};

Cam16 cam16FromLinear(const LinearRgb &linear);

// The CAM16 hue angle of a colour in radians (−π..π); cheaper than the full model.
double cam16HueRadians(const LinearRgb &linear);

// The linear colour with lightness `j`, `chroma` and hue `hueRadians`. Channels may
// fall outside 0..100 when no sRGB colour has that appearance.
LinearRgb linearFromCam16(double j, double chroma, double hueRadians);

// An angle in degrees brought into 0 ≤ a < 360.
double sanitizeDegrees(double degrees);

} // namespace orvenna
