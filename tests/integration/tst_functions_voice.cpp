// Spoken orders read against the menu, and recordings sent out for transcription.
#include "fake_outside_service.h"
#include "function_calls.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A WAV file of silence in the given format.
QByteArray wavFile(int sampleRate, int channels, double seconds)
{
    const quint32 dataBytes = quint32(sampleRate * channels * 2 * seconds);
    QByteArray out = "RIFF";
    const auto u32 = [&out](quint32 v) { out.append(reinterpret_cast<const char *>(&v), 4); };
    const auto u16 = [&out](quint16 v) { out.append(reinterpret_cast<const char *>(&v), 2); };
    u32(36 + dataBytes);
    out += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(quint16(channels));
    u32(quint32(sampleRate));
    u32(quint32(sampleRate * channels * 2));
    u16(quint16(channels * 2));
    u16(16);
    out += "data";
    u32(dataBytes);
    out += QByteArray(qsizetype(dataBytes), '\0');
    return out;
}

} // namespace

class TestVoiceFunctions : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void voiceOrder();
    void transcription_data();
    void transcription();
    void transcriptionLimits_data();
    void transcriptionLimits();
    void transcriptionNeedsAService();
    void voiceOrderWithLanguageModel_data();
    void voiceOrderWithLanguageModel();

private:
    std::unique_ptr<ServerProcess> m_server;
};

void TestVoiceFunctions::initTestCase()
{
    m_server = std::make_unique<ServerProcess>(QStringList{u"--email-confirmation"_s, u"off"_s});
    QVERIFY(m_server->isRunning());
}

void TestVoiceFunctions::voiceOrder()
{
    const Owner owner = registerOwner(*m_server);
    const Menu menu = seedMenu(*m_server, owner);
    const QJsonObject body{{u"restaurant_id"_s, owner.restaurantId}, {u"table_id"_s, menu.tableId},
        {u"transcription"_s, u"tre carbonare senza pepe e due birre, anzi le carbonare diventano 2"_s}};
    const TestReply reply = callFunction(*m_server, u"parse-voice-order"_s, body, owner.token);
    QCOMPARE(reply.status, 200);
    const QJsonObject result = reply.json().object();
    QCOMPARE(result.value(u"parser"_s).toString(), u"deterministic"_s);
    QVERIFY(!result.value(u"transcription_id"_s).toString().isEmpty());
    const QJsonObject line = result.value(u"items"_s).toArray().first().toObject();
    QCOMPARE(line.value(u"menu_item_id"_s).toString(), menu.dishId);
    QCOMPARE(line.value(u"quantity"_s).toInt(), 2);
    QCOMPARE(line.value(u"resolved"_s).toBool(), true);
    QCOMPARE(line.value(u"modifications"_s).toArray().first().toObject().value(u"type"_s).toString(), u"REMOVE"_s);
    QCOMPARE(result.value(u"unresolved"_s).toArray(), QJsonArray{u"birre"_s});
    QCOMPARE(result.value(u"corrections"_s).toArray().size(), 1);

    // A dish taken off the menu for now is understood but not resolved.
    sendRequest(
        *m_server, "PATCH", u"/rest/v1/menu_items?id=eq."_s + menu.dishId, R"({"available":false})", owner.token);
    const QJsonObject unavailable = callFunction(*m_server, u"parse-voice-order"_s, body, owner.token)
                                        .json()
                                        .object()
                                        .value(u"items"_s)
                                        .toArray()
                                        .first()
                                        .toObject();
    QCOMPARE(unavailable.value(u"resolved"_s).toBool(), false);
    QCOMPARE(unavailable.value(u"reason"_s).toString(), u"PIATTO_NON_DISPONIBILE"_s);

    const Owner empty = registerOwner(*m_server);
    const TestReply noMenu = callFunction(*m_server, u"parse-voice-order"_s,
        {{u"restaurant_id"_s, empty.restaurantId}, {u"transcription"_s, u"una carbonara"_s}}, empty.token);
    QCOMPARE(errorCode(noMenu), u"MENU_EMPTY"_s);
}

