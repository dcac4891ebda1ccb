#pragma once

#include "core/state/subscription.h"
#include "features/statistics/domain/statistics_period.h"
#include "features/statistics/presentation/chart_bars.h"
#include "shared/ui/page_controller.h"
#include "shared/ui/row_list_model.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace orvenna {

struct ServiceStatistics;

// The owner's «Statistiche»: a day or a week of service in numbers, as the backend
// counted it. Opens on today; follows the session, so another restaurant or role takes
// effect at once, and only the owner's page ever asks for the figures. A reply for a
// period or restaurant no longer shown is dropped.
class StatisticsPageController : public PageController {
    Q_OBJECT
    QML_ELEMENT
    // A week rather than a day.
    Q_PROPERTY(bool weekly READ weekly NOTIFY weeklyChanged)
    // "martedì 8 dicembre 2026", "7 – 13 dicembre 2026".
    Q_PROPERTY(QString periodLabel READ periodLabel NOTIFY periodLabelChanged)
    // The next period has begun: the future has no figures.
    Q_PROPERTY(bool canShowNext READ canShowNext NOTIFY canShowNextChanged)
    // "38 ordini · 92 coperti".
    Q_PROPERTY(QString summary READ summary NOTIFY summaryChanged)
    // Roles title, median, p90 and detail: the three legs of a ticket.
    Q_PROPERTY(RowListModel *ticketTimes READ ticketTimes CONSTANT)
    // Orders by hour, from the first hour with orders to the last.
    Q_PROPERTY(ChartBars *ordersPerHour READ ordersPerHour CONSTANT)
    // The dishes sold most, the most sold drawn at the top.
    Q_PROPERTY(ChartBars *topDishes READ topDishes CONSTANT)
    // Roles name, median, p90 and detail, slowest first.
    Q_PROPERTY(RowListModel *slowestDishes READ slowestDishes CONSTANT)

public:
    // The program's context unless a test hands in its own.
    explicit StatisticsPageController(AppContext &app = AppContext::current(), QObject *parent = nullptr);
    ~StatisticsPageController() override;

    bool weekly() const { return m_period.span == StatisticsPeriod::Span::week; }
    QString periodLabel() const { return m_period.label(); }
    bool canShowNext() const;
    QString summary() const { return m_summary; }
    RowListModel *ticketTimes() { return &m_ticketTimes; }
    ChartBars *ordersPerHour() { return &m_ordersPerHour; }
    ChartBars *topDishes() { return &m_topDishes; }
    RowListModel *slowestDishes() { return &m_slowestDishes; }

    // The week that holds the day shown, or a day of the week shown.
    Q_INVOKABLE void showDays(bool weekly);
    Q_INVOKABLE void showPrevious();
    Q_INVOKABLE void showNext();
    Q_INVOKABLE void retry();

signals:
    void weeklyChanged();
    void periodLabelChanged();
    void canShowNextChanged();
    void summaryChanged();

private:
    void followSession();
    void showPeriod(const StatisticsPeriod &period);
    void load();
    QCoro::Task<> runLoad(QString restaurantId, StatisticsPeriod period, int request);
    void showFigures(const ServiceStatistics &figures);
    void show(PageState::State state, const QString &errorMessage = {});

    Subscription m_session;
    QString m_restaurantId; // the owner's restaurant, empty for anybody else
    StatisticsPeriod m_period;
    int m_request = 0; // the load whose reply is awaited; earlier ones are dropped
    QString m_summary;
    RowListModel m_ticketTimes;
    ChartBars m_ordersPerHour;
    ChartBars m_topDishes;
    RowListModel m_slowestDishes;
};

} // namespace orvenna
