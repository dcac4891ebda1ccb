#include "features/restaurant/domain/outgoing_thresholds.h"

#include "json_fixture.h"

#include <QTest>

using namespace orvenna;
using namespace Qt::StringLiterals;

class TestOutgoingThresholds : public QObject {
    Q_OBJECT

private slots:
    void typedThresholds_data();
    void typedThresholds();
};

void TestOutgoingThresholds::typedThresholds_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QString>("danger");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("equal pair refused") << QByteArray("{}") << u"5"_s << u"5"_s << true << QByteArray();
    QTest::newRow("zero and one accepted")
        << QByteArray("{}") << u"0"_s << u"1"_s << false
        << QByteArray(R"({"outgoing_thresholds":{"warning_minutes":0,"danger_minutes":1}})");
    QTest::newRow("unparsable keeps current")
        << QByteArray(R"({"outgoing_thresholds":{"warning_minutes":4,"danger_minutes":9}})") << u"dieci"_s << u"4.5"_s
        << false << QByteArray(R"({"outgoing_thresholds":{"warning_minutes":4,"danger_minutes":9}})");
    QTest::newRow("stored text repaired")
        << QByteArray(R"({"outgoing_thresholds":{"warning_minutes":"abc","danger_minutes":"x"}})") << u"4"_s << u"8"_s
        << false << QByteArray(R"({"outgoing_thresholds":{"warning_minutes":4,"danger_minutes":8}})");
    QTest::newRow("stored text kept as defaults")
        << QByteArray(R"({"outgoing_thresholds":{"warning_minutes":"abc"}})") << u""_s << u""_s << false
        << QByteArray(R"({"outgoing_thresholds":{"warning_minutes":3,"danger_minutes":6}})");
    QTest::newRow("unparsable against defaults refused") << QByteArray("{}") << u""_s << u"2"_s << true << QByteArray();
    QTest::newRow("other keys preserved, group replaced")
        << QByteArray(R"({"printer":"cucina","outgoing_thresholds":{"warning_minutes":2,"sound":true}})") << u" 8 "_s
        << u"15"_s << false
        << QByteArray(R"({"printer":"cucina","outgoing_thresholds":{"warning_minutes":8,"danger_minutes":15}})");
}

void TestOutgoingThresholds::typedThresholds()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, warning);
    QFETCH(QString, danger);
    QFETCH(bool, refused);
    QFETCH(QByteArray, written);
    const Restaurant restaurant{.id = u"r1"_s, .settings = jsonObject(settings)};

    const OutgoingThresholds typed = OutgoingThresholds::typed(restaurant, warning, danger);
    if (refused) {
        QCOMPARE(typed.refusal(), std::optional(u"La soglia rossa deve essere maggiore di quella arancione."_s));
        return;
    }
    QCOMPARE(typed.refusal(), std::nullopt);
    QCOMPARE(typed.writtenInto(restaurant.settings), jsonObject(written));
}

QTEST_GUILESS_MAIN(TestOutgoingThresholds)
#include "tst_outgoing_thresholds.moc"
