#pragma once

#include <QRgb>

namespace orvenna {

// Every tone of one hue at one chroma: tone 0 is black, 100 white, and in between the
// colours keep the hue and as much of the chroma as sRGB allows at that lightness.
class TonalPalette {
public:
    TonalPalette(double hue, double chroma);

    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }
    QRgb tone(double tone) const;

private:
    double m_hue;
    double m_chroma;
};

} // namespace orvenna
