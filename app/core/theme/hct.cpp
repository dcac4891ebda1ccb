#include "core/theme/hct.h"

#include "core/theme/cam16.h"
#include "core/theme/hct_solver.h"

namespace orvenna {

Hct::Hct(QRgb rgb, double hue, double chroma, double tone)
    : m_rgb(rgb)
    , m_hue(hue)
    , m_chroma(chroma)
    , m_tone(tone)
{
}

Hct Hct::fromRgb(QRgb rgb)
{
    const LinearRgb linear = linearFromRgb(rgb);
    const Cam16 cam = cam16FromLinear(linear);
    return Hct(rgb, cam.hue, cam.chroma, lstarFromY(luminanceOf(linear)));
}

Hct Hct::from(double hue, double chroma, double tone)
{
    return fromRgb(rgbFromHct(hue, chroma, tone));
}

} // namespace orvenna
