#include "core/theme/hct_solver.h"

#include "core/theme/cam16.h"

#include <cmath>
#include <numbers>
#include <optional>
#include <utility>

namespace orvenna {

namespace {

constexpr double kPi = std::numbers::pi;

double sanitizeRadians(double angle)
{
    return std::fmod(angle + kPi * 8.0, kPi * 2.0);
}

// Whether going counter-clockwise from `a` meets `b` before `c`.
bool areInCyclicOrder(double a, double b, double c)
{
    return sanitizeRadians(b - a) < sanitizeRadians(c - a);
}

bool anyChannel(const LinearRgb &linear, auto predicate)
{
    return predicate(linear[0]) || predicate(linear[1]) || predicate(linear[2]);
}

// Newton's method on lightness J for a fixed hue and chroma, aiming at luminance `y`.
// Fails when the colour it converges on is outside the sRGB cube.
std::optional<QRgb> solveInsideGamut(double hueRadians, double chroma, double y)
{
    constexpr int kLastRound = 4;
    double j = std::sqrt(y) * 11.0;
    for (int round = 0;; ++round) {
        const LinearRgb linear = linearFromCam16(j, chroma, hueRadians);
        if (anyChannel(linear, [](double channel) { return channel < 0.0; }))
            return std::nullopt;
        const double luminance = luminanceOf(linear);
        if (luminance <= 0.0)
            return std::nullopt;
        if (round == kLastRound || std::abs(luminance - y) < 0.002) {
            if (anyChannel(linear, [](double channel) { return channel > 100.01; }))
                return std::nullopt;
            return rgbFromLinear(linear);
        }
        // Luminance grows roughly with the square of J, so its slope is about 2·Y/J.
        j -= (luminance - y) * j / (2.0 * luminance);
    }
}

// Where the plane of luminance `y` crosses edge `n` (0..11) of the linear RGB cube.
// Edges 0–3 run along red, 4–7 along green, 8–11 along blue.
std::optional<LinearRgb> edgeCrossing(double y, int n)
{
    const int freeAxis = n / 4;
    const double first = n % 4 <= 1 ? 0.0 : 100.0;
    const double second = n % 2 == 0 ? 0.0 : 100.0;
    LinearRgb point{};
    point[(freeAxis + 1) % 3] = first;
    point[(freeAxis + 2) % 3] = second;
    double remaining = y;
    for (int axis = 0; axis < 3; ++axis) {
        if (axis != freeAxis)
            remaining -= point[axis] * kLuminanceWeights[axis];
    }
    point[freeAxis] = remaining / kLuminanceWeights[freeAxis];
    if (point[freeAxis] < 0.0 || point[freeAxis] > 100.0)
        return std::nullopt;
    return point;
}

// Two corners of the polygon where the luminance plane cuts the cube whose hues
// bracket `targetHue`: the wanted boundary colour lies on the segment between them.
std::pair<LinearRgb, LinearRgb> bracketingSegment(double y, double targetHue)
{
    LinearRgb left{};
    LinearRgb right{};
    double leftHue = 0.0;
    double rightHue = 0.0;
    bool initialized = false;
    bool uncut = true;
    for (int n = 0; n < 12; ++n) {
        const std::optional<LinearRgb> corner = edgeCrossing(y, n);
        if (!corner)
            continue;
        const double cornerHue = cam16HueRadians(*corner);
        if (!initialized) {
            left = right = *corner;
            leftHue = rightHue = cornerHue;
            initialized = true;
            continue;
        }
        if (uncut || areInCyclicOrder(leftHue, cornerHue, rightHue)) {
            uncut = false;
            if (areInCyclicOrder(leftHue, targetHue, cornerHue)) {
                right = *corner;
                rightHue = cornerHue;
            } else {
                left = *corner;
                leftHue = cornerHue;
            }
        }
    }
    return {left, right};
}

// The linear values at which an 8-bit sRGB channel rounds up to its next value. Two
// points between the same pair of planes round to the same colour, so the boundary
// search stops once it is bracketed by neighbouring planes.
const std::array<double, 255> &criticalPlanes()
{
    static const std::array<double, 255> planes = [] {
        std::array<double, 255> values{};
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = linearFromEncoded((static_cast<double>(i) + 0.5) / 255.0);
        return values;
    }();
    return planes;
}

LinearRgb pointWhere(const LinearRgb &from, const LinearRgb &to, int axis, double coordinate)
{
    const double t = (coordinate - from[axis]) / (to[axis] - from[axis]);
    return {from[0] + (to[0] - from[0]) * t, from[1] + (to[1] - from[1]) * t, from[2] + (to[2] - from[2]) * t};
}

// The colour of hue `targetHue` on the surface of the cube at luminance `y`: the most
// colourful one sRGB can show there.
LinearRgb boundaryColour(double y, double targetHue)
{
    auto [left, right] = bracketingSegment(y, targetHue);
    double leftHue = cam16HueRadians(left);
    for (int axis = 0; axis < 3; ++axis) {
        if (left[axis] == right[axis])
            continue;
        const double leftEncoded = encodedFromLinear(left[axis]) - 0.5;
        const double rightEncoded = encodedFromLinear(right[axis]) - 0.5;
        const bool rising = left[axis] < right[axis];
        int leftPlane = static_cast<int>(rising ? std::floor(leftEncoded) : std::ceil(leftEncoded));
        int rightPlane = static_cast<int>(rising ? std::ceil(rightEncoded) : std::floor(rightEncoded));
        for (int step = 0; step < 8 && std::abs(rightPlane - leftPlane) > 1; ++step) {
            const int midPlane = static_cast<int>(std::floor((leftPlane + rightPlane) / 2.0));
            const LinearRgb mid = pointWhere(left, right, axis, criticalPlanes()[static_cast<std::size_t>(midPlane)]);
            const double midHue = cam16HueRadians(mid);
            if (areInCyclicOrder(leftHue, targetHue, midHue)) {
                right = mid;
                rightPlane = midPlane;
            } else {
                left = mid;
                leftHue = midHue;
                leftPlane = midPlane;
            }
        }
    }
    return {(left[0] + right[0]) / 2.0, (left[1] + right[1]) / 2.0, (left[2] + right[2]) / 2.0};
}

} // namespace

QRgb rgbFromHct(double hue, double chroma, double tone)
{
    const double y = yFromLstar(tone);
    if (chroma < 0.0001 || tone < 0.0001 || tone > 99.9999)
        return rgbFromLinear({y, y, y});
    const double hueRadians = sanitizeDegrees(hue) / 180.0 * kPi;
    if (const std::optional<QRgb> exact = solveInsideGamut(hueRadians, chroma, y))
        return *exact;
    return rgbFromLinear(boundaryColour(y, hueRadians));
}

} // namespace orvenna
