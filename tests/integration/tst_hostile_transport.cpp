#include "fake_google.h"
#include "mail_outbox.h"
#include "raw_client.h"
#include "server_process.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QWebSocket>
#include <QtEndian>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Short deadlines, so slow clients are seen closed within a test.
const QStringList kQuickDeadlines
    = {u"--header-timeout-seconds"_s, u"1"_s, u"--body-timeout-seconds"_s, u"1"_s, u"--idle-timeout-seconds"_s, u"1"_s};
constexpr int kPatienceMs = 20000;

QByteArray postHead(const QByteArray &framing)
{
    return "POST /rest/v1/orders HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" + framing + "\r\n";
}

// A client frame, masked unless told otherwise.
QByteArray clientFrame(quint8 first, const QByteArray &payload, bool masked = true)
{
    QByteArray frame(1, char(first));
    const char maskBit = masked ? char(0x80) : char(0);
    if (payload.size() < 126) {
        frame += char(maskBit | char(payload.size()));
    } else {
        frame += char(maskBit | 126);
        char length[2];
        qToBigEndian(quint16(payload.size()), length);
        frame.append(length, 2);
    }
    if (!masked)
        return frame + payload;
    const QByteArray mask = "\x11\x22\x33\x44";
    frame += mask;
    for (qsizetype i = 0; i < payload.size(); ++i)
        frame += char(payload[i] ^ mask[i % 4]);
    return frame;
}

struct ServerFrame {
    int opcode = -1;
    QByteArray payload;
};

// The first frame the server sent after its handshake answer, if it is all here.
ServerFrame firstServerFrame(const QByteArray &received)
{
    const qsizetype start = received.indexOf("\r\n\r\n") + 4;
    if (start < 4 || received.size() < start + 2)
        return {};
    const quint8 shortLength = quint8(received[start + 1]) & 0x7f;
    qsizetype offset = start + 2;
    qsizetype length = shortLength;
    if (shortLength == 126) {
        if (received.size() < offset + 2)
            return {};
        length = qFromBigEndian<quint16>(received.constData() + offset);
        offset += 2;
    }
    if (received.size() < offset + length)
        return {};
    return {quint8(received[start]) & 0x0f, received.mid(offset, length)};
}

// A mail server on 127.0.0.1: turns the first session away with a temporary error,
// holds later ones before their greeting until released, then takes their messages.
class HeldSmtpServer : public QObject {
public:
    HeldSmtpServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *socket = m_server.nextPendingConnection();
            if (++m_sessions == 1) {
                socket->write("421 4.3.2 try again later\r\n");
                socket->disconnectFromHost();
                return;
            }
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
            if (m_released)
                socket->write("220 stand-in ready\r\n");
            else
                m_waiting.append(socket);
        });
    }
    QString url() const { return u"smtp://127.0.0.1:%1"_s.arg(m_server.serverPort()); }
    int sessions() const { return m_sessions; }
    const QByteArrayList &messages() const { return m_messages; }
    void release()
    {
        m_released = true;
        for (const QPointer<QTcpSocket> &socket : std::as_const(m_waiting)) {
            if (socket)
                socket->write("220 stand-in ready\r\n");
        }
        m_waiting.clear();
    }

private:
    struct Session {
        QByteArray buffer;
        bool inData = false;
        QByteArray data;
    };
    void onReadable(QTcpSocket *socket)
    {
        Session &session = m_state[socket];
        session.buffer += socket->readAll();
        qsizetype end;
        while ((end = session.buffer.indexOf("\r\n")) >= 0) {
            const QByteArray line = session.buffer.left(end);
            session.buffer.remove(0, end + 2);
            if (session.inData) {
                if (line == ".") {
                    session.inData = false;
                    m_messages.append(std::exchange(session.data, {}));
                    socket->write("250 2.0.0 queued\r\n");
                } else {
                    session.data += line + "\r\n";
                }
                continue;
            }
            const QByteArray verb = line.left(4).toUpper();
            if (verb == "DATA") {
                session.inData = true;
                socket->write("354 go ahead\r\n");
            } else if (verb == "QUIT") {
                socket->write("221 bye\r\n");
                socket->disconnectFromHost();
                return;
            } else {
                socket->write("250 ok\r\n"); // EHLO, MAIL FROM, RCPT TO
            }
        }
    }

    QTcpServer m_server;
    QList<QPointer<QTcpSocket>> m_waiting;
    QHash<QTcpSocket *, Session> m_state;
    QByteArrayList m_messages;
    bool m_released = false;
    int m_sessions = 0;
};

} // namespace

