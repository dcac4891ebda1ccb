#include "core/theme/srgb.h"

#include <algorithm>
#include <cmath>

namespace orvenna {

namespace {

// CIE L*a*b* constants in their exact rational form.
constexpr double kLabEpsilon = 216.0 / 24389.0;
constexpr double kLabKappa = 24389.0 / 27.0;

int roundedChannel(double linear)
{
    return std::clamp(static_cast<int>(std::lround(encodedFromLinear(linear))), 0, 255);
}

} // namespace

double linearFromEncoded(double encoded)
{
    if (encoded <= 0.040449936)
        return encoded / 12.92 * 100.0;
    return std::pow((encoded + 0.055) / 1.055, 2.4) * 100.0;
}

double encodedFromLinear(double linear)
{
    const double normalized = linear / 100.0;
    const double encoded
        = normalized <= 0.0031308 ? normalized * 12.92 : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
    return encoded * 255.0;
}

LinearRgb linearFromRgb(QRgb rgb)
{
    return {linearFromEncoded(qRed(rgb) / 255.0), linearFromEncoded(qGreen(rgb) / 255.0),
        linearFromEncoded(qBlue(rgb) / 255.0)};
}

QRgb rgbFromLinear(const LinearRgb &linear)
{
    return qRgb(roundedChannel(linear[0]), roundedChannel(linear[1]), roundedChannel(linear[2]));
}

double luminanceOf(const LinearRgb &linear)
{
    return kLuminanceWeights[0] * linear[0] + kLuminanceWeights[1] * linear[1] + kLuminanceWeights[2] * linear[2];
}

double yFromLstar(double lstar)
{
    const double f = (lstar + 16.0) / 116.0;
    const double cube = f * f * f;
    return 100.0 * (cube > kLabEpsilon ? cube : (116.0 * f - 16.0) / kLabKappa);
}

double lstarFromY(double y)
{
    const double t = y / 100.0;
    const double f = t > kLabEpsilon ? std::pow(t, 1.0 / 3.0) : (kLabKappa * t + 16.0) / 116.0;
    return 116.0 * f - 16.0;
}

} // namespace orvenna