void TestVoiceFunctions::transcription_data()
{
    QTest::addColumn<QByteArray>("audio");
    QTest::addColumn<int>("serviceStatus");
    QTest::addColumn<QByteArray>("serviceBody");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("expected"); // the text, or the error code

    const QByteArray good = wavFile(16000, 1, 1.0).toBase64();
    const QByteArray ok = R"({"text":" due carbonare "})";
    QTest::newRow("transcribed") << good << 200 << ok << 200 << u"due carbonare"_s;
    QTest::newRow("nothing heard") << good << 200 << QByteArray(R"({"text":"  "})") << 422 << u"EMPTY_TRANSCRIPTION"_s;
    QTest::newRow("service fails") << good << 500 << QByteArray(R"({"error":"x"})") << 502 << u"STT_FAILED"_s;
    QTest::newRow("not base64") << QByteArray("@@@") << 200 << ok << 422 << u"VALIDATION_ERROR"_s;
    QTest::newRow("not a WAV") << QByteArray("plain text").toBase64() << 200 << ok << 422 << u"VALIDATION_ERROR"_s;
    QTest::newRow("8 kHz") << wavFile(8000, 1, 1.0).toBase64() << 200 << ok << 422 << u"VALIDATION_ERROR"_s;
    QTest::newRow("stereo") << wavFile(16000, 2, 1.0).toBase64() << 200 << ok << 422 << u"VALIDATION_ERROR"_s;
    QTest::newRow("too long") << wavFile(16000, 1, 3.0).toBase64() << 200 << ok << 422 << u"VALIDATION_ERROR"_s;
}

void TestVoiceFunctions::transcription()
{
    QFETCH(QByteArray, audio);
    QFETCH(int, serviceStatus);
    QFETCH(QByteArray, serviceBody);
    QFETCH(int, status);
    QFETCH(QString, expected);

    FakeOutsideService transcriber;
    transcriber.status = serviceStatus;
    transcriber.body = serviceBody;
    qputenv("ORVENNA_STT_API_KEY", "test-stt-key");
    ServerProcess server(
        {u"--email-confirmation"_s, u"off"_s, u"--stt-url"_s, transcriber.url(), u"--stt-max-seconds"_s, u"2"_s});
    qunsetenv("ORVENNA_STT_API_KEY");
    const Owner owner = registerOwner(server);
    const QJsonObject body{{u"restaurant_id"_s, owner.restaurantId}, {u"audio_base64"_s, QString::fromLatin1(audio)},
        {u"mime_type"_s, u"audio/wav"_s}, {u"language"_s, u"it"_s}};
    const TestReply reply = callFunction(server, u"transcribe-audio"_s, body, owner.token);
    QCOMPARE(reply.status, status);
    if (status == 200) {
        QCOMPARE(reply.json().object().value(u"text"_s).toString(), expected);
        QVERIFY(transcriber.received().contains("Bearer test-stt-key"));
        QVERIFY(transcriber.received().contains("name=\"language\"\r\n\r\nit"));
    } else {
        QCOMPARE(errorCode(reply), expected);
    }
}

void TestVoiceFunctions::transcriptionLimits_data()
{
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("maxSeconds"); // -1: STT_NOT_CONFIGURED

    QTest::newRow("no transcription service") << QStringList() << 503 << -1;
    QTest::newRow("defaults: what a 1 MiB body holds") << QStringList{u"--stt-url"_s} << 200 << 24;
    QTest::newRow("shorter by choice") << QStringList{u"--stt-url"_s, u"--stt-max-seconds"_s, u"10"_s} << 200 << 10;
    QTest::newRow("larger bodies: the chosen length")
        << QStringList{u"--stt-url"_s, u"--max-body-bytes"_s, u"4194304"_s} << 200 << 30;
}

void TestVoiceFunctions::transcriptionLimits()
{
    QFETCH(QStringList, flags);
    QFETCH(int, status);
    QFETCH(int, maxSeconds);

    FakeOutsideService transcriber;
    QStringList arguments{u"--email-confirmation"_s, u"off"_s};
    for (const QString &flag : flags)
        arguments << flag << (flag == u"--stt-url" ? transcriber.url() : QString());
    arguments.removeAll(QString());
    ServerProcess server(arguments);
    QVERIFY(server.isRunning());
    const Owner owner = registerOwner(server);
    const TestReply reply
        = callFunction(server, u"transcription-limits"_s, {{u"restaurant_id"_s, owner.restaurantId}}, owner.token);
    QCOMPARE(reply.status, status);
    if (maxSeconds < 0) {
        QCOMPARE(errorCode(reply), u"STT_NOT_CONFIGURED"_s);
        return;
    }
    QCOMPARE(reply.json().object().value(u"max_seconds"_s).toInt(), maxSeconds);
    // A recording that long is taken whole.
    const QJsonObject body{{u"restaurant_id"_s, owner.restaurantId},
        {u"audio_base64"_s, QString::fromLatin1(wavFile(16000, 1, maxSeconds).toBase64())},
        {u"mime_type"_s, u"audio/wav"_s}, {u"language"_s, u"it"_s}};
    QCOMPARE(callFunction(server, u"transcribe-audio"_s, body, owner.token).status, 200);
    // Someone else's restaurant is not answered.
    const Owner stranger = registerOwner(server);
    QCOMPARE(callFunction(server, u"transcription-limits"_s, {{u"restaurant_id"_s, owner.restaurantId}}, stranger.token)
                 .status,
        403);
}

