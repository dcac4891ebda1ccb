#include "raw_client.h"
#include "server_process.h"

#include <QRandomGenerator>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int kRounds = 24;
constexpr int kClientsPerRound = 16;
// How long each round's clients are given to get an answer before they are cut off.
constexpr int kRoundMs = 250;

// Well-formed requests of every kind the server reads, to start mutating from.
QByteArrayList seeds(const ServerProcess &server)
{
    const QByteArray key = server.publishableKey().toUtf8();
    const QByteArray json = R"({"restaurant_id":"6f1c1f5e-9a59-4d1e-9a55-2b7f1c0e4a11","notes":"senza glutine"})";
    const QByteArray post = "POST /rest/v1/orders?select=id,notes HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " + key
        + "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(json.size()) + "\r\n\r\n"
        + json;
    const QByteArray chunked = "POST /functions/v1/create-order HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " + key
        + "\r\nTransfer-Encoding: chunked\r\n\r\n10\r\n" + json.left(16) + "\r\n"
        + QByteArray::number(json.size() - 16, 16) + "\r\n" + json.mid(16) + "\r\n0\r\n\r\n";
    const QByteArray heartbeat = R"({"topic":"phoenix","event":"heartbeat","payload":{},"ref":"1"})";
    QByteArray frame = "\x81" + QByteArray(1, char(0x80 | heartbeat.size())) + QByteArray(4, '\0') + heartbeat;
    return {
        healthRequest(server),
        post,
        chunked,
        healthRequest(server) + post + healthRequest(server, true),
        "HEAD /rest/v1/tables?select=* HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " + key + "\r\n\r\n",
        "POST /auth/v1/token?grant_type=password HTTP/1.1\r\nHost: 127.0.0.1\r\nExpect: 100-continue\r\napikey: " + key
            + "\r\nContent-Length: 2\r\n\r\n{}",
        "GET /realtime/v1/websocket?apikey=" + key
            + "&vsn=1.0.0 HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
              "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n"
            + frame + frame,
    };
}

// Pieces that tend to find the edges of a parser.
const QByteArrayList kTokens = {"\r\n", "\n", "\r", ":", " ", "\r\n\r\n", "Content-Length: ", "-1",
    "18446744073709551616", "Transfer-Encoding: chunked\r\n", "ffffffffffffffff\r\n", "0\r\n\r\n", "%00", "%",
    "?&=", "Connection: close\r\n", "Expect: 100-continue\r\n", "Upgrade: websocket\r\n", "HTTP/1.0", "\x80\xff", "\t"};

QByteArray mutate(QByteArray input, QRandomGenerator &random)
{
    const int edits = 1 + int(random.bounded(4));
    for (int i = 0; i < edits; ++i) {
        const qsizetype at = input.isEmpty() ? 0 : qsizetype(random.bounded(int(input.size())));
        const qsizetype span = qsizetype(random.bounded(1, 64));
        switch (random.bounded(8)) {
        case 0:
            if (!input.isEmpty())
                input[at] = char(random.bounded(256));
            break;
        case 1: {
            QByteArray bytes(span % 9 + 1, Qt::Uninitialized);
            for (char &byte : bytes)
                byte = char(random.bounded(256));
            input.insert(at, bytes);
            break;
        }
        case 2:
            input.remove(at, span);
            break;
        case 3:
            input.insert(at, input.mid(at, span));
            break;
        case 4:
        case 5:
            input.insert(at, kTokens[random.bounded(int(kTokens.size()))]);
            break;
        case 6:
            input.truncate(at);
            break;
        default: // a run of a byte, as a flood would send
            input.insert(at, QByteArray(qsizetype(random.bounded(1, 20000)), char(random.bounded(256))));
            break;
        }
    }
    return input;
}

} // namespace

// Random and mutated raw requests against a real server for a few seconds: whatever
// arrives, the server stays up, answers only in HTTP and serves a health request after.
class TestHttpFuzz : public QObject {
    Q_OBJECT

private slots:
    void survivesMutatedRequests();
};

void TestHttpFuzz::survivesMutatedRequests()
{
    const quint32 seed = qEnvironmentVariableIsSet("ORVENNA_FUZZ_SEED")
        ? quint32(qEnvironmentVariableIntValue("ORVENNA_FUZZ_SEED"))
        : QRandomGenerator::global()->generate();
    qInfo("ORVENNA_FUZZ_SEED=%u", seed); // to replay a failure
    QRandomGenerator random(seed);

    ServerProcess server(
        {u"--header-timeout-seconds"_s, u"1"_s, u"--body-timeout-seconds"_s, u"1"_s, u"--idle-timeout-seconds"_s,
            u"1"_s, u"--max-connections-per-address"_s, u"1000"_s, u"--max-body-bytes"_s, u"65536"_s});
    QVERIFY(server.isRunning());
    const QByteArrayList inputs = seeds(server);

    for (int round = 0; round < kRounds; ++round) {
        std::vector<std::unique_ptr<RawClient>> clients;
        for (int i = 0; i < kClientsPerRound; ++i) {
            const QByteArray input = mutate(inputs[random.bounded(int(inputs.size()))], random);
            auto client = std::make_unique<RawClient>(server.port());
            // Split at a random point, as the network might.
            const qsizetype split = input.isEmpty() ? 0 : qsizetype(random.bounded(int(input.size())));
            client->send(input.left(split));
            QCoreApplication::processEvents();
            client->send(input.mid(split));
            clients.push_back(std::move(client));
        }
        QTest::qWait(kRoundMs);
        for (const auto &client : clients) {
            const QByteArray received = client->received();
            if (!received.isEmpty() && !received.startsWith("HTTP/1.1 "))
                QFAIL(qPrintable(u"seed %1: an answer that is not HTTP: %2"_s.arg(seed).arg(
                    QString::fromLatin1(received.left(60).toPercentEncoding()))));
            client->socket().abort();
        }
        if (sendRequest(server, "GET", u"/auth/v1/health"_s).status != 200)
            QFAIL(qPrintable(u"seed %1: the server stopped answering in round %2"_s.arg(seed).arg(round)));
    }
    const QByteArray log = server.errorOutput();
    QVERIFY2(!log.contains("AddressSanitizer") && !log.contains("runtime error:"), log.constData());
}

QTEST_GUILESS_MAIN(TestHttpFuzz)
#include "tst_http_fuzz.moc"
