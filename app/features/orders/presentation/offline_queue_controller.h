#pragma once

#include "core/state/subscription.h"
#include "data/local/pending_operation.h"
#include "features/restaurant/application/page_follower.h"
#include "shared/ui/page_controller.h"
#include "shared/ui/row_list_model.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace orvenna {

// The dining room's view of the orders this device keeps because the kitchen has not
// got them yet: how many (the top bar's badge) and each one with its table, dishes,
// time and the reason it is still here, to send again at once or to delete.
class OfflineQueueController : public PageController {
    Q_OBJECT
    QML_ELEMENT
    // Orders in the queue, pending and refused alike.
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // "3 in coda"; empty when the queue is.
    Q_PROPERTY(QString badgeText READ badgeText NOTIFY countChanged)
    // Roles operationId, tableLabel, dishes, timeLabel, refused, statusLabel, reason, busy.
    Q_PROPERTY(RowListModel *orders READ orders CONSTANT)

public:
    // The program's context unless a test hands in its own.
    explicit OfflineQueueController(AppContext &app = AppContext::current(), QObject *parent = nullptr);
    ~OfflineQueueController() override;

    int count() const { return m_count; }
    QString badgeText() const;
    RowListModel *orders() { return &m_orders; }

    // Opens the page of the queue.
    Q_INVOKABLE void open();
    Q_INVOKABLE void reload();
    // Sends the order again now, a refused one included.
    Q_INVOKABLE void retry(const QString &operationId);
    // Deletes the order unsent, after the page's confirmation.
    Q_INVOKABLE void discard(const QString &operationId);

signals:
    void countChanged();

private:
    struct Row {
        PendingOperation operation;
        QString tableLabel;
        QString dishes;
        bool busy = false;
    };
    void followNames();
    void showRows() override;

    RecordListModel<Row> m_orders;
    // The tables and the menu, to name what each order holds.
    Subscription m_tables;
    Subscription m_catalog;
    int m_count = 0;
    PageFollower<FeedFamilyProvider<QList<PendingOperation>>> m_queue;
};

} // namespace orvenna
