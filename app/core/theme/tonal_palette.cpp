#include "core/theme/tonal_palette.h"

#include "core/theme/cam16.h"
#include "core/theme/hct_solver.h"

namespace orvenna {

TonalPalette::TonalPalette(double hue, double chroma)
    : m_hue(sanitizeDegrees(hue))
    , m_chroma(chroma)
{
}

QRgb TonalPalette::tone(double tone) const
{
    return rgbFromHct(m_hue, m_chroma, tone);
}

} // namespace orvenna
