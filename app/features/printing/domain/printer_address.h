#pragma once

#include <QString>

#include <optional>

namespace orvenna {

// Where the kitchen printer listens: a host name or IPv4 address and a TCP port, 9100
// (the raw printing port) unless another is written after a colon.
struct PrinterAddress {
    static constexpr quint16 rawPrintingPort = 9100;

    QString host;
    quint16 port = rawPrintingPort;

    // "192.168.1.50:9100"
    QString text() const;
    friend bool operator==(const PrinterAddress &, const PrinterAddress &) = default;

    // "192.168.1.50", "stampante-cucina.local:9101"; none for anything else: an
    // empty text, spaces, a port that is not 1 to 65535, characters no host name has.
    static std::optional<PrinterAddress> parse(const QString &text);
};

} // namespace orvenna
