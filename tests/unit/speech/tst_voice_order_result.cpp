#include "core/json/record_format_error.h"
#include "features/speech/domain/voice_order_result.h"

#include <QJsonDocument>
#include <QTest>

using namespace orvenna;
using namespace Qt::StringLiterals;

namespace {

QJsonObject parse(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

class TestVoiceOrderResult : public QObject {
    Q_OBJECT

private slots:
    void resultDefaults_data();
    void resultDefaults();
    void lineDefaults_data();
    void lineDefaults();
    void fullReply();
    void mistypedFieldsThrow_data();
    void mistypedFieldsThrow();
};

void TestVoiceOrderResult::resultDefaults_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("missing") << QByteArray("{}");
    QTest::newRow("null") << QByteArray(
        R"({"transcription_id":null,"parser":null,"items":null,"unresolved":null,"corrections":null})");
}

void TestVoiceOrderResult::resultDefaults()
{
    QFETCH(QByteArray, json);
    const VoiceOrderResult result = VoiceOrderResult::fromMap(parse(json));
    QCOMPARE(result.transcriptionId, std::nullopt);
    QCOMPARE(result.parser, u"deterministic"_s);
    QVERIFY(result.items.isEmpty());
    QVERIFY(result.unresolved.isEmpty());
    QVERIFY(result.corrections.isEmpty());
}

void TestVoiceOrderResult::lineDefaults_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("missing") << QByteArray("{}");
    QTest::newRow("null") << QByteArray(R"({"menu_item_id":null,"matched_name":null,"spoken_name":null,
        "quantity":null,"unit_price":null,"notes":null,"modifications":null,"resolved":null,"reason":null})");
}

void TestVoiceOrderResult::lineDefaults()
{
    QFETCH(QByteArray, json);
    const VoiceOrderLine line = VoiceOrderLine::fromMap(parse(json));
    QCOMPARE(line.menuItemId, std::nullopt);
    QCOMPARE(line.matchedName, std::nullopt);
    QCOMPARE(line.spokenName, QString());
    QCOMPARE(line.quantity, 1);
    QCOMPARE(line.unitPrice, 0.0);
    QCOMPARE(line.notes, QString());
    QVERIFY(line.modifications.isEmpty());
    QCOMPARE(line.resolved, false);
    QCOMPARE(line.reason, std::nullopt);
}

void TestVoiceOrderResult::fullReply()
{
    const VoiceOrderResult result = VoiceOrderResult::fromMap(parse(R"({
        "transcription_id": "t-1", "parser": "llm",
        "items": [
            {"menu_item_id": "m-1", "matched_name": "Carbonara", "spoken_name": "carbonare", "quantity": 2.9,
             "unit_price": 12.5, "notes": "veloce", "resolved": true,
             "modifications": [{"type": "REMOVE", "value": "pepe", "quantity_affected": 1}]},
            {"spoken_name": "birre", "reason": "PIATTO_NON_DISPONIBILE"}
        ],
        "unresolved": ["birre", 3, true, {"a": 1}],
        "corrections": ["margherite: 2"]
    })"));

    QCOMPARE(result.transcriptionId, u"t-1"_s);
    QCOMPARE(result.parser, u"llm"_s);
    QCOMPARE(result.items.size(), 2);
    const VoiceOrderLine &first = result.items.at(0);
    QCOMPARE(first.menuItemId, u"m-1"_s);
    QCOMPARE(first.matchedName, u"Carbonara"_s);
    QCOMPARE(first.spokenName, u"carbonare"_s);
    QCOMPARE(first.quantity, 2);
    QCOMPARE(first.unitPrice, 12.5);
    QCOMPARE(first.notes, u"veloce"_s);
    QCOMPARE(first.resolved, true);
    QCOMPARE(first.modifications.size(), 1);
    QCOMPARE(first.modifications.at(0).label(), u"Senza pepe"_s);
    QCOMPARE(result.items.at(1).reason, u"PIATTO_NON_DISPONIBILE"_s);
    QCOMPARE(result.items.at(1).resolved, false);
    QCOMPARE(result.unresolved, (QStringList{u"birre"_s, u"3"_s, u"true"_s, u"{\"a\":1}"_s}));
    QCOMPARE(result.corrections, QStringList{u"margherite: 2"_s});
}

void TestVoiceOrderResult::mistypedFieldsThrow_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("field");

    QTest::newRow("parser") << QByteArray(R"({"parser":3})") << u"parser"_s;
    QTest::newRow("transcription id") << QByteArray(R"({"transcription_id":7})") << u"transcription_id"_s;
    QTest::newRow("items not a list") << QByteArray(R"({"items":{}})") << u"items"_s;
    QTest::newRow("item not an object") << QByteArray(R"({"items":[1]})") << u"items"_s;
    QTest::newRow("unresolved not a list") << QByteArray(R"({"unresolved":"birre"})") << u"unresolved"_s;
    QTest::newRow("quantity") << QByteArray(R"({"items":[{"quantity":"due"}]})") << u"quantity"_s;
    QTest::newRow("resolved") << QByteArray(R"({"items":[{"resolved":"si"}]})") << u"resolved"_s;
    QTest::newRow("menu item id") << QByteArray(R"({"items":[{"menu_item_id":5}]})") << u"menu_item_id"_s;
    QTest::newRow("modification type") << QByteArray(R"({"items":[{"modifications":[{"type":1}]}]})") << u"type"_s;
}

void TestVoiceOrderResult::mistypedFieldsThrow()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, field);
    try {
        VoiceOrderResult::fromMap(parse(json));
        QFAIL("no RecordFormatError");
    } catch (const RecordFormatError &error) {
        QCOMPARE(error.field(), field);
    }
}

QTEST_GUILESS_MAIN(TestVoiceOrderResult)
#include "tst_voice_order_result.moc"
