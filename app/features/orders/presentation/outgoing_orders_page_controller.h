#pragma once

#include "core/state/subscription.h"
#include "core/supabase/live_list_feed.h"
#include "features/orders/domain/kitchen_departure.h"
#include "features/restaurant/application/page_follower.h"
#include "shared/ui/page_controller.h"
#include "shared/ui/row_list_model.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace orvenna {

// The dining room's view of the kitchen's departures not yet delivered: each card's
// table, what waits and since when, coloured by the wait against the restaurant's
// thresholds, moving on every 15 seconds without new data; take charge, deliver and
// report a problem.
class OutgoingOrdersPageController : public PageController {
    Q_OBJECT
    QML_ELEMENT
    // Roles departureId, tableLabel, subtitle, dishes, acknowledged, waitLevel (0 on
    // time, 1 waiting long, 2 late), createdLabel, elapsedLabel, problemNote and busy.
    Q_PROPERTY(RowListModel *departures READ departures CONSTANT)

public:
    // The program's context unless a test hands in its own.
    explicit OutgoingOrdersPageController(AppContext &app = AppContext::current(), QObject *parent = nullptr);
    ~OutgoingOrdersPageController() override;

    RowListModel *departures() { return &m_departures; }

    // What "now" is for the elapsed times; the wall clock unless a test sets another.
    void setClock(std::function<QDateTime()> clock);
    // Reads "now" again and recolours the cards, as the 15-second tick does.
    void tick();

    Q_INVOKABLE void retry();
    Q_INVOKABLE void takeCharge(const QString &departureId);
    Q_INVOKABLE void deliver(const QString &departureId);
    // Sends the note when it is not blank; nothing otherwise.
    Q_INVOKABLE void reportProblem(const QString &departureId, const QString &note);

signals:
    // Asks the page to open the problem dialog again for a retry.
    void problemReportRequested(const QString &departureId);

private:
    struct Card {
        KitchenDeparture departure;
        QDateTime now;
        int warningMinutes = 3;
        int dangerMinutes = 6;
        bool busy = false;
        // "2× Carbonara · 1× Tiramisù" for a whole order; empty for one dish.
        QString dishes;
    };
    void followOrders();
    void showRows() override;

    std::function<QDateTime()> m_clock;
    QTimer m_ticker;
    RecordListModel<Card> m_departures;
    PageFollower<FeedFamilyProvider<LiveListValue<KitchenDeparture>>> m_source;
    // A whole order at the pass is listed by its dishes, which its order holds.
    Subscription m_orders;
};

} // namespace orvenna
