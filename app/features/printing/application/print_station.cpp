#include "features/printing/application/print_station.h"

#include "core/errors/app_exception.h"
#include "features/orders/data/orders_repository.h"
#include "features/printing/data/network_printer.h"
#include "features/printing/data/print_station_repository.h"
#include "features/printing/data/printed_orders.h"
#include "features/printing/domain/kitchen_ticket.h"
#include "features/printing/domain/printer_address.h"

#include <QPointer>

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

PrinterAddress addressOrThrow(const QString &text)
{
    const std::optional<PrinterAddress> address = PrinterAddress::parse(text);
    if (!address)
        throw AppException(u"PRINTER_ADDRESS_INVALID"_s,
            u"Indirizzo della stampante non valido: scrivi l'indirizzo IP o il nome, ad esempio 192.168.1.50 "
            "o 192.168.1.50:9100."_s);
    return *address;
}

QList<QString> idsOf(const QList<Order> &orders)
{
    QList<QString> ids;
    for (const Order &order : orders)
        ids.append(order.id);
    return ids;
}

} // namespace

PrintStation::PrintStation(QString restaurantId, Services services, std::chrono::milliseconds retryPause)
    : m_restaurantId(std::move(restaurantId))
    , m_services(std::move(services))
{
    m_retry.setSingleShot(true);
    m_retry.setInterval(retryPause);
    connect(&m_retry, &QTimer::timeout, this, [this] { printWaiting(); });
    m_idleCheck.setInterval(std::chrono::seconds(30));
    connect(&m_idleCheck, &QTimer::timeout, this, [this] { askIdlePrinter(); });
    reload();
}

PrintStation::~PrintStation() = default;

bool PrintStation::printsHere() const
{
    return m_station && !m_machineId.isEmpty() && m_station->machineId == m_machineId;
}

QCoro::Task<QString> PrintStation::machineId()
{
    // A copy: QCoro moves from a non-const lvalue handed to co_return.
    if (!m_machineId.isEmpty())
        co_return QString(m_machineId);
    QPointer<PrintStation> self(this);
    // Named, not awaited in place: g++ 12 destroys the temporaries of a co_await
    // full-expression twice.
    auto reading = m_services.printed->machineId();
    const QString id = co_await reading;
    if (self)
        m_machineId = id;
    co_return id;
}

QCoro::Task<> PrintStation::reload()
{
    QPointer<PrintStation> self(this);
    const int choices = m_choices;
    std::optional<PrintStationRecord> station;
    try {
        co_await machineId();
        if (!self)
            co_return;
        station = co_await m_services.stations->fetch(m_restaurantId);
    } catch (...) {
        co_return;
    }
    if (self && choices == m_choices)
        setStation(std::move(station));
}

void PrintStation::setStation(std::optional<PrintStationRecord> station)
{
    const bool printedHere = printsHere();
    m_station = std::move(station);
    if (printsHere() && !printedHere) {
        m_idleCheck.start();
        askIdlePrinter();
    } else if (!printsHere()) {
        m_idleCheck.stop();
        // Another machine prints the new orders now; copies asked for here still print.
        m_taken.clear();
        m_queue.removeIf([](const Ticket &ticket) { return !ticket.orderId.isEmpty(); });
        emit waitingChanged();
    }
    emit stationChanged();
    printWaiting();
}

void PrintStation::setPrinterState(PrinterState state)
{
    if (state == m_printerState)
        return;
    m_printerState = state;
    emit printerStateChanged();
    if (state != PrinterState::ready)
        emit printerTrouble(printerStateText(state));
}

void PrintStation::ordersRead(const QList<Order> &orders)
{
    if (printsHere())
        takeNewOrders(orders);
}

QCoro::Task<> PrintStation::takeNewOrders(QList<Order> orders)
{
    orders.removeIf([this](const Order &order) { return m_taken.contains(order.id); });
    if (orders.isEmpty())
        co_return;
    const QList<QString> ids = idsOf(orders);
    for (const QString &id : ids)
        m_taken.insert(id);
    QPointer<PrintStation> self(this);
    QSet<QString> recorded;
    try {
        recorded = co_await m_services.printed->recordedAmong(m_restaurantId, ids);
    } catch (...) {
        // Not known to be printed or not: the next list of orders asks again.
        if (self) {
            for (const QString &id : ids)
                m_taken.remove(id);
        }
        co_return;
    }
    if (!self || !printsHere())
        co_return;
    for (const Order &order : std::as_const(orders)) {
        if (!recorded.contains(order.id))
            queue(order.id, kitchenTicket(order));
    }
    printWaiting();
}

