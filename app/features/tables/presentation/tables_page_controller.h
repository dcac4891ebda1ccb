#pragma once

#include "core/state/subscription.h"
#include "features/orders/domain/order.h"
#include "features/restaurant/application/page_follower.h"
#include "features/tables/domain/restaurant_table.h"
#include "shared/ui/page_controller.h"
#include "shared/ui/row_list_model.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace orvenna {

// The dining room's tables with the orders open at each, and, for a member who may
// manage tables, adding, changing and switching them off. Every change reads the list
// again, also one that failed part-way; a failure is told in the bar.
class TablesPageController : public PageController {
    Q_OBJECT
    QML_ELEMENT
    // The member holds "tables.manage": menus, floating buttons, the empty state's button.
    Q_PROPERTY(bool canManage READ canManage NOTIFY canManageChanged)
    // The number the "Aggiungi tavoli" dialog starts from.
    Q_PROPERTY(int nextNumber READ nextNumber NOTIFY nextNumberChanged)
    // Roles tableId, number, seats, active and orders (per open order a map with its
    // chip's label and whether it is ready), in number order.
    Q_PROPERTY(RowListModel *tables READ tables CONSTANT)

public:
    // The program's context unless a test hands in its own.
    explicit TablesPageController(AppContext &app = AppContext::current(), QObject *parent = nullptr);
    ~TablesPageController() override;

    bool canManage() const { return m_canManage; }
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
    void canManageChanged();
    void nextNumberChanged();

private:
    void followOrders();
    void showTables();
    QVariantList orderChips(const QString &tableId) const;
    // Whether a write may start now: none under way, and a restaurant to write to.
    bool mayWrite() const;

    PageFollower<FamilyProvider<AsyncValue<QList<RestaurantTable>>>> m_source;
    Subscription m_orderSource;
    bool m_canManage = false;
    int m_nextNumber = 1;
    QList<Order> m_openOrders;
    RecordListModel<RestaurantTable> m_tables;
};

} // namespace orvenna
