#include "stand_in_backend.h"
#include "task_failure.h"

#include "features/speech/data/voice_order_repository.h"

#include <QTest>

using namespace orvenna;
using namespace Qt::StringLiterals;

// "parse-voice-order" as the repository reads it, against a stand-in backend that answers
// in the ways the real server never does.
class TestVoiceOrderRepository : public QObject {
    Q_OBJECT

private slots:
    void replies_data();
    void replies();
};

void TestVoiceOrderRepository::replies_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("message"); // of the failure; empty: a result
    QTest::addColumn<QString>("parser"); // of the result

    const QString invalid = u"Risposta server non valida."_s;
    QTest::newRow("result") << 200 << QByteArray(R"({"parser":"llm","items":[]})") << QString() << u"llm"_s;
    QTest::newRow("200, not an object") << 200 << QByteArray(R"([{"parser":"llm"}])") << invalid << QString();
    QTest::newRow("202, not an object") << 202 << QByteArray(R"("accettato")") << invalid << QString();
    QTest::newRow("202 with the backend's message")
        << 202 << QByteArray(R"({"error":{"code":"X","message":"Menu non ancora caricato."}})")
        << u"Menu non ancora caricato."_s << QString();
    QTest::newRow("202, message not a text")
        << 202 << QByteArray(R"({"error":{"message":42}})") << u"42"_s << QString();
    QTest::newRow("202, null message") << 202 << QByteArray(R"({"error":{"message":null}})")
                                       << u"Interpretazione vocale non riuscita."_s << QString();
    QTest::newRow("202, error not an object")
        << 202 << QByteArray(R"({"error":"boom"})") << u"Interpretazione vocale non riuscita."_s << QString();
}

void TestVoiceOrderRepository::replies()
{
    QFETCH(int, status);
    QFETCH(QByteArray, reply);
    QFETCH(QString, message);
    QFETCH(QString, parser);

    StandInBackend standIn;
    FakeOutsideService &backend = standIn.service;
    backend.status = status;
    backend.body = reply;
    VoiceOrderRepository repository(standIn.client);

    QCoro::Task<VoiceOrderResult> parsing = repository.parse(u"r-1"_s, std::nullopt, u"una carbonara"_s);
    const std::optional<AppException> failure = QCoro::waitFor(failureOf(std::move(parsing)));
    // Without a table, the request names none.
    QVERIFY(backend.received().endsWith(R"({"restaurant_id":"r-1","transcription":"una carbonara"})"));
    if (message.isEmpty()) {
        QVERIFY2(!failure, qPrintable(failure ? failure->toString() : QString()));
        const VoiceOrderResult result = awaited(repository.parse(u"r-1"_s, u"t-5"_s, u"una carbonara"_s));
        QCOMPARE(result.parser, parser);
        QVERIFY(backend.received().contains(R"("table_id":"t-5")"));
        return;
    }
    QVERIFY(failure);
    QCOMPARE(failure->code(), u"VOICE_PARSE_FAILED"_s);
    QCOMPARE(failure->message(), message);
}

QTEST_GUILESS_MAIN(TestVoiceOrderRepository)
#include "tst_voice_order_repository.moc"
