#pragma once

#include <QRgb>

namespace orvenna {

// A colour as hue and chroma (CAM16 under standard viewing conditions) and tone
// (CIE L*): hue and chroma follow perception, tone fixes contrast.
class Hct {
public:
    static Hct fromRgb(QRgb rgb);
    // The sRGB colour nearest to the request (see rgbFromHct), measured again: its
    // chroma may be lower than asked.
    static Hct from(double hue, double chroma, double tone);

    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }
    double tone() const { return m_tone; }
    QRgb toRgb() const { return m_rgb; }

private:
    Hct(QRgb rgb, double hue, double chroma, double tone);

    QRgb m_rgb;
    double m_hue;
    double m_chroma;
    double m_tone;
};

} // namespace orvenna
