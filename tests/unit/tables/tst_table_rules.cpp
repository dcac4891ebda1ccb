/*
 * Checks the validators for the table count, the seats and the table number, and the choice of the
 * next table number. The validators take the raw text and return an Italian message, or an empty
 * string when the text is accepted.
 */
#include "features/tables/domain/table_rules.h"

#include <QTest>

using namespace orvenna;
using namespace Qt::StringLiterals;

class TestTableRules : public QObject {
    Q_OBJECT

private slots:
    void fieldRules_data();
    void fieldRules();
    void nextTableNumber_data();
    void nextTableNumber();
};

void TestTableRules::fieldRules_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");

    const QString count = u"Inserisci un numero tra 1 e 100"_s;
    QTest::newRow("count 0") << u"count"_s << u"0"_s << count;
    QTest::newRow("count 101") << u"count"_s << u"101"_s << count;
    // Both ends of the range, 1 and 100, are accepted. An expected QString() means no error; it
    // compares equal to any empty string, null or not.
    QTest::newRow("count 100") << u"count"_s << u"100"_s << QString();
    QTest::newRow("count 1") << u"count"_s << u"1"_s << QString();
    QTest::newRow("count empty") << u"count"_s << QString() << count;
    QTest::newRow("count decimal") << u"count"_s << u"2.5"_s << count;

    const QString seats = u"Capienza non valida"_s;
    QTest::newRow("seats 0") << u"seats"_s << u"0"_s << seats;
    QTest::newRow("seats letters") << u"seats"_s << u"quattro"_s << seats;
    QTest::newRow("seats negative") << u"seats"_s << u"-2"_s << seats;
    QTest::newRow("seats 12 with spaces") << u"seats"_s << u" 12 "_s << QString();

    const QString number = u"Numero non valido"_s;
    QTest::newRow("number empty") << u"number"_s << QString() << number;
    QTest::newRow("number blank") << u"number"_s << u"  "_s << number;
    QTest::newRow("number 0") << u"number"_s << u"0"_s << number;
    QTest::newRow("number letters after digits") << u"number"_s << u"7b"_s << number;
    // The count's upper limit of 100 does not apply to table numbers.
    QTest::newRow("number 250") << u"number"_s << u"250"_s << QString();
}

void TestTableRules::fieldRules()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, error);
    if (field == u"count")
        QCOMPARE(tableCountError(text), error);
    else if (field == u"seats")
        QCOMPARE(seatsError(text), error);
    else
        QCOMPARE(tableNumberError(text), error);
}

void TestTableRules::nextTableNumber_data()
{
    QTest::addColumn<QList<int>>("numbers");
    QTest::addColumn<QList<bool>>("active");
    QTest::addColumn<int>("next");

    QTest::newRow("none") << QList<int>() << QList<bool>() << 1;
    // The inactive table 9 still holds its number, so the result is 9 + 1 = 10; looking at active
    // tables alone would give 8.
    QTest::newRow("inactive highest counts") << QList<int>{9, 7, 3} << QList<bool>{false, true, true} << 10;
    QTest::newRow("any order") << QList<int>{2, 14, 5} << QList<bool>{true, true, true} << 15;
}

void TestTableRules::nextTableNumber()
{
    QFETCH(QList<int>, numbers);
    QFETCH(QList<bool>, active);
    QFETCH(int, next);
    QList<RestaurantTable> tables;
    // One index reads both lists, so a data row must give them the same length.
    for (qsizetype at = 0; at < numbers.size(); ++at)
        tables.append({.id = QString::number(at), .tableNumber = numbers.at(at), .active = active.at(at)});
    // The namespace is needed: inside this class the bare name finds the test slot, which hides
    // the free function.
    QCOMPARE(orvenna::nextTableNumber(tables), next);
}

QTEST_APPLESS_MAIN(TestTableRules)
#include "tst_table_rules.moc"
