#pragma once

#include <QString>

#include <optional>

namespace orvenna {

// What the kitchen printer says of itself when asked (DLE EOT), or that it cannot be
// reached at all.
enum class PrinterState { ready, paperOut, coverOpen, failed, unreachable };

// The printer's state from its answers to DLE EOT 1 (printer), 2 (offline cause) and
// 4 (paper sensor); none when a byte is not a status answer (bits 1 and 4 set, 0 and
// 7 clear), which is no ESC/POS printer talking.
std::optional<PrinterState> printerStateFrom(char printer, char offline, char paper);

// «Stampante senza carta»: what the board shows and says; empty when ready.
QString printerStateText(PrinterState state);

} // namespace orvenna
