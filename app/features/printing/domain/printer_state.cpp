#include "features/printing/domain/printer_state.h"

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

bool isStatusByte(char byte)
{
    return (quint8(byte) & 0x93) == 0x12;
}

} // namespace

std::optional<PrinterState> printerStateFrom(char printer, char offline, char paper)
{
    if (!isStatusByte(printer) || !isStatusByte(offline) || !isStatusByte(paper))
        return std::nullopt;
    // Paper end (sensor bits 5 and 6, or the stop it causes) before the cover: a
    // printer opened to change the roll reports both, and the roll is what to fix.
    if ((quint8(paper) & 0x60) || (quint8(offline) & 0x20))
        return PrinterState::paperOut;
    if (quint8(offline) & 0x04)
        return PrinterState::coverOpen;
    if ((quint8(offline) & 0x40) || (quint8(printer) & 0x08))
        return PrinterState::failed;
    return PrinterState::ready;
}

QString printerStateText(PrinterState state)
{
    switch (state) {
    case PrinterState::ready:
        break;
    case PrinterState::paperOut:
        return u"Stampante senza carta"_s;
    case PrinterState::coverOpen:
        return u"Coperchio della stampante aperto"_s;
    case PrinterState::failed:
        return u"Stampante in errore"_s;
    case PrinterState::unreachable:
        return u"Stampante non raggiungibile"_s;
    }
    return {};
}

} // namespace orvenna
