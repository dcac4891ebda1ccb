// «Statistiche» with the real client and server, on a week of orders written with known times.
#include "model_rows.h"
#include "rest_fixture.h"
#include "screen_harness.h"

#include "staffed_restaurant.h"

#include "core/router/router.h"
#include "features/statistics/domain/statistics_period.h"
#include "features/statistics/presentation/statistics_page_controller.h"
#include "shell/home_page_controller.h"
#include "shell/program.h"

#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

using namespace orvenna;
using namespace Qt::StringLiterals;

namespace {

QString stored(const QDateTime &time)
{
    return time.toUTC().toString(u"yyyy-MM-ddTHH:mm:ss.zzzZ"_s);
}

const QStringList kDishes{u"Carbonara"_s, u"Amatriciana"_s, u"Cacio e pepe"_s, u"Supplì"_s, u"Saltimbocca"_s,
    u"Tiramisù"_s, u"Carciofi alla giudia"_s};

} // namespace

class TestStatisticsScreens : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void ownerSeesLastWeek();
    void administratorIsRefused();

private:
    // Lunch and dinner every day of `week`, busier at the weekend; each order served.
    void writeWeekOfOrders(const QString &restaurantId, const StatisticsPeriod &week);
    // Signs `email` in, notes the home page's shortcuts and opens the statistics.
    StatisticsPageController *openStatistics(const QString &email);

    QTemporaryDir m_config;
    ScreenHarness m_ui;
    std::unique_ptr<RestFixture> m_fixture;
    int m_orderNumber = 0;
    QVariantList m_homeShortcuts;
};

void TestStatisticsScreens::initTestCase()
{
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    QVERIFY(m_ui.start({u"--email-confirmation"_s, u"off"_s}));
    QVERIFY(m_ui.waitForPage(u"authPage"_s));
    m_fixture = std::make_unique<RestFixture>(m_ui.server());
}

void TestStatisticsScreens::cleanupTestCase()
{
    m_fixture.reset();
    m_ui.stop();
}

void TestStatisticsScreens::writeWeekOfOrders(const QString &restaurantId, const StatisticsPeriod &week)
{
    const QString table = m_fixture->addTable(restaurantId, 12);
    for (int day = 0; day < 7; ++day) {
        const QDate date = week.first.addDays(day);
        const int orders = 6 + day * 2;
        for (int n = 0; n < orders; ++n) {
            // Half at lunch from 12:30, half at dinner from 19:30, the rush around 21.
            const bool dinner = n % 2 == 1;
            const QDateTime ordered(date, QTime(dinner ? 19 : 12, 30).addSecs((n * 37 % 150) * 60));
            const int kitchen = 8 * 60 + (n * 173 % 17) * 60 + day * 45;
            const QString order = m_fixture->insert(u"orders"_s,
                {{u"restaurant_id"_s, restaurantId}, {u"table_id"_s, table}, {u"order_number"_s, ++m_orderNumber},
                    {u"status"_s, u"DELIVERED"_s}, {u"covers"_s, 2 + n % 3}, {u"created_at"_s, stored(ordered)}});
            for (int line = 0; line < 2 + n % 2; ++line) {
                m_fixture->insert(u"order_items"_s,
                    {{u"order_id"_s, order}, {u"restaurant_id"_s, restaurantId},
                        {u"item_name_snapshot"_s, kDishes.at((n + line * 3 + day) % kDishes.size())},
                        {u"quantity"_s, 1 + (n + line) % 3}, {u"status"_s, u"DELIVERED"_s},
                        {u"fired_at"_s, stored(ordered)}});
            }
            m_fixture->insert(u"kitchen_departures"_s,
                {{u"restaurant_id"_s, restaurantId}, {u"order_id"_s, order}, {u"table_id"_s, table},
                    {u"created_at"_s, stored(ordered.addSecs(kitchen))},
                    {u"delivered_at"_s, stored(ordered.addSecs(kitchen + 60 + n % 4 * 45))}});
        }
    }
}