// The transport under abuse: clients that dawdle, hoard connections, send too much or
// malformed framing, break the WebSocket protocol; services that answer slowly. And
// TLS still carrying both HTTP and WebSockets.
class TestHostileTransport : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void slowClientsAreClosed_data();
    void slowClientsAreClosed();
    void connectionsPerAddressAreCapped();
    void oversizedBodyIsRefusedBeforeItIsSent_data();
    void oversizedBodyIsRefusedBeforeItIsSent();
    void unreadableRequestIsRefusedAndNothingAfterItRead_data();
    void unreadableRequestIsRefusedAndNothingAfterItRead();
    void webSocketProtocol_data();
    void webSocketProtocol();
    void silentWebSocketIsClosed();
    void slowSignInProviderHoldsUpNoOne();
    void slowMailServerHoldsUpNoOne();
    void tlsCarriesRequestsAndWebSockets();

private:
    std::unique_ptr<ServerProcess> m_server; // quick deadlines, default limits
};

void TestHostileTransport::initTestCase()
{
    m_server = std::make_unique<ServerProcess>(kQuickDeadlines);
    QVERIFY(m_server->isRunning());
}

void TestHostileTransport::slowClientsAreClosed_data()
{
    QTest::addColumn<QByteArray>("opening");
    QTest::addColumn<QByteArray>("dribble"); // then sent a byte at a time, over and over
    QTest::addColumn<int>("status"); // of the only answer, 0 for none

    QTest::newRow("silent") << QByteArray() << QByteArray() << 0;
    QTest::newRow("headers dribbled") << QByteArray("GET /auth/v1/health HTTP/1.1\r\n") << QByteArray("X-Slow: a\r\n")
                                      << 408;
    QTest::newRow("body dribbled") << postHead("Content-Length: 100000\r\n") << QByteArray("x") << 408;
    QTest::newRow("idle after an answer") << healthRequest(*m_server) << QByteArray() << 200;
}

void TestHostileTransport::slowClientsAreClosed()
{
    QFETCH(QByteArray, opening);
    QFETCH(QByteArray, dribble);
    QFETCH(int, status);

    RawClient client(m_server->port());
    QVERIFY(client.isConnected());
    client.send(opening);
    qsizetype next = 0;
    QTimer drip;
    connect(&drip, &QTimer::timeout, this, [&] {
        if (!dribble.isEmpty() && client.isConnected())
            client.send(dribble.mid(next++ % dribble.size(), 1));
    });
    drip.start(100);
    QTRY_VERIFY_WITH_TIMEOUT(client.closed(), kPatienceMs);
    QCOMPARE(firstStatus(client.received()), status);
    QCOMPARE(responseCount(client.received()), status == 0 ? 0 : 1);
}

void TestHostileTransport::connectionsPerAddressAreCapped()
{
    ServerProcess server({u"--max-connections-per-address"_s, u"3"_s});
    std::vector<std::unique_ptr<RawClient>> held;
    for (int i = 0; i < 3; ++i)
        held.push_back(std::make_unique<RawClient>(server.port()));

    RawClient extra(server.port());
    QTRY_VERIFY_WITH_TIMEOUT(extra.closed(), kPatienceMs);
    QCOMPARE(firstStatus(extra.received()), 503);

    // The held connections are served as usual...
    held.front()->send(healthRequest(server));
    QTRY_COMPARE_WITH_TIMEOUT(firstStatus(held.front()->received()), 200, kPatienceMs);
    // ...and one that ends frees its place.
    held.back()->socket().abort();
    const auto servedNow = [&] {
        RawClient next(server.port());
        next.send(healthRequest(server, true));
        for (QDeadlineTimer patience(kPatienceMs); !next.closed() && !patience.hasExpired();)
            QTest::qWait(10);
        return firstStatus(next.received());
    };
    QTRY_COMPARE_WITH_TIMEOUT(servedNow(), 200, kPatienceMs);
}