void PrintStation::queue(QString orderId, QByteArray bytes)
{
    m_queue.append({++m_serial, std::move(orderId), std::move(bytes)});
    emit waitingChanged();
}

void PrintStation::dequeue(quint64 serial)
{
    m_queue.removeIf([serial](const Ticket &ticket) { return ticket.serial == serial; });
    emit waitingChanged();
}

QCoro::Task<std::optional<bool>> PrintStation::stillPrintsHere()
{
    QPointer<PrintStation> self(this);
    const int choices = m_choices;
    std::optional<PrintStationRecord> station;
    try {
        station = co_await m_services.stations->fetch(m_restaurantId);
    } catch (...) {
        co_return std::nullopt;
    }
    if (!self)
        co_return false;
    if (choices != m_choices)
        co_return std::nullopt;
    const bool here = station && station->machineId == m_machineId;
    if (!here || !m_station || station->printerAddress != m_station->printerAddress)
        setStation(std::move(station));
    co_return here;
}

QCoro::Task<> PrintStation::printWaiting()
{
    if (m_printing)
        co_return;
    m_printing = true;
    QPointer<PrintStation> self(this);
    while (!m_queue.isEmpty() && m_station) {
        const Ticket ticket = m_queue.first();
        if (!ticket.orderId.isEmpty()) {
            const std::optional<bool> here = co_await stillPrintsHere();
            if (!self)
                co_return;
            if (!here) {
                m_retry.start();
                break;
            }
            if (!*here)
                continue;
        }
        const std::optional<PrinterAddress> address = PrinterAddress::parse(m_station->printerAddress);
        PrinterState state = PrinterState::unreachable;
        if (address)
            state = co_await m_services.printer->print(*address, ticket.bytes);
        if (!self)
            co_return;
        setPrinterState(state);
        if (state != PrinterState::ready) {
            m_retry.start();
            break;
        }
        if (!ticket.orderId.isEmpty()) {
            try {
                const QList<QString> printed{ticket.orderId};
                co_await m_services.printed->record(m_restaurantId, printed);
            } catch (...) {
                // The ticket is on paper; this run keeps it as taken, so at worst a
                // restart before the file works again prints it a second time.
            }
            if (!self)
                co_return;
        }
        dequeue(ticket.serial);
    }
    m_printing = false;
}

QCoro::Task<> PrintStation::askIdlePrinter()
{
    if (m_printing || !m_queue.isEmpty() || !printsHere())
        co_return;
    const std::optional<PrinterAddress> address = PrinterAddress::parse(m_station->printerAddress);
    if (!address)
        co_return;
    QPointer<PrintStation> self(this);
    const PrinterState state = co_await m_services.printer->state(*address);
    // A ticket that started meanwhile has asked the printer itself, and later.
    if (self && !m_printing && m_queue.isEmpty())
        setPrinterState(state);
}

QCoro::Task<> PrintStation::choose(QString text)
{
    const PrinterAddress address = addressOrThrow(text);
    QPointer<PrintStation> self(this);
    const QString id = co_await machineId();
    if (!self)
        co_return;
    if (!printsHere()) {
        const QList<Order> onTheBoard = co_await m_services.orders->fetchActiveOrders(m_restaurantId);
        const QList<QString> done = idsOf(onTheBoard);
        co_await m_services.printed->record(m_restaurantId, done);
    }
    const QString printer = address.text();
    ++m_choices;
    co_await m_services.stations->choose(m_restaurantId, id, printer);
    if (self)
        setStation(PrintStationRecord{m_restaurantId, id, printer});
}

QCoro::Task<PrinterState> PrintStation::testPrint(QString text, QString restaurantName)
{
    const PrinterAddress address = addressOrThrow(text);
    const QByteArray slip = testTicket(restaurantName, QDateTime::currentDateTime());
    co_return co_await m_services.printer->print(address, slip);
}

void PrintStation::reprint(const Order &order)
{
    if (!m_station)
        return;
    queue({}, kitchenTicket(order, TicketCopy::copy));
    printWaiting();
}

} // namespace orvenna
