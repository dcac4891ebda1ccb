#pragma once

#include "core/supabase/live_list_feed.h"
#include "features/kitchen/domain/course_firings.h"
#include "features/kitchen/domain/order_speech.h"
#include "features/orders/domain/order.h"
#include "features/restaurant/application/page_follower.h"
#include "shared/ui/page_controller.h"
#include "shared/ui/row_list_model.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>

#include <qcoro/qcorotask.h>

namespace orvenna {

// The kitchen's live board: the active orders in two columns, to prepare and outgoing;
// putting an order out for the dining room, cancelling it, and reading orders aloud,
// the new ones by themselves as they arrive.
class KitchenOrdersPageController : public PageController {
    Q_OBJECT
    QML_ELEMENT
    // Roles orderId, title, number, detail, notes, items (a list of maps with line, ready,
    // details, note and allergens: the lines to make), waiting (the same for the lines
    // waiting for «marcia», with their course), allergens (the order's, as `allergenMarks`
    // gives them), alert (it has allergens nobody marked «Visto» on this board yet),
    // outgoing, recallable (out less than 15 minutes ago) and busy.
    Q_PROPERTY(RowListModel *toPrepare READ toPrepare CONSTANT)
    Q_PROPERTY(RowListModel *outgoing READ outgoing CONSTANT)
    Q_PROPERTY(bool readAloud READ readAloud WRITE setReadAloud NOTIFY readAloudChanged)
    // The member may cancel orders.
    Q_PROPERTY(bool canCancel READ canCancel NOTIFY canCancelChanged)
    // The live feed is down: the board shows what it last read, and says so.
    Q_PROPERTY(bool interrupted READ interrupted NOTIFY feedChanged)
    // Why the server refuses the feed when it will not come back by itself; empty otherwise.
    Q_PROPERTY(QString interruption READ interruption NOTIFY feedChanged)
    // "21:04:33", the time the board last read its orders; empty before the first read.
    Q_PROPERTY(QString updatedAt READ updatedAt NOTIFY feedChanged)
    // «4 carbonara · 2 amatriciana»: what is still to be made, by dish; empty when nothing.
    Q_PROPERTY(QString counts READ counts NOTIFY countsChanged)
    // The «Richiama» list: orders put out in the last 15 minutes, the latest first. Roles
    // orderId, title ("Tavolo 5 · #12"), since ("uscito alle 21:04") and busy.
    Q_PROPERTY(RowListModel *recallable READ recallable CONSTANT)

public:
    // The program's context unless a test hands in its own.
    explicit KitchenOrdersPageController(AppContext &app = AppContext::current(), QObject *parent = nullptr);
    ~KitchenOrdersPageController() override;

    RowListModel *toPrepare() { return &m_toPrepare; }
    RowListModel *outgoing() { return &m_outgoing; }
    bool readAloud() const { return m_readAloud; }
    // Whatever arrived meanwhile is taken as known, never announced later.
    void setReadAloud(bool readAloud);
    bool canCancel() const { return m_canCancel; }
    bool interrupted() const { return m_interrupted; }
    QString interruption() const { return m_interruption; }
    QString updatedAt() const { return m_updatedAt; }
    QString counts() const { return m_counts; }
    RowListModel *recallable() { return &m_recallable; }

    // What "now" is for the «Richiama» window; the wall clock unless a test sets another.
    void setClock(std::function<QDateTime()> clock);
    // Reads "now" again, as the board's half-minute tick does.
    void refreshClock() { showRows(); }

    Q_INVOKABLE void retry();
    // Tells the dining room the order waits at the pass; an order without a table cannot.
    Q_INVOKABLE void markOutgoing(const QString &orderId);
    // «Richiama»: an order put out by mistake comes back to be prepared.
    Q_INVOKABLE void recall(const QString &orderId);
    Q_INVOKABLE void cancel(const QString &orderId, const QString &reason);
    Q_INVOKABLE void speak(const QString &orderId);
    // «Visto»: the cook saw the order's allergens, the board stops flashing it.
    Q_INVOKABLE void acknowledgeAllergens(const QString &orderId);

signals:
    void readAloudChanged();
    void canCancelChanged();
    void feedChanged();
    void countsChanged();

public:
    // One order on the board.
    struct Card {
        Order order;
        QList<Allergen> allergens;
        bool busy = false;
        bool alert = false;
        bool recallable = false;
    };

private:
    // A board opened on a list already read (back from another tab) knows it: otherwise
    // the first order to arrive would be taken for the opening list, unsaid.
    void startRestaurant();
    void showRows() override;
    // New orders, and courses fired since the list before («marcia»), in one utterance.
    void announceArrivals(const QList<Order> &orders);
    std::optional<Order> orderOf(const QString &orderId) const;
    static QString speechOf(const Order &order);

    bool m_readAloud = true;
    bool m_canCancel = false;
    bool m_interrupted = false;
    QString m_interruption;
    QString m_updatedAt;
    QString m_counts;
    QList<Order> m_orders;
    // Orders whose allergens were acknowledged on this board.
    QSet<QString> m_seen;
    OrderArrivals m_arrivals;
    CourseFirings m_firings;
    RecordListModel<Card> m_toPrepare;
    RecordListModel<Card> m_outgoing;
    RecordListModel<Card> m_recallable;
    std::function<QDateTime()> m_clock;
    // Orders leave the «Richiama» list as their 15 minutes run out, with no new data.
    QTimer m_tick;
    PageFollower<FeedFamilyProvider<LiveListValue<Order>>> m_source;
};

} // namespace orvenna