void TestHostileTransport::oversizedBodyIsRefusedBeforeItIsSent_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<bool>("chunked");

    constexpr qint64 kOffered = 64 * 1024 * 1024;
    QTest::newRow("declared length") << postHead("Content-Length: " + QByteArray::number(kOffered) + "\r\n") << false;
    QTest::newRow("endless chunks") << postHead("Transfer-Encoding: chunked\r\n") << true;
}

void TestHostileTransport::oversizedBodyIsRefusedBeforeItIsSent()
{
    QFETCH(QByteArray, head);
    QFETCH(bool, chunked);

    // 64 times the server's limit, offered as fast as the server takes it.
    constexpr qint64 kOffered = 64 * 1024 * 1024;
    const QByteArray data(256 * 1024, 'x');
    const QByteArray piece = chunked ? QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n" : data;
    RawClient client(m_server->port());
    client.send(head);
    qint64 sent = 0;
    QDeadlineTimer patience(kPatienceMs);
    while (client.isConnected() && sent < kOffered && !patience.hasExpired()) {
        if (client.socket().bytesToWrite() < 1024 * 1024) {
            client.socket().write(piece);
            sent += data.size();
        } else {
            client.socket().waitForBytesWritten(50);
        }
        QCoreApplication::processEvents();
    }
    QTRY_VERIFY_WITH_TIMEOUT(client.closed(), kPatienceMs);
    QCOMPARE(firstStatus(client.received()), 413);
    QVERIFY2(sent < kOffered, "the server took the whole body before refusing it");
    QCOMPARE(sendRequest(*m_server, "GET", u"/auth/v1/health"_s).status, 200);
}

void TestHostileTransport::unreadableRequestIsRefusedAndNothingAfterItRead_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<int>("status");

    QTest::newRow("negative length") << postHead("Content-Length: -1\r\n") << 400;
    QTest::newRow("length not a number") << postHead("Content-Length: abc\r\n") << 400;
    QTest::newRow("length past 64 bits") << postHead("Content-Length: 18446744073709551616\r\n") << 400;
    QTest::newRow("conflicting lengths") << postHead("Content-Length: 0\r\nContent-Length: 60\r\n") << 400;
    QTest::newRow("length and chunks") << postHead("Content-Length: 0\r\nTransfer-Encoding: chunked\r\n") << 400;
    QTest::newRow("over-long URL") << "GET /rest/v1/orders?select=" + QByteArray(156 * 1024, 'a')
            + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
                                   << 414;
}

void TestHostileTransport::unreadableRequestIsRefusedAndNothingAfterItRead()
{
    QFETCH(QByteArray, head);
    QFETCH(int, status);

    // Were the head misread, the health request behind it would be answered as a second request.
    RawClient client(m_server->port());
    client.send(head + healthRequest(*m_server));
    QTRY_VERIFY_WITH_TIMEOUT(client.closed(), kPatienceMs);
    QCOMPARE(firstStatus(client.received()), status);
    QCOMPARE(responseCount(client.received()), 1);
}

