#pragma once

#include "core/state/subscription.h"
#include "features/orders/domain/order.h"
#include "features/tables/domain/restaurant_table.h"
#include "shared/ui/row_list_model.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace orvenna {

class AppContext;

// The dining room's tables with the orders open at each, and, for a member who may
// manage tables, adding, changing and switching them off. Every change reads the list
// again, also one that failed part-way; a failure is told in the bar.
class TablesPageController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // What the page shows.
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    // The member holds "tables.manage": menus, floating buttons, the empty state's button.
    Q_PROPERTY(bool canManage READ canManage NOTIFY canManageChanged)
    // The list is being read again while the old one stays on screen.
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
    // A creation or change is under way; the page offers no other until it ends.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // The number the "Aggiungi tavoli" dialog starts from.
    Q_PROPERTY(int nextNumber READ nextNumber NOTIFY nextNumberChanged)
    // Roles tableId, number, seats, active and orders (per open order a map with its
    // chip's label and whether it is ready), in number order.
    Q_PROPERTY(RowListModel *tables READ tables CONSTANT)

public:
    enum class State { NoSession, Loading, Error, Empty, Ready };
    Q_ENUM(State)

    explicit TablesPageController(QObject *parent = nullptr);
    ~TablesPageController() override;

    State state() const { return m_state; }
    bool canManage() const { return m_canManage; }
    bool refreshing() const { return m_refreshing; }
    bool busy() const { return m_busy; }
    int nextNumber() const { return m_nextNumber; }
    RowListModel *tables() { return &m_tables; }

    // Reads the tables again (pull down, retry).
    Q_INVOKABLE void refresh();

    // The dialogs' field checks: the message under the field, empty when it passes.
    Q_INVOKABLE QString numberError(const QString &text) const;
    Q_INVOKABLE QString seatsError(const QString &text) const;
    Q_INVOKABLE QString countError(const QString &text) const;

    // Creates a table (no `tableId`) or changes one; true when both fields passed and
    // the request left, so the dialog may close.
    Q_INVOKABLE bool saveTable(const QString &tableId, const QString &number, const QString &seats);
    // Creates `count` tables from nextNumber on, one after another; true when both
    // fields passed and the run started.
    Q_INVOKABLE bool addTables(const QString &count, const QString &seats);
    // Switches a table off, or back on; nothing else of it changes.
    Q_INVOKABLE void toggleActive(const QString &tableId);

signals:
    void stateChanged();
    void canManageChanged();
    void refreshingChanged();
    void busyChanged();
    void nextNumberChanged();

private:
    void followSession();
    void showTables();
    QVariantList orderChips(const QString &tableId) const;
    // Follows one write, already started, while the page is busy: a failure is told in
    // the bar and the list is read again either way, even once the page is gone.
    QCoro::Task<> runWrite(QCoro::Task<> write);
    void setBusy(bool busy);

    AppContext &m_app;
    Subscription m_session;
    Subscription m_tableSource;
    Subscription m_orderSource;
    QString m_restaurantId;
    State m_state = State::Loading;
    bool m_canManage = false;
    bool m_refreshing = false;
    bool m_busy = false;
    int m_nextNumber = 1;
    QList<Order> m_openOrders;
    RecordListModel<RestaurantTable> m_tables;
};

} // namespace orvenna
