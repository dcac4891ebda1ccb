#include "core/theme/brand_gradient.h"
#include "shared/ui/formatters.h"

#include <QTest>

using namespace orvenna;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

class TestFormatters : public QObject {
    Q_OBJECT

private slots:
    void currency_data();
    void currency();
    void clockTimes_data();
    void clockTimes();
    void elapsed_data();
    void elapsed();
    void brandGradientMixesTowardTertiary();
};

void TestFormatters::currency_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("text");

    QTest::newRow("two decimals") << 12.5 << u"12,50\u00A0€"_s;
    QTest::newRow("thousands") << 1234.5 << u"1.234,50\u00A0€"_s;
    QTest::newRow("zero") << 0.0 << u"0,00\u00A0€"_s;
    QTest::newRow("millions rounded") << 1234567.891 << u"1.234.567,89\u00A0€"_s;
    QTest::newRow("negative") << -1234.5 << u"-1.234,50\u00A0€"_s;
}

void TestFormatters::currency()
{
    QFETCH(double, amount);
    QFETCH(QString, text);
    QCOMPARE(formatCurrency(amount), text);
}

void TestFormatters::clockTimes_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("clock");
    QTest::addColumn<QString>("dateTime");

    QTest::newRow("morning") << QDateTime(QDate(2025, 3, 4), QTime(9, 5)) << u"09:05"_s << u"04/03/2025 09:05"_s;
    QTest::newRow("evening") << QDateTime(QDate(2025, 3, 4), QTime(21, 40)) << u"21:40"_s << u"04/03/2025 21:40"_s;
    QTest::newRow("end of January") << QDateTime(QDate(2025, 1, 31), QTime(18, 5)) << u"18:05"_s
                                    << u"31/01/2025 18:05"_s;
}

void TestFormatters::clockTimes()
{
    QFETCH(QDateTime, time);
    QFETCH(QString, clock);
    QFETCH(QString, dateTime);
    QCOMPARE(formatTime(time), clock);
    QCOMPARE(formatDateTime(time), dateTime);
}

void TestFormatters::elapsed_data()
{
    QTest::addColumn<qint64>("milliseconds");
    QTest::addColumn<QString>("text");

    const auto ms = [](auto duration) { return qint64(std::chrono::milliseconds(duration).count()); };
    QTest::newRow("59 s") << ms(59s) << u"meno di 1 min"_s;
    QTest::newRow("negative") << ms(-5min) << u"meno di 1 min"_s;
    QTest::newRow("7 min") << ms(7min + 30s) << u"7 min"_s;
    QTest::newRow("59 min 59 s") << ms(59min + 59s) << u"59 min"_s;
    QTest::newRow("60 min") << ms(60min) << u"1h 0m"_s;
    QTest::newRow("65 min") << ms(65min) << u"1h 5m"_s;
    QTest::newRow("125 min") << ms(125min) << u"2h 5m"_s;
}

void TestFormatters::elapsed()
{
    QFETCH(qint64, milliseconds);
    QFETCH(QString, text);
    QCOMPARE(formatElapsed(std::chrono::milliseconds(milliseconds)), text);
}

void TestFormatters::brandGradientMixesTowardTertiary()
{
    const QColor primary(0, 0, 0);
    const QColor tertiary(200, 100, 20);
    const QColor secondary(255, 255, 255);

    const QGradientStops withTertiary = brandGradient(primary, tertiary, secondary).stops();
    QCOMPARE(withTertiary.size(), 2);
    QCOMPARE(withTertiary.first().second, primary);
    QCOMPARE(withTertiary.last().second, QColor(130, 65, 13)); // 65 % of the way, rounded

    const QLinearGradient withoutTertiary = brandGradient(primary, std::nullopt, secondary);
    QCOMPARE(withoutTertiary.stops().last().second, QColor(166, 166, 166));
    QCOMPARE(withoutTertiary.start(), QPointF(0, 0));
    QCOMPARE(withoutTertiary.finalStop(), QPointF(1, 1));
}

QTEST_GUILESS_MAIN(TestFormatters)
#include "tst_formatters.moc"
