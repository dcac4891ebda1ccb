#pragma once

#include "features/orders/domain/order.h"
#include "features/printing/domain/print_station_record.h"
#include "features/printing/domain/printer_state.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace orvenna {

class NetworkPrinter;
class OrdersRepository;
class PrintStationRepository;
class PrintedOrders;

// One restaurant's kitchen tickets on this machine. The backend names one machine per
// restaurant as its print station; only that machine prints the new orders, each once:
// of the active orders it is shown (`ordersRead`, by PrintStationFollower while it
// `printsHere`), it prints those its local record does not hold, and puts
// each in the record once the printer has taken its ticket. After a restart or a lost
// connection the next list of orders brings what was missed. Before every new ticket
// the station reads the backend's choice again, so a machine chosen in its place stops
// it at the next order. The printer's state is asked before each ticket; a printer
// that is not ready keeps the tickets waiting, is told once (`printerTrouble`), and is asked again
// every `retryPause` until they print; an idle station asks it every half minute, and
// as it becomes the station, so a roll that ran out between orders shows before the
// next ticket waits for it. Any machine may reprint a ticket marked «COPIA»
// on the station's printer. It lives as long as the restaurant's session.
class PrintStation : public QObject {
    Q_OBJECT

public:
    struct Services {
        std::shared_ptr<PrintStationRepository> stations;
        std::shared_ptr<PrintedOrders> printed;
        std::shared_ptr<NetworkPrinter> printer;
        std::shared_ptr<OrdersRepository> orders;
    };

    PrintStation(
        QString restaurantId, Services services, std::chrono::milliseconds retryPause = std::chrono::seconds(5));
    ~PrintStation() override;

    // The backend's choice as last read; none while none was made or read.
    const std::optional<PrintStationRecord> &station() const { return m_station; }
    // This machine is the restaurant's print station.
    bool printsHere() const;
    // What the printer said last; `ready` until it was asked.
    PrinterState printerState() const { return m_printerState; }
    // Tickets not printed yet.
    int waiting() const { return int(m_queue.size()); }

    // Reads the backend's choice again. Failures leave the last one in force.
    QCoro::Task<> reload();
    // Makes this machine the print station on the printer at `address`. The orders
    // already on the board are recorded as done: they were made on paper or on screen
    // before, and only orders arriving from now on print. Throws AppException.
    QCoro::Task<> choose(QString address);
    // Prints the «Stampa di prova» slip on the printer at `address`; returns what the
    // printer said. Throws AppException for an address that is none.
    QCoro::Task<PrinterState> testPrint(QString address, QString restaurantName);
    // «Ristampa»: the order's ticket again, marked «COPIA», on the station's printer.
    void reprint(const Order &order);
    // The restaurant's active orders as the live list has them now; ignored unless
    // this machine prints.
    void ordersRead(const QList<Order> &orders);

signals:
    void stationChanged();
    void printerStateChanged();
    void waitingChanged();
    // «Stampante senza carta»: the printer stopped printing for this reason, once as it
    // happens, not at every retry.
    void printerTrouble(const QString &sentence);

private:
    struct Ticket {
        quint64 serial = 0;
        QString orderId; // empty for a copy, which the record never holds
        QByteArray bytes;
    };

    QCoro::Task<QString> machineId();
    void setStation(std::optional<PrintStationRecord> station);
    void setPrinterState(PrinterState state);
    QCoro::Task<> takeNewOrders(QList<Order> orders);
    QCoro::Task<> printWaiting();
    QCoro::Task<> askIdlePrinter();
    // Reads the backend's choice again before a new ticket; none when it cannot be read.
    QCoro::Task<std::optional<bool>> stillPrintsHere();
    void queue(QString orderId, QByteArray bytes);
    void dequeue(quint64 serial);

    const QString m_restaurantId;
    Services m_services;
    QString m_machineId;
    std::optional<PrintStationRecord> m_station;
    PrinterState m_printerState = PrinterState::ready;
    // Orders this run already took: in the record, or queued.
    QSet<QString> m_taken;
    QList<Ticket> m_queue;
    quint64 m_serial = 0;
    bool m_printing = false;
    // Counts this machine's choices, so that a read begun before one cannot undo it.
    int m_choices = 0;
    QTimer m_retry;
    QTimer m_idleCheck;
};

} // namespace orvenna
