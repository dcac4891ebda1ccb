#include "features/printing/data/network_printer.h"

#include "features/printing/domain/escpos.h"

#include <QTcpSocket>

#include <qcoro/qcoroabstractsocket.h>

namespace orvenna {

namespace {

// One status byte for each request, in order; none when the printer fell silent.
QCoro::Task<std::optional<PrinterState>> askState(QTcpSocket &socket, std::chrono::milliseconds patience)
{
    QByteArray answers;
    const char requests[] = {1, 2, 4};
    for (qsizetype asked = 0; asked < qsizetype(std::size(requests)); ++asked) {
        socket.write(escpos::statusRequest(requests[asked]));
        while (answers.size() <= asked) {
            if (socket.bytesAvailable() == 0 && !co_await qCoro(socket).waitForReadyRead(patience))
                co_return std::nullopt;
            answers.append(socket.readAll());
        }
    }
    co_return printerStateFrom(answers.at(0), answers.at(1), answers.at(2));
}

QCoro::Task<bool> connectTo(QTcpSocket &socket, const PrinterAddress &address, std::chrono::milliseconds patience)
{
    const QString host = address.host;
    co_return co_await qCoro(socket).connectToHost(
        host, address.port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol, patience);
}

} // namespace

NetworkPrinter::NetworkPrinter(Patience patience)
    : m_patience(patience)
{
}

NetworkPrinter::NetworkPrinter()
    : NetworkPrinter(Patience{})
{
}

QCoro::Task<PrinterState> NetworkPrinter::state(PrinterAddress address)
{
    QTcpSocket socket;
    if (!co_await connectTo(socket, address, m_patience.connect))
        co_return PrinterState::unreachable;
    const std::optional<PrinterState> state = co_await askState(socket, m_patience.answer);
    socket.disconnectFromHost();
    co_return state.value_or(PrinterState::unreachable);
}

QCoro::Task<PrinterState> NetworkPrinter::print(PrinterAddress address, QByteArray ticket)
{
    QTcpSocket socket;
    if (!co_await connectTo(socket, address, m_patience.connect))
        co_return PrinterState::unreachable;
    const std::optional<PrinterState> before = co_await askState(socket, m_patience.answer);
    if (before != PrinterState::ready) {
        socket.disconnectFromHost();
        co_return before.value_or(PrinterState::unreachable);
    }
    socket.write(ticket);
    const std::optional<PrinterState> after = co_await askState(socket, m_patience.answer);
    socket.disconnectFromHost();
    // A printer that ran out of paper during the ticket says so in this answer, and
    // the ticket counts as not printed.
    co_return after.value_or(PrinterState::unreachable);
}

} // namespace orvenna