StatisticsPageController *TestStatisticsScreens::openStatistics(const QString &email)
{
    m_ui.signInHere(email);
    auto *home = m_ui.controller<HomePageController>(u"homeController"_s);
    if (!home || !QTest::qWaitFor([&] { return home->state() == PageState::Ready; }, 10000))
        return nullptr;
    m_homeShortcuts = columnOf(*home->shortcuts(), "label");
    m_ui.program().router().open(Page::Statistics);
    if (!m_ui.waitForPage(u"statisticsPage"_s))
        return nullptr;
    return m_ui.controller<StatisticsPageController>(u"statisticsController"_s);
}

void TestStatisticsScreens::ownerSeesLastWeek()
{
    StaffedRestaurant restaurant(m_ui.server());
    const StatisticsPeriod lastWeek
        = StatisticsPeriod::of(StatisticsPeriod::Span::week, QDate::currentDate()).previous();
    writeWeekOfOrders(restaurant.restaurantId(), lastWeek);

    auto *controller = openStatistics(restaurant.ownerEmail());
    QVERIFY(controller);
    QVERIFY(m_homeShortcuts.contains(u"Statistiche"_s));
    // Today has no orders yet, and there is no tomorrow to go to.
    QTRY_COMPARE_WITH_TIMEOUT(controller->state(), PageState::Empty, 10000);
    QVERIFY(!controller->canShowNext());
    m_ui.screenshot(u"statistics-empty-day"_s);

    m_ui.click(u"weekChip"_s);
    m_ui.click(u"previousButton"_s);
    QCOMPARE(controller->periodLabel(), lastWeek.label());
    QTRY_COMPARE_WITH_TIMEOUT(controller->state(), PageState::Ready, 10000);
    // 6 + 8 + … + 18 orders.
    QCOMPARE(controller->summary().section(u" · "_s, 0, 0), u"84 ordini"_s);
    QCOMPARE(controller->ticketTimes()->count(), 3);
    QCOMPARE(controller->ordersPerHour()->labels().first(), u"12"_s);
    QCOMPARE(controller->ordersPerHour()->labels().last(), u"21"_s);
    QCOMPARE(controller->topDishes()->labels().size(), kDishes.size());
    QCOMPARE(controller->slowestDishes()->count(), 5);
    QVERIFY(m_ui.find(u"ordersPerHourChart"_s)->isVisible());
    m_ui.screenshot(u"statistics-week"_s);
    auto *content = m_ui.find(u"statisticsContent"_s)->property("contentItem").value<QQuickItem *>();
    content->setProperty("contentY", content->property("contentHeight").toReal() - content->height());
    m_ui.screenshot(u"statistics-week-dishes"_s);

    m_ui.click(u"dayChip"_s);
    // The day shown is the week's last: Sunday, the busiest.
    QCOMPARE(controller->periodLabel(), StatisticsPeriod::of(StatisticsPeriod::Span::day, lastWeek.last()).label());
    QTRY_COMPARE_WITH_TIMEOUT(controller->state(), PageState::Ready, 10000);
    QCOMPARE(controller->summary().section(u" · "_s, 0, 0), u"18 ordini"_s);
    QVERIFY(controller->canShowNext());

    // This week's days end today: no day of the future is offered.
    m_ui.click(u"weekChip"_s);
    m_ui.click(u"nextButton"_s);
    m_ui.click(u"dayChip"_s);
    QCOMPARE(
        controller->periodLabel(), StatisticsPeriod::of(StatisticsPeriod::Span::day, QDate::currentDate()).label());
    QVERIFY(!controller->canShowNext());
}

void TestStatisticsScreens::administratorIsRefused()
{
    StaffedRestaurant restaurant(m_ui.server());
    const QString admin = restaurant.join(u"admin"_s, u"Ufficio"_s, u"windows"_s).currentUser()->email;
    auto *controller = openStatistics(admin);
    QVERIFY(controller);
    QVERIFY(!m_homeShortcuts.contains(u"Statistiche"_s));
    QTRY_COMPARE_WITH_TIMEOUT(controller->state(), PageState::NotAllowed, 10000);
    QVERIFY(m_ui.find(u"notAllowed"_s)->isVisible());
    QVERIFY(!m_ui.find(u"periodBar"_s)->isVisible());
}

QTEST_MAIN(TestStatisticsScreens)
#include "tst_statistics_screens.moc"
