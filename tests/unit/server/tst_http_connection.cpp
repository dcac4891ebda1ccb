#include "http/http_connection.h"

#include <QFile>
#include <QPointer>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTest>

#include <memory>
#include <optional>

using namespace orvenna::server;
using namespace Qt::StringLiterals;

// A reply of many megabytes leaves in pieces as the client reads: the server never holds
// much of it unsent, and the next request on the connection is answered after it, whole.
class TestHttpConnection : public QObject {
    Q_OBJECT

private slots:
    void largeReplyLeavesInPieces_data();
    void largeReplyLeavesInPieces();
};

namespace {

constexpr qsizetype kLargeBody = 8 * 1024 * 1024;

QByteArray largeBody()
{
    QByteArray out(kLargeBody, Qt::Uninitialized);
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = char('a' + (i / 7) % 26);
    return out;
}

// Hands each connection to an HttpConnection, encrypting first when given a certificate.
class Listener : public QTcpServer {
public:
    Listener(HttpConnection::RequestSink sink, std::optional<QSslConfiguration> tls)
        : m_sink(std::move(sink))
        , m_tls(std::move(tls))
    {
    }
    QPointer<QTcpSocket> accepted; // the server's side

protected:
    void incomingConnection(qintptr descriptor) override
    {
        QTcpSocket *socket = m_tls ? new QSslSocket : new QTcpSocket;
        socket->setSocketDescriptor(descriptor);
        if (auto *tls = qobject_cast<QSslSocket *>(socket)) {
            tls->setSslConfiguration(*m_tls);
            tls->startServerEncryption();
        }
        accepted = socket;
        new HttpConnection(socket, m_limits, m_sink, this);
    }

private:
    HttpLimits m_limits;
    HttpConnection::RequestSink m_sink;
    std::optional<QSslConfiguration> m_tls;
};

std::optional<QSslConfiguration> serverTls()
{
    const QString fixtures = QFINDTESTDATA("../../integration/support/tls");
    QFile cert(fixtures + u"/cert.pem"_s);
    QFile key(fixtures + u"/key.pem"_s);
    if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly))
        return std::nullopt;
    QSslConfiguration out = QSslConfiguration::defaultConfiguration();
    out.setLocalCertificate(QSslCertificate(&cert));
    out.setPrivateKey(QSslKey(&key, QSsl::Ec));
    out.setPeerVerifyMode(QSslSocket::VerifyNone);
    return out;
}

// Splits one response off the front of `wire`: its body, or nullopt while incomplete.
std::optional<QByteArray> takeResponse(QByteArray &wire)
{
    const qsizetype headEnd = wire.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return std::nullopt;
    const QByteArray head = wire.left(headEnd);
    const qsizetype at = head.indexOf("Content-Length: ");
    const qsizetype length = at < 0 ? 0 : head.mid(at + 16, head.indexOf("\r\n", at) - at - 16).toLongLong();
    if (wire.size() < headEnd + 4 + length)
        return std::nullopt;
    QByteArray body = wire.mid(headEnd + 4, length);
    wire.remove(0, headEnd + 4 + length);
    return body;
}

} // namespace

void TestHttpConnection::largeReplyLeavesInPieces_data()
{
    QTest::addColumn<bool>("tls");

    QTest::newRow("plain") << false;
    QTest::newRow("TLS") << true;
}

void TestHttpConnection::largeReplyLeavesInPieces()
{
    QFETCH(bool, tls);
    if (tls && !QSslSocket::supportsSsl())
        QSKIP("no TLS backend on this machine");
    const QByteArray large = largeBody();
    QStringList handled;
    qint64 writtenAtSecond = -1;
    qint64 written = 0; // by the server's socket, as bytesWritten tells
    qint64 mostUnsent = 0;
    Listener listener(
        [&](HttpConnection &connection, HttpRequest request) {
            handled.append(request.path);
            if (request.path == u"/large"_s) {
                connection.respond(HttpResponse{.body = large});
                return;
            }
            writtenAtSecond = written + listener.accepted->bytesToWrite();
            connection.respond(HttpResponse{.body = "second"});
        },
        tls ? serverTls() : std::nullopt);
    QVERIFY(listener.listen(QHostAddress::LocalHost));

    QSslSocket client;
    client.setPeerVerifyMode(QSslSocket::VerifyNone);
    if (tls)
        client.connectToHostEncrypted(u"127.0.0.1"_s, listener.serverPort());
    else
        client.connectToHost(QHostAddress::LocalHost, listener.serverPort());
    QTRY_VERIFY(listener.accepted);
    const QPointer<QTcpSocket> server = listener.accepted;
    const auto unsent = [server] {
        if (!server)
            return qint64(0);
        const auto *tlsServer = qobject_cast<QSslSocket *>(server);
        return server->bytesToWrite() + (tlsServer ? tlsServer->encryptedBytesToWrite() : 0);
    };
    // Under TLS bytesWritten counts what is encrypted, encryptedBytesWritten what leaves.
    connect(server, &QTcpSocket::bytesWritten, this, [&](qint64 bytes) {
        written += bytes;
        mostUnsent = std::max(mostUnsent, unsent());
    });
    if (auto *tlsServer = qobject_cast<QSslSocket *>(server))
        connect(
            tlsServer, &QSslSocket::encryptedBytesWritten, this, [&] { mostUnsent = std::max(mostUnsent, unsent()); });

    // Two requests at once: the second waits until all of the first reply has left.
    client.write("GET /large HTTP/1.1\r\nHost: x\r\n\r\nGET /second HTTP/1.1\r\nHost: x\r\n\r\n");
    QByteArray wire;
    std::optional<QByteArray> first;
    std::optional<QByteArray> second;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            wire += client.readAll();
            if (!first)
                first = takeResponse(wire);
            if (first && !second)
                second = takeResponse(wire);
            return second.has_value();
        }(),
        30000);

    QCOMPARE(handled, (QStringList{u"/large"_s, u"/second"_s}));
    QVERIFY(*first == large);
    QCOMPARE(*second, QByteArray("second"));
    QVERIFY2(writtenAtSecond >= kLargeBody, qPrintable(QString::number(writtenAtSecond)));
    // A piece waits to leave, and the head or the piece before it; never the whole body.
    QVERIFY2(mostUnsent <= 2 * HttpConnection::pieceBytes, qPrintable(QString::number(mostUnsent)));
    QVERIFY(mostUnsent > 0);
}

QTEST_GUILESS_MAIN(TestHttpConnection)
#include "tst_http_connection.moc"