void TestHostileTransport::webSocketProtocol_data()
{
    QTest::addColumn<QByteArray>("frames");
    QTest::addColumn<int>("opcode"); // of the server's first frame
    QTest::addColumn<QByteArray>("payload"); // its payload (a close code), or a part of it

    const QByteArray heartbeat = R"({"topic":"phoenix","event":"heartbeat","payload":{},"ref":"1"})";
    const auto closeCode = [](quint16 code) {
        char bytes[2];
        qToBigEndian(code, bytes);
        return QByteArray(bytes, 2);
    };
    QTest::newRow("heartbeat") << clientFrame(0x81, heartbeat) << 0x1 << QByteArray("phx_reply");
    QTest::newRow("heartbeat in fragments")
        << clientFrame(0x01, heartbeat.left(10)) + clientFrame(0x80, heartbeat.mid(10)) << 0x1
        << QByteArray("phx_reply");
    QTest::newRow("ping") << clientFrame(0x89, "are you there") << 0xA << QByteArray("are you there");
    QTest::newRow("unmasked frame") << clientFrame(0x81, heartbeat, false) << 0x8 << closeCode(1002);
    QTest::newRow("reserved bit") << clientFrame(0xC1, heartbeat) << 0x8 << closeCode(1002);
    QTest::newRow("reserved opcode") << clientFrame(0x83, heartbeat) << 0x8 << closeCode(1002);
    QTest::newRow("fragmented ping") << clientFrame(0x09, "x") << 0x8 << closeCode(1002);
    QTest::newRow("continuation first") << clientFrame(0x80, heartbeat) << 0x8 << closeCode(1002);
    QTest::newRow("text not UTF-8") << clientFrame(0x81, "\xff\xfe") << 0x8 << closeCode(1007);
    // Announced, not sent: the announcement alone is refused.
    QTest::newRow("frame over the limit")
        << QByteArray::fromHex("81ff0000000000100000") + "\x11\x22\x33\x44" << 0x8 << closeCode(1009);
}

void TestHostileTransport::webSocketProtocol()
{
    QFETCH(QByteArray, frames);
    QFETCH(int, opcode);
    QFETCH(QByteArray, payload);

    RawClient client(m_server->port());
    client.send("GET /realtime/v1/websocket?apikey=" + m_server->publishableKey().toUtf8()
        + "&vsn=1.0.0 HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n"
        + frames);
    QTRY_VERIFY_WITH_TIMEOUT(firstServerFrame(client.received()).opcode >= 0, kPatienceMs);
    QCOMPARE(firstStatus(client.received()), 101);
    QVERIFY(client.received().contains("Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n"));
    const ServerFrame frame = firstServerFrame(client.received());
    QCOMPARE(frame.opcode, opcode);
    if (opcode == 0x8) {
        QCOMPARE(frame.payload.left(2), payload);
        QTRY_VERIFY_WITH_TIMEOUT(client.closed(), kPatienceMs);
    } else {
        QVERIFY2(frame.payload.contains(payload), frame.payload.constData());
        QVERIFY(client.isConnected());
    }
}

void TestHostileTransport::silentWebSocketIsClosed()
{
    ServerProcess server({u"--websocket-timeout-seconds"_s, u"2"_s});
    QVERIFY(server.isRunning());
    const QByteArray upgrade = "GET /realtime/v1/websocket?apikey=" + server.publishableKey().toUtf8()
        + "&vsn=1.0.0 HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    RawClient silent(server.port());
    RawClient beating(server.port());
    silent.send(upgrade);
    beating.send(upgrade);
    QTimer heartbeat;
    connect(&heartbeat, &QTimer::timeout, this, [&] {
        beating.send(clientFrame(0x81, R"({"topic":"phoenix","event":"heartbeat","payload":{},"ref":"1"})"));
    });
    heartbeat.start(300);

    QTRY_VERIFY_WITH_TIMEOUT(silent.closed(), kPatienceMs);
    QCOMPARE(firstStatus(silent.received()), 101);
    QCOMPARE(firstServerFrame(silent.received()).opcode, 0x8);
    // The one that keeps beating outlives it.
    QVERIFY(beating.isConnected());
    QCOMPARE(firstServerFrame(beating.received()).opcode, 0x1);
}

