#pragma once

#include "core/state/subscription.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

#include <qcoro/qcorotask.h>

namespace orvenna {

class AppContext;
class PrintStation;

// The kitchen printer as the screens see it: on the board, the bar of a printer that
// cannot print and «Ristampa»; in the settings, which machine prints on which printer,
// choosing this one, and «Stampa di prova». It follows the session's restaurant.
class KitchenPrinterController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // «Stampante senza carta · 2 comande in attesa»; empty while the printer prints.
    Q_PROPERTY(QString problem READ problem NOTIFY printerChanged)
    // A printer is configured for the restaurant: a kitchen card can be reprinted.
    Q_PROPERTY(bool canReprint READ canReprint NOTIFY stationChanged)
    // The member may choose the print station (owner or "settings.manage").
    Q_PROPERTY(bool canManage READ canManage NOTIFY canManageChanged)
    // The station's printer, "192.168.1.50:9100"; empty when none was chosen.
    Q_PROPERTY(QString address READ address NOTIFY stationChanged)
    // This machine prints the restaurant's tickets.
    Q_PROPERTY(bool printsHere READ printsHere NOTIFY stationChanged)
    // «Questo computer stampa le comande» and the like, for the settings row.
    Q_PROPERTY(QString stationLine READ stationLine NOTIFY stationChanged)
    // A choice or a test print is on its way.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit KitchenPrinterController(QObject *parent = nullptr);
    ~KitchenPrinterController() override;

    QString problem() const;
    bool canReprint() const;
    bool canManage() const { return m_canManage; }
    QString address() const;
    bool printsHere() const;
    QString stationLine() const;
    bool busy() const { return m_busy; }

    // Reads the restaurant's choice again, as when the settings page opens.
    Q_INVOKABLE void reload();
    // This machine becomes the print station on the printer at `address`.
    Q_INVOKABLE void choose(const QString &address);
    Q_INVOKABLE void testPrint(const QString &address);
    // «Ristampa» of an order on the board: its ticket again, marked «COPIA».
    Q_INVOKABLE void reprint(const QString &orderId);

signals:
    void printerChanged();
    void stationChanged();
    void canManageChanged();
    void busyChanged();

private:
    void followSession();
    // Busy while `work` runs, then shows the sentence it ends with, or its failure.
    void runShowing(QCoro::Task<QString> work);
    static QCoro::Task<QString> chosen(std::shared_ptr<PrintStation> station, QString address);
    static QCoro::Task<QString> testPrinted(
        std::shared_ptr<PrintStation> station, QString address, QString restaurantName);

    AppContext &m_app;
    Subscription m_session;
    Subscription m_stationValue;
    QString m_restaurantId;
    std::shared_ptr<PrintStation> m_station;
    bool m_canManage = false;
    bool m_busy = false;
};

} // namespace orvenna
