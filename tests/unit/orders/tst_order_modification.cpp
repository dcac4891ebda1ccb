#include "features/orders/domain/order_modification.h"

#include <QJsonDocument>
#include <QTest>

using namespace orvenna;
using namespace Qt::StringLiterals;

class TestOrderModification : public QObject {
    Q_OBJECT

private slots:
    void fromMap_data();
    void fromMap();
    void label_data();
    void label();
    void toJsonRoundTrips();
};

void TestOrderModification::fromMap_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("value");
    QTest::addColumn<double>("price");
    QTest::addColumn<int>("affected");

    QTest::newRow("empty object") << QByteArray("{}") << u"NOTE"_s << QString() << 0.0 << 1;
    QTest::newRow("null type") << QByteArray(R"({"type":null,"value":"x"})") << u"NOTE"_s << u"x"_s << 0.0 << 1;
    QTest::newRow("numbers truncated") << QByteArray(
        R"({"type":"ADD","value":"bufala","price_modifier":1,"quantity_affected":2.9})")
                                       << u"ADD"_s << u"bufala"_s << 1.0 << 2;
}

void TestOrderModification::fromMap()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, type);
    QFETCH(QString, value);
    QFETCH(double, price);
    QFETCH(int, affected);

    const OrderModification m = OrderModification::fromMap(QJsonDocument::fromJson(json).object());
    QCOMPARE(m.type, type);
    QCOMPARE(m.value, value);
    QCOMPARE(m.priceModifier, price);
    QCOMPARE(m.quantityAffected, affected);
}

void TestOrderModification::label_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("label");

    QTest::newRow("remove") << u"REMOVE"_s << u"Senza pepe"_s;
    QTest::newRow("add") << u"ADD"_s << u"Con pepe"_s;
    QTest::newRow("variant") << u"VARIANT"_s << u"pepe"_s;
    QTest::newRow("note") << u"NOTE"_s << u"pepe"_s;
    QTest::newRow("unknown") << u"SWAP"_s << u"pepe"_s;
}

void TestOrderModification::label()
{
    QFETCH(QString, type);
    QFETCH(QString, label);
    QCOMPARE((OrderModification{.type = type, .value = u"pepe"_s}).label(), label);
}

void TestOrderModification::toJsonRoundTrips()
{
    const OrderModification m{.type = u"REMOVE"_s, .value = u"cipolla"_s, .priceModifier = -0.5, .quantityAffected = 2};
    const QJsonObject json = m.toJson();
    QVERIFY(json.value(u"price_modifier"_s).isDouble());
    QCOMPARE(json.value(u"quantity_affected"_s).toInt(), 2);
    QCOMPARE(OrderModification::fromMap(json), m);
}

QTEST_GUILESS_MAIN(TestOrderModification)
#include "tst_order_modification.moc"