void TestHostileTransport::slowSignInProviderHoldsUpNoOne()
{
    FakeGoogle google;
    google.holdAnswers();
    qputenv("ORVENNA_GOOGLE_CLIENT_SECRET", "shh");
    ServerProcess server(google.serverArguments());
    qunsetenv("ORVENNA_GOOGLE_CLIENT_SECRET");

    RawClient authorize(server.port());
    authorize.send("GET /auth/v1/authorize?provider=google&redirect_to=io.supabase.orvenna://login-callback "
                   "HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(authorize.closed(), kPatienceMs);
    const QString state = captured(QString::fromLatin1(authorize.received()), u"[?&]state=([^&\\s]+)"_s);
    QVERIFY(!state.isEmpty());

    RawClient callback(server.port());
    callback.send("GET /auth/v1/callback?code=google-code&state=" + state.toLatin1()
        + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(google.requestCount(), 1, kPatienceMs);
    // The server now waits for Google; everyone else is still served.
    QCOMPARE(sendRequest(server, "GET", u"/auth/v1/health"_s).status, 200);
    QVERIFY(callback.received().isEmpty());

    google.release();
    QTRY_VERIFY_WITH_TIMEOUT(callback.closed(), kPatienceMs);
    QCOMPARE(google.requestCount(), 2); // the token, then the profile
    QCOMPARE(firstStatus(callback.received()), 302);
    QVERIFY(callback.received().contains("Location: io.supabase.orvenna://login-callback"));
    QVERIFY(!callback.received().contains("error="));
}

void TestHostileTransport::slowMailServerHoldsUpNoOne()
{
    HeldSmtpServer smtp;
    ServerProcess server({u"--smtp-url"_s, smtp.url(), u"--mail-from"_s, u"Orvenna <no-reply@orvenna.test>"_s});

    const TestReply signUp = sendRequest(
        server, "POST", u"/auth/v1/signup"_s, R"({"email":"mario@example.it","password":"Password123!"})");
    QCOMPARE(signUp.status, 200);
    QCOMPARE(sendRequest(server, "GET", u"/auth/v1/health"_s).status, 200);
    // Turned away once, the message is tried again; meanwhile nothing is delivered and
    // yet both requests above were answered.
    QTRY_COMPARE_WITH_TIMEOUT(smtp.sessions(), 2, kPatienceMs);
    QVERIFY(smtp.messages().isEmpty());

    smtp.release();
    QTRY_COMPARE_WITH_TIMEOUT(smtp.messages().size(), 1, kPatienceMs);
    QVERIFY(smtp.messages().first().contains("To: mario@example.it"));
    const QString code = captured(QString::fromUtf8(smtp.messages().first()), u"conferma è: (\\d{6})"_s);
    QVERIFY(!code.isEmpty());
    // The failed attempt was logged, without the code.
    const QByteArray log = server.errorOutput();
    QVERIFY(log.contains("mario@example.it"));
    QVERIFY(!log.contains(code.toLatin1()));
}

void TestHostileTransport::tlsCarriesRequestsAndWebSockets()
{
    const QString fixtures = QFINDTESTDATA("support/tls");
    ServerProcess server({u"--tls-cert"_s, fixtures + u"/cert.pem"_s, u"--tls-key"_s, fixtures + u"/key.pem"_s});
    QVERIFY(server.isRunning());
    // The test certificate is trusted here, and nothing else.
    QSslConfiguration trust = QSslConfiguration::defaultConfiguration();
    trust.setCaCertificates(QSslCertificate::fromPath(fixtures + u"/cert.pem"_s));
    const QString origin = u"127.0.0.1:%1"_s.arg(server.port());

    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(u"https://"_s + origin + u"/auth/v1/health"_s));
    request.setSslConfiguration(trust);
    request.setRawHeader("apikey", server.publishableKey().toUtf8());
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), kPatienceMs);
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);

    QWebSocket socket;
    socket.setSslConfiguration(trust);
    QStringList messages;
    connect(&socket, &QWebSocket::textMessageReceived, this, [&](const QString &message) { messages.append(message); });
    socket.open(QUrl(u"wss://"_s + origin + u"/realtime/v1/websocket?vsn=1.0.0&apikey="_s + server.publishableKey()));
    QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::ConnectedState, kPatienceMs);
    socket.sendTextMessage(u"{\"topic\":\"phoenix\",\"event\":\"heartbeat\",\"payload\":{},\"ref\":\"1\"}"_s);
    QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 1, kPatienceMs);
    QVERIFY(messages.first().contains(u"phx_reply"_s));
}

QTEST_GUILESS_MAIN(TestHostileTransport)
#include "tst_hostile_transport.moc"
