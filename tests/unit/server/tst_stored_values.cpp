#include "store/stored_values.h"

#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;

// Every timestamp the server writes has one textual form, whatever zone the time came
// in: rows sort and compare by that text on SQLite, and clients parse it as sent.
class TestStoredValues : public QObject {
    Q_OBJECT

private slots:
    void storedTimestamp_data();
    void storedTimestamp();
};

void TestStoredValues::storedTimestamp_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("stored");

    const QDate day(2024, 3, 5);
    QTest::newRow("UTC with milliseconds")
        << QDateTime(day, QTime(7, 8, 9, 12), QTimeZone::utc()) << u"2024-03-05T07:08:09.012Z"_s;
    QTest::newRow("whole second keeps its milliseconds")
        << QDateTime(day, QTime(7, 8, 9), QTimeZone::utc()) << u"2024-03-05T07:08:09.000Z"_s;
    QTest::newRow("east of UTC") << QDateTime(day, QTime(1, 30, 0, 500), QTimeZone(2 * 3600))
                                 << u"2024-03-04T23:30:00.500Z"_s;
    QTest::newRow("west of UTC") << QDateTime(day, QTime(22, 0), QTimeZone(-5 * 3600)) << u"2024-03-06T03:00:00.000Z"_s;
}

void TestStoredValues::storedTimestamp()
{
    QFETCH(QDateTime, time);
    QFETCH(QString, stored);
    QCOMPARE(orvenna::server::storedTimestamp(time), stored);
}

QTEST_GUILESS_MAIN(TestStoredValues)
#include "tst_stored_values.moc"
