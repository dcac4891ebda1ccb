// The period the statistics are read over, and the figures as the backend sends them.
#include "core/json/record_format_error.h"
#include "features/statistics/domain/service_statistics.h"
#include "features/statistics/domain/statistics_period.h"

#include <QJsonArray>
#include <QTest>

#include <ctime>

using namespace orvenna;
using namespace Qt::StringLiterals;

namespace {

QJsonObject leg(int count, int median, int p90)
{
    return {{u"count"_s, count}, {u"median_seconds"_s, median}, {u"p90_seconds"_s, p90}};
}

QJsonObject reply()
{
    QJsonArray hours;
    for (int hour = 0; hour < 24; ++hour)
        hours.append(hour == 20 ? 7 : 0);
    return {{u"orders"_s, 7}, {u"covers"_s, 15},
        {u"ticket_times"_s,
            QJsonObject{{u"to_outgoing"_s, leg(7, 600, 900)}, {u"to_delivered"_s, leg(6, 60, 120)},
                {u"to_table"_s, leg(5, 700, 1000)}}},
        {u"orders_per_hour"_s, hours},
        {u"top_dishes"_s, QJsonArray{QJsonObject{{u"name"_s, u"Carbonara"_s}, {u"quantity"_s, 9}}}},
        {u"slowest_dishes"_s,
            QJsonArray{QJsonObject{
                {u"name"_s, u"Tiramisù"_s}, {u"count"_s, 2}, {u"median_seconds"_s, 240}, {u"p90_seconds"_s, 300}}}}};
}

} // namespace

class TestStatisticsDomain : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void period_data();
    void period();
    void figures();
    void badFigures_data();
    void badFigures();
};

void TestStatisticsDomain::initTestCase()
{
    // Local midnights as a restaurant in Italy has them, summer time included.
    qputenv("TZ", "Europe/Rome");
    tzset();
}

void TestStatisticsDomain::period_data()
{
    QTest::addColumn<StatisticsPeriod::Span>("span");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("from"); // in UTC
    QTest::addColumn<qint64>("hours");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QDate>("previousFirst");

    using enum StatisticsPeriod::Span;
    QTest::newRow("a day") << day << QDate(2026, 12, 8) << u"2026-12-07T23:00:00Z"_s << qint64(24)
                           << u"martedì 8 dicembre 2026"_s << QDate(2026, 12, 7);
    QTest::newRow("the week of a Wednesday") << week << QDate(2026, 12, 9) << u"2026-12-06T23:00:00Z"_s << qint64(168)
                                             << u"7 – 13 dicembre 2026"_s << QDate(2026, 11, 30);
    QTest::newRow("the week of its Sunday") << week << QDate(2026, 12, 13) << u"2026-12-06T23:00:00Z"_s << qint64(168)
                                            << u"7 – 13 dicembre 2026"_s << QDate(2026, 11, 30);
    QTest::newRow("a week over two months") << week << QDate(2026, 12, 1) << u"2026-11-29T23:00:00Z"_s << qint64(168)
                                            << u"30 novembre – 6 dicembre 2026"_s << QDate(2026, 11, 23);
    QTest::newRow("a week over two years") << week << QDate(2027, 1, 1) << u"2026-12-27T23:00:00Z"_s << qint64(168)
                                           << u"28 dicembre 2026 – 3 gennaio 2027"_s << QDate(2026, 12, 21);
    QTest::newRow("the day summer time begins") << day << QDate(2027, 3, 28) << u"2027-03-27T23:00:00Z"_s << qint64(23)
                                                << u"domenica 28 marzo 2027"_s << QDate(2027, 3, 27);
    QTest::newRow("the week summer time ends") << week << QDate(2027, 10, 31) << u"2027-10-24T22:00:00Z"_s
                                               << qint64(169) << u"25 – 31 ottobre 2027"_s << QDate(2027, 10, 18);
}

void TestStatisticsDomain::period()
{
    QFETCH(StatisticsPeriod::Span, span);
    QFETCH(QDate, date);
    QFETCH(QString, from);
    QFETCH(qint64, hours);
    QFETCH(QString, label);
    QFETCH(QDate, previousFirst);

    const StatisticsPeriod period = StatisticsPeriod::of(span, date);
    QCOMPARE(period.from().toUTC().toString(Qt::ISODate), from);
    QCOMPARE(period.from().secsTo(period.to()), hours * 3600);
    QCOMPARE(period.label(), label);
    QCOMPARE(period.previous().first, previousFirst);
    // Every period starts where the one before it ends.
    QCOMPARE(period.previous().to(), period.from());
    QCOMPARE(period.next().previous(), period);
    QVERIFY(period.first <= date && date <= period.last());
}

void TestStatisticsDomain::figures()
{
    const ServiceStatistics figures = ServiceStatistics::fromMap(reply());
    QCOMPARE(figures.orders, 7);
    QCOMPARE(figures.covers, 15);
    QCOMPARE(figures.toOutgoing.medianSeconds, 600);
    QCOMPARE(figures.toDelivered.count, 6);
    QCOMPARE(figures.toTable.p90Seconds, 1000);
    QCOMPARE(figures.ordersPerHour.size(), 24);
    QCOMPARE(figures.ordersPerHour.at(20), 7);
    QCOMPARE(figures.topDishes.first().name, u"Carbonara"_s);
    QCOMPARE(figures.topDishes.first().quantity, 9);
    QCOMPARE(figures.slowestDishes.first().name, u"Tiramisù"_s);
    QCOMPARE(figures.slowestDishes.first().time.count, 2);
    QCOMPARE(figures.slowestDishes.first().time.p90Seconds, 300);
}

void TestStatisticsDomain::badFigures_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value");

    QTest::newRow("no count of orders") << u"orders"_s << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("a leg missing") << u"ticket_times"_s
                                   << QJsonValue(QJsonObject{
                                          {u"to_outgoing"_s, leg(1, 1, 1)}, {u"to_delivered"_s, leg(1, 1, 1)}});
    QTest::newRow("fewer than 24 hours") << u"orders_per_hour"_s << QJsonValue(QJsonArray{1, 2, 3});
    QTest::newRow("an hour that is no number") << u"orders_per_hour"_s << QJsonValue(QJsonArray{u"venti"_s});
    QTest::newRow("a dish without a name")
        << u"top_dishes"_s << QJsonValue(QJsonArray{QJsonObject{{u"quantity"_s, 2}}});
}

void TestStatisticsDomain::badFigures()
{
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);

    QJsonObject row = reply();
    if (value.isUndefined())
        row.remove(key);
    else
        row.insert(key, value);
    QVERIFY_THROWS_EXCEPTION(RecordFormatError, ServiceStatistics::fromMap(row));
}

QTEST_GUILESS_MAIN(TestStatisticsDomain)
#include "tst_statistics_domain.moc"
