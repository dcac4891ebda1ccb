#include "core/theme/status_colors.h"

#include "core/theme/hct.h"
#include "core/theme/tonal_palette.h"

namespace orvenna {

namespace {

// Tones of text and icons on the page's cards, and of the container pair.
constexpr double kLightTone = 40;
constexpr double kDarkTone = 80;

TonalPalette paletteOf(QRgb classic)
{
    const Hct hct = Hct::fromRgb(classic);
    return TonalPalette(hct.hue(), hct.chroma());
}

QColor toneOf(QRgb classic, double tone)
{
    return QColor::fromRgb(paletteOf(classic).tone(tone));
}

} // namespace

StatusColors statusColors(Brightness brightness)
{
    const bool dark = brightness == Brightness::Dark;
    const double tone = dark ? kDarkTone : kLightTone;
    constexpr QRgb green = 0xFF388E3C;
    return {
        .success = toneOf(green, tone),
        .warning = toneOf(0xFFEF6C00, tone),
        .danger = toneOf(0xFFD32F2F, tone),
        .info = toneOf(0xFF1976D2, tone),
        .highlight = toneOf(0xFFFF8F00, tone),
        .successContainer = toneOf(green, dark ? 30 : 90),
        .onSuccessContainer = toneOf(green, dark ? 90 : 10),
    };
}

} // namespace orvenna
