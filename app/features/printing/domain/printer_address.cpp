#include "features/printing/domain/printer_address.h"

#include <QRegularExpression>

namespace orvenna {

using namespace Qt::StringLiterals;

QString PrinterAddress::text() const
{
    return host + u':' + QString::number(port);
}

std::optional<PrinterAddress> PrinterAddress::parse(const QString &text)
{
    // Letters, digits, dots and hyphens: an IPv4 address or a DNS name, nothing a
    // resolver or a shell could read as more.
    static const QRegularExpression form(u"^([A-Za-z0-9](?:[A-Za-z0-9.-]{0,251}[A-Za-z0-9])?)(?::([0-9]{1,5}))?$"_s);
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    PrinterAddress address{match.captured(1)};
    if (match.hasCaptured(2)) {
        const int port = match.captured(2).toInt();
        if (port < 1 || port > 65535)
            return std::nullopt;
        address.port = quint16(port);
    }
    return address;
}

} // namespace orvenna
