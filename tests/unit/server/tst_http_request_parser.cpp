#include "http/http_request_parser.h"
#include "http/http_limits.h"

#include <QTest>

using namespace orvenna::server;
using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kMaxBody = 64;

// What a request came to, in one comparable line.
QByteArray summary(const ParsedRequest &parsed)
{
    QByteArray out = parsed.request.method + ' ' + parsed.request.path.toUtf8();
    for (const auto &[key, value] : parsed.request.query)
        out += ' ' + key.toUtf8() + '=' + value.toUtf8();
    out += " [" + parsed.request.body + ']';
    if (!parsed.keepAlive)
        out += " close";
    return out;
}

struct Outcome {
    QByteArrayList requests;
    int refusal = 0;

    bool operator==(const Outcome &) const = default;
};

// Feeds `wire` in pieces of `pieceSize` bytes (0: all at once), as the network might.
Outcome parse(const QByteArray &wire, qsizetype pieceSize, qsizetype firstPiece = 0)
{
    HttpRequestParser parser(kMaxBody);
    Outcome out;
    QByteArray pending;
    qsizetype offset = 0;
    while (offset < wire.size()) {
        const qsizetype size = offset == 0 && firstPiece > 0 ? firstPiece : pieceSize > 0 ? pieceSize : wire.size();
        pending += wire.mid(offset, size);
        offset += size;
        for (;;) {
            pending.remove(0, parser.feed(pending));
            if (parser.state() == HttpRequestParser::State::complete) {
                out.requests.append(summary(parser.takeRequest()));
                continue;
            }
            if (parser.state() == HttpRequestParser::State::refused) {
                out.refusal = parser.refusal().status;
                return out;
            }
            break;
        }
    }
    return out;
}

// However the bytes are split, the outcome is the same.
void checkEverySplit(const QByteArray &wire, const Outcome &expected)
{
    QCOMPARE(parse(wire, 0), expected);
    QCOMPARE(parse(wire, 1), expected);
    if (wire.size() > 2048)
        return;
    for (qsizetype split = 1; split < wire.size(); ++split) {
        const Outcome outcome = parse(wire, wire.size(), split);
        if (outcome != expected)
            QFAIL(qPrintable(u"split at byte %1 reads differently"_s.arg(split)));
    }
}

QByteArray head(const QByteArray &headers, const QByteArray &requestLine = "POST /rest/v1/orders HTTP/1.1")
{
    return requestLine + "\r\nHost: orvenna.local\r\n" + headers + "\r\n";
}

} // namespace

// Requests read off a byte stream: framing, pipelining, and every refusal, whatever
// pieces the bytes arrive in.
class TestHttpRequestParser : public QObject {
    Q_OBJECT

private slots:
    void readsRequests_data();
    void readsRequests();
    void refusesRequests_data();
    void refusesRequests();
};

void TestHttpRequestParser::readsRequests_data()
{
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<QByteArrayList>("expected");

    QTest::newRow("no body") << head({}, "GET /auth/v1/health HTTP/1.1") << QByteArrayList{"GET /auth/v1/health []"};
    QTest::newRow("query decoded") << head({}, "GET /rest/v1/orders?select=*&notes=eq.Caff%C3%A8+Roma HTTP/1.1")
                                   << QByteArrayList{"GET /rest/v1/orders select=* notes=eq.Caffè Roma []"};
    QTest::newRow("fixed body") << head("Content-Length: 5\r\n") + "hello"
                                << QByteArrayList{"POST /rest/v1/orders [hello]"};
    QTest::newRow("body at the limit") << head("Content-Length: 64\r\n") + QByteArray(64, 'x')
                                       << QByteArrayList{"POST /rest/v1/orders [" + QByteArray(64, 'x') + ']'};
    QTest::newRow("equal duplicate lengths")
        << head("Content-Length: 3\r\nContent-Length: 3\r\n") + "abc" << QByteArrayList{"POST /rest/v1/orders [abc]"};
    QTest::newRow("chunked, extension, trailer")
        << head("Transfer-Encoding: chunked\r\n") + "5;name=v\r\nhello\r\n6\r\n world\r\n0\r\nX-Trailer: y\r\n\r\n"
        << QByteArrayList{"POST /rest/v1/orders [hello world]"};
    QTest::newRow("pipelined") << head("Content-Length: 2\r\n") + "{}" + head({}, "GET /auth/v1/health HTTP/1.1")
                               << QByteArrayList{"POST /rest/v1/orders [{}]", "GET /auth/v1/health []"};
    QTest::newRow("HTTP/1.0 closes") << head({}, "GET / HTTP/1.0") << QByteArrayList{"GET / [] close"};
    QTest::newRow("HTTP/1.0 kept alive") << head("Connection: keep-alive\r\n", "GET / HTTP/1.0")
                                         << QByteArrayList{"GET / []"};
    QTest::newRow("asked to close") << head("Connection: close\r\n", "GET / HTTP/1.1")
                                    << QByteArrayList{"GET / [] close"};
    QTest::newRow("absolute form") << head({}, "GET http://orvenna.local/auth/v1/health?x=1 HTTP/1.1")
                                   << QByteArrayList{"GET /auth/v1/health x=1 []"};
    QTest::newRow("blank line first") << "\r\n" + head({}, "GET / HTTP/1.1") << QByteArrayList{"GET / []"};
}

