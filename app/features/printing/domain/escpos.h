#pragma once

#include <QByteArray>
#include <QString>

namespace orvenna::escpos {

// The ESC/POS commands a kitchen ticket uses, and no others.
inline constexpr char esc = 0x1B;
inline constexpr char gs = 0x1D;
inline constexpr char dle = 0x10;
inline constexpr char eot = 0x04;

// ESC t 19: code page 858, which is 850 with "€" where 850 has "ı": every Italian
// accent, «» and "€" in one byte each.
inline constexpr char cp858 = 19;

// GS ! n: 0x11 doubles width and height, 0x01 height only.
enum class Size : char { normal = 0x00, tall = 0x01, large = 0x11 };

// The text in code page 858. A letter the page lacks loses its accent ("ő" → "o");
// what has no plain form either becomes "?".
QByteArray encodeCp858(const QString &text);

// Builds one ticket: it begins by resetting the printer and choosing the code page, and
// ends with a feed and a cut, so each ticket prints the same whatever came before it.
class TicketWriter {
public:
    TicketWriter();

    TicketWriter &size(Size size);
    TicketWriter &bold(bool on);
    TicketWriter &centred(bool on);
    TicketWriter &line(const QString &text = {});
    // A rule across the 80 mm paper at normal width.
    TicketWriter &rule();
    QByteArray cut();

private:
    QByteArray m_bytes;
};

// DLE EOT n, the real-time status request: 1 printer, 2 offline cause, 4 paper sensor.
QByteArray statusRequest(char which);

} // namespace orvenna::escpos