void TestVoiceFunctions::transcriptionNeedsAService()
{
    const Owner owner = registerOwner(*m_server);
    const TestReply reply = callFunction(*m_server, u"transcribe-audio"_s,
        {{u"restaurant_id"_s, owner.restaurantId},
            {u"audio_base64"_s, QString::fromLatin1(wavFile(16000, 1, 1.0).toBase64())}},
        owner.token);
    QCOMPARE(reply.status, 503);
    QCOMPARE(errorCode(reply), u"STT_NOT_CONFIGURED"_s);
}

void TestVoiceFunctions::voiceOrderWithLanguageModel_data()
{
    QTest::addColumn<int>("modelStatus");
    QTest::addColumn<QString>("content"); // the model's answer; %1 stands for the dish id
    QTest::addColumn<QString>("parser");
    QTest::addColumn<int>("items");
    QTest::addColumn<QJsonArray>("unresolved");

    const QString answer = uR"({"items":[{"menu_item_id":"%1","spoken_name":"carbonare","quantity":2,
        "modifications":[{"type":"REMOVE","value":"pepe"}]},{"menu_item_id":"made-up","spoken_name":"pizza","quantity":1}],
        "unresolved":["birre"],"corrections":[]})"_s;
    QTest::newRow("model answer checked against the menu")
        << 200 << answer << u"llm"_s << 1 << QJsonArray{u"birre"_s, u"pizza"_s};
    QTest::newRow("model fails: local parser") << 500 << answer << u"deterministic"_s << 1 << QJsonArray{u"birre"_s};
    QTest::newRow("answer not JSON: local parser")
        << 200 << u"due carbonare"_s << u"deterministic"_s << 1 << QJsonArray{u"birre"_s};
    QTest::newRow("absurd quantity: local parser") << 200 << uR"({"items":[{"menu_item_id":"%1","quantity":5000}]})"_s
                                                   << u"deterministic"_s << 1 << QJsonArray{u"birre"_s};
}

void TestVoiceFunctions::voiceOrderWithLanguageModel()
{
    QFETCH(int, modelStatus);
    QFETCH(QString, content);
    QFETCH(QString, parser);
    QFETCH(int, items);
    QFETCH(QJsonArray, unresolved);

    FakeOutsideService model;
    ServerProcess server({u"--email-confirmation"_s, u"off"_s, u"--llm-url"_s, model.url(), u"--llm-model"_s, u"m"_s});
    const Owner owner = registerOwner(server);
    const Menu menu = seedMenu(server, owner);
    model.status = modelStatus;
    const QJsonObject chat{{u"choices"_s,
        QJsonArray{QJsonObject{{u"message"_s,
            QJsonObject{
                {u"role"_s, u"assistant"_s}, {u"content"_s, QString(content).replace(u"%1"_s, menu.dishId)}}}}}}};
    model.body = QJsonDocument(chat).toJson(QJsonDocument::Compact);

    const TestReply reply = callFunction(server, u"parse-voice-order"_s,
        {{u"restaurant_id"_s, owner.restaurantId}, {u"transcription"_s, u"due carbonare senza pepe e due birre"_s}},
        owner.token);
    QCOMPARE(reply.status, 200);
    const QJsonObject result = reply.json().object();
    QCOMPARE(result.value(u"parser"_s).toString(), parser);
    QCOMPARE(result.value(u"items"_s).toArray().size(), items);
    QCOMPARE(result.value(u"unresolved"_s).toArray(), unresolved);
    const QJsonObject line = result.value(u"items"_s).toArray().first().toObject();
    QCOMPARE(line.value(u"menu_item_id"_s).toString(), menu.dishId);
    QCOMPARE(line.value(u"quantity"_s).toInt(), 2);
    QCOMPARE(line.value(u"matched_name"_s).toString(), u"Carbonara"_s);
    QVERIFY(model.received().contains("\"model\":\"m\""));
}

QTEST_GUILESS_MAIN(TestVoiceFunctions)
#include "tst_functions_voice.moc"
