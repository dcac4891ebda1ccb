#pragma once

#include "features/printing/domain/printer_address.h"
#include "features/printing/domain/printer_state.h"

#include <QByteArray>

#include <chrono>

#include <qcoro/qcorotask.h>

namespace orvenna {

// A kitchen printer reached over raw TCP. Every call opens its own connection and
// closes it: network printers serve one connection at a time, and a connection held
// open through the evening is one the printer may have forgotten.
class NetworkPrinter {
public:
    // How long a printer may take to accept the connection and to answer each status
    // request; a printer slower than that is as good as unreachable for the kitchen.
    struct Patience {
        std::chrono::milliseconds connect{3000};
        std::chrono::milliseconds answer{2000};
    };

    explicit NetworkPrinter(Patience patience);
    NetworkPrinter();

    // The printer's state from the three status requests; `unreachable` when it
    // cannot be connected to or does not answer. Never throws.
    QCoro::Task<PrinterState> state(PrinterAddress address);
    // Asks the state, and only when the printer is ready sends `ticket`, then asks
    // again: that answer comes after the ticket's bytes, so the printer holds them.
    // Returns the state that stopped it, or `ready` once the ticket is the printer's.
    QCoro::Task<PrinterState> print(PrinterAddress address, QByteArray ticket);

private:
    Patience m_patience;
};

} // namespace orvenna
