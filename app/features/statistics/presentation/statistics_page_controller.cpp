#include "features/statistics/presentation/statistics_page_controller.h"

#include "core/errors/app_exception.h"
#include "features/restaurant/application/page_follower.h"
#include "features/statistics/application/statistics_providers.h"
#include "shared/ui/app_context.h"
#include "shared/ui/formatters.h"
#include "shared/ui/property_update.h"

#include <QPointer>

#include <algorithm>
#include <chrono>

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

QString counted(int count, const QString &one, const QString &many)
{
    return QString::number(count) + u' ' + (count == 1 ? one : many);
}

QString duration(const TicketTime &time, int seconds)
{
    return time.count == 0 ? u"—"_s : formatElapsed(std::chrono::seconds(seconds));
}

RowListModel::Row ticketRow(const QString &title, const TicketTime &time, const QString &one, const QString &many)
{
    return {title, duration(time, time.medianSeconds), duration(time, time.p90Seconds),
        u"su "_s + counted(time.count, one, many)};
}

} // namespace

StatisticsPageController::StatisticsPageController(AppContext &app, QObject *parent)
    : PageController(app, parent)
    , m_period(StatisticsPeriod::of(StatisticsPeriod::Span::day, QDate::currentDate()))
    , m_ticketTimes({"title", "median", "p90", "detail"})
    , m_slowestDishes({"name", "median", "p90", "detail"})
{
    m_session = m_app.state.watch(restaurantSessionProvider, [this] { followSession(); });
    followSession();
}

StatisticsPageController::~StatisticsPageController() = default;

bool StatisticsPageController::canShowNext() const
{
    return m_period.next().first <= QDate::currentDate();
}

void StatisticsPageController::followSession()
{
    const auto session = knownRestaurantSession(m_app.state);
    const bool owner = session && ownerOnly(*session);
    const QString restaurant = owner ? session->restaurant.id : QString();
    // The same restaurant read again: the figures shown still hold.
    if (owner && restaurant == m_restaurantId && m_request > 0)
        return;
    m_restaurantId = restaurant;
    if (owner) {
        load();
        return;
    }
    ++m_request; // a reply still on its way is not for this member
    show(session ? PageState::NotAllowed : PageState::NoSession);
}

void StatisticsPageController::showDays(bool weekly)
{
    // From a week to its last day, or to today while the week is still going.
    showPeriod(StatisticsPeriod::of(weekly ? StatisticsPeriod::Span::week : StatisticsPeriod::Span::day,
        weekly ? m_period.first : std::min(m_period.last(), QDate::currentDate())));
}

void StatisticsPageController::showPrevious()
{
    showPeriod(m_period.previous());
}

void StatisticsPageController::showNext()
{
    if (canShowNext())
        showPeriod(m_period.next());
}

void StatisticsPageController::retry()
{
    load();
}

void StatisticsPageController::showPeriod(const StatisticsPeriod &period)
{
    if (period == m_period)
        return;
    const bool wasWeekly = weekly();
    const bool couldShowNext = canShowNext();
    m_period = period;
    if (wasWeekly != weekly())
        emit weeklyChanged();
    emit periodLabelChanged();
    if (couldShowNext != canShowNext())
        emit canShowNextChanged();
    if (!m_restaurantId.isEmpty())
        load();
}

void StatisticsPageController::load()
{
    if (m_restaurantId.isEmpty())
        return;
    show(PageState::Loading);
    runLoad(m_restaurantId, m_period, ++m_request);
}

QCoro::Task<> StatisticsPageController::runLoad(QString restaurantId, StatisticsPeriod period, int request)
{
    const QPointer<StatisticsPageController> self(this);
    try {
        const ServiceStatistics figures
            = co_await m_app.state.read(statisticsRepositoryProvider)->fetch(restaurantId, period);
        if (self && self->m_request == request)
            self->showFigures(figures);
    } catch (...) {
        if (self && self->m_request == request)
            self->show(PageState::Error, AppException::from(std::current_exception()).message());
    }
}

void StatisticsPageController::showFigures(const ServiceStatistics &figures)
{
    updateProperty(this, m_summary,
        counted(figures.orders, u"ordine"_s, u"ordini"_s) + u" · "_s
            + counted(figures.covers, u"coperto"_s, u"coperti"_s),
        &StatisticsPageController::summaryChanged);
    m_ticketTimes.setRows({
        ticketRow(u"Dall'ordine all'uscita"_s, figures.toOutgoing, u"ordine"_s, u"ordini"_s),
        ticketRow(u"Dall'uscita al tavolo"_s, figures.toDelivered, u"uscita"_s, u"uscite"_s),
        ticketRow(u"Dall'ordine alla consegna"_s, figures.toTable, u"ordine servito"_s, u"ordini serviti"_s),
    });

    const QList<int> &perHour = figures.ordersPerHour;
    const auto busy = [](int count) { return count > 0; };
    const auto first = std::find_if(perHour.begin(), perHour.end(), busy);
    const auto last = std::find_if(perHour.rbegin(), perHour.rend(), busy);
    QStringList hours;
    QList<int> counts;
    if (first != perHour.end()) {
        for (auto hour = first; hour != last.base(); ++hour) {
            hours.append(u"%1"_s.arg(int(hour - perHour.begin()), 2, 10, QChar(u'0')));
            counts.append(*hour);
        }
    }
    m_ordersPerHour.setBars(hours, counts);

    // A horizontal chart draws its first category at the bottom.
    QStringList names;
    QList<int> quantities;
    for (auto dish = figures.topDishes.rbegin(); dish != figures.topDishes.rend(); ++dish) {
        names.append(dish->name);
        quantities.append(dish->quantity);
    }
    m_topDishes.setBars(names, quantities);

    QList<RowListModel::Row> slowest;
    for (const DishTime &dish : figures.slowestDishes) {
        slowest.append({dish.name, duration(dish.time, dish.time.medianSeconds),
            duration(dish.time, dish.time.p90Seconds), counted(dish.time.count, u"ordinazione"_s, u"ordinazioni"_s)});
    }
    m_slowestDishes.setRows(std::move(slowest));
    show(figures.orders == 0 ? PageState::Empty : PageState::Ready);
}

void StatisticsPageController::show(PageState::State state, const QString &errorMessage)
{
    setErrorMessage(errorMessage);
    setState(state);
}

} // namespace orvenna
