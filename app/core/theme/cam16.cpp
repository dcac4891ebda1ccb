#include "core/theme/cam16.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvenna {

namespace {

using Matrix3 = std::array<LinearRgb, 3>;

constexpr Matrix3 kXyzFromLinearSrgb{{
    {0.41233895, 0.35762064, 0.18051042},
    kLuminanceWeights,
    {0.01932141, 0.11916382, 0.95034478},
}};

// CAM16's cone space.
constexpr Matrix3 kConeFromXyz{{
    {0.401288, 0.650173, -0.051461},
    {-0.250268, 1.204414, 0.045854},
    {-0.002079, 0.048952, 0.953127},
}};

constexpr LinearRgb kWhiteD65{95.047, 100.0, 108.883};

LinearRgb multiply(const Matrix3 &m, const LinearRgb &v)
{
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
        m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

Matrix3 multiply(const Matrix3 &a, const Matrix3 &b)
{
    Matrix3 product{};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            for (int k = 0; k < 3; ++k)
                product[row][column] += a[row][k] * b[k][column];
    return product;
}

Matrix3 inverse(const Matrix3 &m)
{
    const double cofactor00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    const double cofactor01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const double cofactor02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    const double determinant = m[0][0] * cofactor00 + m[0][1] * cofactor01 + m[0][2] * cofactor02;
    return {{
        {cofactor00 / determinant, (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / determinant,
            (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / determinant},
        {cofactor01 / determinant, (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / determinant,
            (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / determinant},
        {cofactor02 / determinant, (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / determinant,
            (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / determinant},
    }};
}

// The post-adaptation compression of a cone response already scaled by F_L / 100.
double adapted(double scaled)
{
    const double compressed = std::pow(std::abs(scaled), 0.42);
    return std::copysign(400.0 * compressed / (compressed + 27.13), scaled);
}

double unadapted(double response)
{
    const double magnitude = std::abs(response);
    const double base = std::max(0.0, 27.13 * magnitude / (400.0 - magnitude));
    return std::copysign(std::pow(base, 1.0 / 0.42), response);
}

// Everything of the model that depends only on the viewing conditions.
struct ViewingConditions {
    Matrix3 scaledFromLinear; // linear sRGB to cone responses, discounted and scaled by F_L / 100
    Matrix3 linearFromScaled;
    double backgroundRatio; // n: background luminance over white luminance
    double aw;
    double nbb;
    double ncb;
    double c;
    double nc;
    double z;
};

ViewingConditions makeStandardConditions()
{
    const double adaptingLuminance = 200.0 / std::numbers::pi * yFromLstar(50.0) / 100.0;
    const double surround = 1.0; // F of an average surround
    const double c = 0.69;
    const double degree
        = std::clamp(surround * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0)), 0.0, 1.0);

    const LinearRgb coneWhite = multiply(kConeFromXyz, kWhiteD65);
    LinearRgb discount{};
    for (int i = 0; i < 3; ++i)
        discount[i] = degree * (100.0 / coneWhite[i]) + 1.0 - degree;

    const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
    const double k4 = k * k * k * k;
    const double fl
        = k4 * adaptingLuminance + 0.1 * (1.0 - k4) * (1.0 - k4) * std::pow(5.0 * adaptingLuminance, 1.0 / 3.0);
    const double n = yFromLstar(50.0) / kWhiteD65[1];
    const double nbb = 0.725 / std::pow(n, 0.2);

    LinearRgb whiteResponse{};
    for (int i = 0; i < 3; ++i)
        whiteResponse[i] = adapted(fl * discount[i] * coneWhite[i] / 100.0);
    const double aw = (40.0 * whiteResponse[0] + 20.0 * whiteResponse[1] + whiteResponse[2]) / 20.0 * nbb;

    Matrix3 scaling{};
    for (int i = 0; i < 3; ++i)
        scaling[i][i] = discount[i] * fl / 100.0;
    const Matrix3 scaledFromLinear = multiply(scaling, multiply(kConeFromXyz, kXyzFromLinearSrgb));

    return {
        .scaledFromLinear = scaledFromLinear,
        .linearFromScaled = inverse(scaledFromLinear),
        .backgroundRatio = n,
        .aw = aw,
        .nbb = nbb,
        .ncb = nbb,
        .c = c,
        .nc = surround,
        .z = 1.48 + std::sqrt(n),
    };
}

const ViewingConditions &standardConditions()
{
    static const ViewingConditions conditions = makeStandardConditions();
    return conditions;
}

LinearRgb responsesOf(const LinearRgb &linear)
{
    const LinearRgb scaled = multiply(standardConditions().scaledFromLinear, linear);
    return {adapted(scaled[0]), adapted(scaled[1]), adapted(scaled[2])};
}

// Red-green (a) and yellow-blue (b) opponent signals.
double redGreen(const LinearRgb &r)
{
    return (11.0 * r[0] - 12.0 * r[1] + r[2]) / 11.0;
}
double yellowBlue(const LinearRgb &r)
{
    return (r[0] + r[1] - 2.0 * r[2]) / 9.0;
}

double eccentricity(double hueRadians)
{
    return 0.25 * (std::cos(hueRadians + 2.0) + 3.8);
}

double chromaticInductionFactor(const ViewingConditions &vc)
{
    return std::pow(1.64 - std::pow(0.29, vc.backgroundRatio), 0.73);
}

} // namespace

double sanitizeDegrees(double degrees)
{
    const double wrapped = std::fmod(degrees, 360.0);
    return wrapped < 0.0 ? wrapped + 360.0 : wrapped;
}

double cam16HueRadians(const LinearRgb &linear)
{
    const LinearRgb responses = responsesOf(linear);
    return std::atan2(yellowBlue(responses), redGreen(responses));
}

Cam16 cam16FromLinear(const LinearRgb &linear)
{
    const ViewingConditions &vc = standardConditions();
    const LinearRgb responses = responsesOf(linear);
    const double a = redGreen(responses);
    const double b = yellowBlue(responses);
    const double u = (20.0 * responses[0] + 20.0 * responses[1] + 21.0 * responses[2]) / 20.0;
    const double achromatic = (40.0 * responses[0] + 20.0 * responses[1] + responses[2]) / 20.0 * vc.nbb;

    const double hue = sanitizeDegrees(std::atan2(b, a) * 180.0 / std::numbers::pi);
    const double j = 100.0 * std::pow(achromatic / vc.aw, vc.c * vc.z);
    const double p1 = 50000.0 / 13.0 * eccentricity(hue * std::numbers::pi / 180.0) * vc.nc * vc.ncb;
    const double t = p1 * std::sqrt(a * a + b * b) / (u + 0.305);
    const double alpha = std::pow(t, 0.9) * chromaticInductionFactor(vc);
    return {.hue = hue, .chroma = alpha * std::sqrt(j / 100.0)};
}

LinearRgb linearFromCam16(double j, double chroma, double hueRadians)
{
    const ViewingConditions &vc = standardConditions();
    const double alpha = chroma == 0.0 || j == 0.0 ? 0.0 : chroma / std::sqrt(j / 100.0);
    const double t = std::pow(alpha / chromaticInductionFactor(vc), 1.0 / 0.9);
    const double p1 = eccentricity(hueRadians) * (50000.0 / 13.0) * vc.nc * vc.ncb;
    const double p2 = vc.aw * std::pow(j / 100.0, 1.0 / vc.c / vc.z) / vc.nbb;
    const double hSin = std::sin(hueRadians);
    const double hCos = std::cos(hueRadians);
    const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hCos + 108.0 * t * hSin);
    const double a = gamma * hCos;
    const double b = gamma * hSin;
    const LinearRgb scaled{
        unadapted((460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0),
        unadapted((460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0),
        unadapted((460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0),
    };
    return multiply(vc.linearFromScaled, scaled);
}

} // namespace orvenna