void TestHttpRequestParser::readsRequests()
{
    QFETCH(QByteArray, wire);
    QFETCH(QByteArrayList, expected);
    checkEverySplit(wire, Outcome{expected, 0});
}

void TestHttpRequestParser::refusesRequests_data()
{
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<int>("status");

    // Whatever follows a refused head must never be read as a request of its own.
    const QByteArray smuggled = head({}, "GET /auth/v1/health HTTP/1.1");
    QTest::newRow("negative length") << head("Content-Length: -1\r\n") + smuggled << 400;
    QTest::newRow("length not a number") << head("Content-Length: abc\r\n") + smuggled << 400;
    QTest::newRow("length past 64 bits") << head("Content-Length: 18446744073709551616\r\n") + smuggled << 400;
    QTest::newRow("conflicting lengths") << head("Content-Length: 5\r\nContent-Length: 6\r\n") + smuggled << 400;
    QTest::newRow("length list") << head("Content-Length: 5, 5\r\n") + "hello" + smuggled << 400;
    QTest::newRow("both framings") << head("Content-Length: 5\r\nTransfer-Encoding: chunked\r\n") + smuggled << 400;
    QTest::newRow("unknown coding") << head("Transfer-Encoding: gzip, chunked\r\n") + smuggled << 501;
    QTest::newRow("chunked in HTTP/1.0") << head("Transfer-Encoding: chunked\r\n", "POST / HTTP/1.0") << 400;
    QTest::newRow("declared body over the limit") << head("Content-Length: 65\r\n") << 413;
    QTest::newRow("chunks over the limit") << head("Transfer-Encoding: chunked\r\n") + "28\r\n" + QByteArray(40, 'x')
            + "\r\n28\r\n" << 413;
    QTest::newRow("chunk size past 64 bits") << head("Transfer-Encoding: chunked\r\n") + "10000000000000000\r\n" << 400;
    QTest::newRow("chunk size not hex") << head("Transfer-Encoding: chunked\r\n") + "zz\r\n" << 400;
    QTest::newRow("chunk without its line end") << head("Transfer-Encoding: chunked\r\n") + "5\r\nhelloX\r\n" << 400;
    QTest::newRow("bare line feed") << QByteArray("GET / HTTP/1.1\nHost: x\r\n\r\n") << 400;
    QTest::newRow("folded header") << head("X-Note: a\r\n b\r\n") << 400;
    QTest::newRow("space before colon") << head("X-Note : a\r\n") << 400;
    QTest::newRow("control character") << head("X-Note: a\x01z\r\n") << 400;
    QTest::newRow("malformed request line") << QByteArray("GET /\r\n\r\n") << 400;
    QTest::newRow("relative target") << head({}, "GET auth/v1 HTTP/1.1") << 400;
    QTest::newRow("HTTP/2") << head({}, "GET / HTTP/2.0") << 505;
    QTest::newRow("over-long URL") << head({}, "GET /rest/v1/orders?select=" + QByteArray(HttpLimits::maxRequestLineBytes, 'a') + " HTTP/1.1")
                                   << 414;
    QTest::newRow("over-long URL, unfinished") << "GET /" + QByteArray(HttpLimits::maxRequestLineBytes, 'a') << 414;
    QTest::newRow("over-long head") << head("X-Note: " + QByteArray(HttpLimits::maxHeadBytes, 'a') + "\r\n") << 431;
    QByteArray many;
    for (int i = 0; i <= 100; ++i)
        many += "X-" + QByteArray::number(i) + ": a\r\n";
    QTest::newRow("too many headers") << head(many) << 431;
    QTest::newRow("unknown expectation") << head("Expect: miracles\r\nContent-Length: 1\r\n") << 417;
}

void TestHttpRequestParser::refusesRequests()
{
    QFETCH(QByteArray, wire);
    QFETCH(int, status);
    checkEverySplit(wire, Outcome{{}, status});
}

QTEST_APPLESS_MAIN(TestHttpRequestParser)
#include "tst_http_request_parser.moc"
