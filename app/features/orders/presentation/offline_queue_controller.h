#pragma once

#include "core/state/subscription.h"
#include "data/local/pending_operation.h"
#include "features/orders/application/orders_providers.h"
#include "features/restaurant/application/restaurant_follower.h"
#include "shared/ui/row_list_model.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace orvenna {

class AppContext;

// The dining room's view of the orders this device keeps because the kitchen has not
// got them yet: how many (the top bar's badge) and each one with its table, dishes,
// time and the reason it is still here, to send again at once or to delete.
class OfflineQueueController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // What the page shows.
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    // Orders in the queue, pending and refused alike.
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // "3 in coda"; empty when the queue is.
    Q_PROPERTY(QString badgeText READ badgeText NOTIFY countChanged)
    // Roles operationId, tableLabel, dishes, timeLabel, refused, statusLabel, reason, busy.
    Q_PROPERTY(RowListModel *orders READ orders CONSTANT)

public:
    enum class State { NoSession, Loading, Error, Empty, Ready };
    Q_ENUM(State)

    explicit OfflineQueueController(QObject *parent = nullptr);
    ~OfflineQueueController() override;

    State state() const { return m_state; }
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
    void stateChanged();
    void countChanged();

private:
    struct Row {
        PendingOperation operation;
        QString tableLabel;
        QString dishes;
        bool busy = false;
    };
    void followNames();
    void show();
    // One gesture on one order, which waits meanwhile; what `work` returns is told in the bar.
    using Work = std::function<QCoro::Task<QString>(std::shared_ptr<SyncService>, QString restaurant, QString id)>;
    QCoro::Task<> runOn(QString operationId, Work work);

    AppContext &m_app;
    RecordListModel<Row> m_orders;
    // The tables and the menu, to name what each order holds.
    QString m_namesFor;
    Subscription m_tables;
    Subscription m_catalog;
    QSet<QString> m_busy;
    State m_state = State::Loading;
    int m_count = 0;
    // Last: following starts in its constructor and shows what it finds.
    RestaurantFollower<FeedFamilyProvider<QList<PendingOperation>>> m_queue;
};

} // namespace orvenna
