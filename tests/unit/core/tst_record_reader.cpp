#include "core/json/record_format_error.h"
#include "core/json/record_reader.h"

#include <QJsonDocument>
#include <QTest>

#include <limits>

using namespace orvenna;
using namespace Qt::StringLiterals;

class TestRecordReader : public QObject {
    Q_OBJECT

private slots:
    void isoDateTimes_data();
    void isoDateTimes();
    void integersTruncateAndClamp_data();
    void integersTruncateAndClamp();
    void errorsNameRecordAndField_data();
    void errorsNameRecordAndField();
    void nullIsMissing();
    void textForms_data();
    void textForms();
};

void TestRecordReader::isoDateTimes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("utc");

    const QDateTime expected(QDate(2025, 1, 31), QTime(17, 5, 0, 123), Qt::UTC);
    QTest::newRow("microseconds and offset") << u"2025-01-31T17:05:00.123456+00:00"_s << expected;
    QTest::newRow("Z") << u"2025-01-31T17:05:00.123Z"_s << expected;
    QTest::newRow("other offset") << u"2025-01-31T18:05:00.123+01:00"_s << expected;
    QTest::newRow("space separator") << u"2025-01-31 17:05:00.123+00"_s << expected;
    QTest::newRow("garbage") << u"yesterday"_s << QDateTime();
    QTest::newRow("empty") << QString() << QDateTime();
}

void TestRecordReader::isoDateTimes()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, utc);
    const QDateTime parsed = parseIsoDateTime(text);
    QCOMPARE(parsed.isValid(), utc.isValid());
    if (utc.isValid()) {
        QCOMPARE(parsed.toUTC(), utc);
        QCOMPARE(parsed.timeSpec(), Qt::LocalTime);
    }
}

void TestRecordReader::integersTruncateAndClamp_data()
{
    QTest::addColumn<double>("number");
    QTest::addColumn<int>("expected");

    QTest::newRow("fraction") << 4.7 << 4;
    QTest::newRow("negative fraction") << -4.7 << -4;
    QTest::newRow("huge") << 1e300 << std::numeric_limits<int>::max();
    QTest::newRow("huge negative") << -1e300 << std::numeric_limits<int>::min();
}

void TestRecordReader::integersTruncateAndClamp()
{
    QFETCH(double, number);
    QFETCH(int, expected);
    const RecordReader reader(QJsonObject{{u"n"_s, number}}, "Test");
    QCOMPARE(reader.integer("n"_L1, 0), expected);
}

void TestRecordReader::errorsNameRecordAndField_data()
{
    QTest::addColumn<QByteArray>("json");

    QTest::newRow("missing") << QByteArray(R"({})");
    QTest::newRow("null") << QByteArray(R"({"id":null})");
    QTest::newRow("number") << QByteArray(R"({"id":7})");
    QTest::newRow("object") << QByteArray(R"({"id":{}})");
}

void TestRecordReader::errorsNameRecordAndField()
{
    QFETCH(QByteArray, json);
    const RecordReader reader(QJsonDocument::fromJson(json).object(), "Order");
    try {
        reader.requiredText("id"_L1);
        QFAIL("a missing or mistyped required field must throw");
    } catch (const RecordFormatError &error) {
        QCOMPARE(error.record(), u"Order"_s);
        QCOMPARE(error.field(), u"id"_s);
        QVERIFY(QString::fromUtf8(error.what()).contains(u"\"id\""_s));
    }
}

void TestRecordReader::nullIsMissing()
{
    const RecordReader reader(QJsonDocument::fromJson(R"({"a":null,"b":"x","c":5})").object(), "Test");
    QCOMPARE(reader.text("a"_L1, u"default"_s), u"default"_s);
    QCOMPARE(reader.embedded("a"_L1).optionalInt("n"_L1), std::optional<int>());
    QVERIFY_THROWS_EXCEPTION(RecordFormatError, reader.integer("b"_L1, 0));
    QVERIFY_THROWS_EXCEPTION(RecordFormatError, reader.text("c"_L1));
    QVERIFY_THROWS_EXCEPTION(RecordFormatError, reader.embedded("b"_L1));
}

void TestRecordReader::textForms_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("string") << QJsonValue(u"menu.write"_s) << u"menu.write"_s;
    QTest::newRow("integer") << QJsonValue(3) << u"3"_s;
    QTest::newRow("fraction") << QJsonValue(1.5) << u"1.5"_s;
    QTest::newRow("bool") << QJsonValue(true) << u"true"_s;
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << u"null"_s;
    QTest::newRow("object") << QJsonValue(QJsonObject{{u"a"_s, 1}}) << uR"({"a":1})"_s;
}

void TestRecordReader::textForms()
{
    QFETCH(QJsonValue, value);
    QFETCH(QString, text);
    QCOMPARE(jsonValueText(value), text);
}

QTEST_GUILESS_MAIN(TestRecordReader)
#include "tst_record_reader.moc"
