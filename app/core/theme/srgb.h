#pragma once

#include <QRgb>

#include <array>

namespace orvenna {

// Linear-light red, green and blue, each from 0 to 100.
using LinearRgb = std::array<double, 3>;

// Relative luminance Y (0..100) contributed by each linear channel.
inline constexpr LinearRgb kLuminanceWeights{0.2126, 0.7152, 0.0722};

// An sRGB-encoded channel (0..1) in linear light (0..100).
double linearFromEncoded(double encoded);
// A linear channel (0..100) in sRGB encoding, scaled to 0..255 but neither rounded nor clamped.
double encodedFromLinear(double linear);

LinearRgb linearFromRgb(QRgb rgb);
// The nearest opaque 8-bit colour; channels outside the gamut are clamped.
QRgb rgbFromLinear(const LinearRgb &linear);

double luminanceOf(const LinearRgb &linear);
// CIE L* (0..100) and relative luminance Y (0..100) are two scales of the same lightness.
double yFromLstar(double lstar);
double lstarFromY(double y);

} // namespace orvenna
