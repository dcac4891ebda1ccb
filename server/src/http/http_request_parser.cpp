#include "http/http_request_parser.h"

#include "http/http_limits.h"

#include <QUrl>

#include <algorithm>

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

// A Content-Length of more digits overflows 64 bits.
constexpr qsizetype kMostLengthDigits = 18;
// So does a chunk size of more hex digits.
constexpr qsizetype kMostChunkSizeDigits = 15;

bool isTokenChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isToken(QByteArrayView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

// Control characters other than tab have no place in a header value.
bool hasControl(QByteArrayView text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return (uchar(c) < 0x20 && c != '\t') || c == 0x7f; });
}

QList<QByteArray> commaList(const QByteArray &value)
{
    QList<QByteArray> out;
    for (const QByteArray &item : value.split(',')) {
        if (!item.trimmed().isEmpty())
            out.append(item.trimmed().toLower());
    }
    return out;
}

// Digits only: no sign, no spaces, no list; none when it is not a length we can hold.
std::optional<qint64> contentLength(QByteArrayView text)
{
    if (text.isEmpty() || text.size() > kMostLengthDigits
        || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    qint64 value = 0;
    for (const char c : text)
        value = value * 10 + (c - '0');
    return value;
}

} // namespace

HttpRequestParser::HttpRequestParser(qint64 maxBodyBytes)
    : m_maxBodyBytes(maxBodyBytes)
{
}

qsizetype HttpRequestParser::feed(QByteArrayView bytes)
{
    qsizetype used = 0;
    while (used < bytes.size()) {
        switch (m_state) {
        case State::awaitingRequest:
            // Empty lines before a request are tolerated, as some clients send one after a body.
            if (bytes[used] == '\r' || bytes[used] == '\n')
                ++used;
            else
                m_state = State::readingHead;
            break;
        case State::readingHead:
            used += readHead(bytes.sliced(used));
            break;
        case State::readingBody:
            used += m_bodyStep == BodyStep::fixed ? readFixedBody(bytes.sliced(used)) : readChunked(bytes.sliced(used));
            break;
        case State::complete:
        case State::refused:
            return used;
        }
    }
    return used;
}

ParsedRequest HttpRequestParser::takeRequest()
{
    ParsedRequest out = std::move(m_parsed);
    m_parsed = {};
    m_state = State::awaitingRequest;
    m_expectsContinue = false;
    return out;
}

qsizetype HttpRequestParser::readHead(QByteArrayView bytes)
{
    const qsizetype before = m_line.size();
    // Never hold more than the limit, whatever arrives at once.
    const QByteArrayView taken = bytes.first(std::min(bytes.size(), HttpLimits::maxHeadBytes + 1 - before));
    m_line.append(taken);
    const qsizetype end = m_line.indexOf("\r\n\r\n", std::max<qsizetype>(0, before - 3));
    if (end < 0) {
        const qsizetype lineEnd = m_line.indexOf('\n');
        if ((lineEnd < 0 ? m_line.size() : lineEnd) > HttpLimits::maxRequestLineBytes)
            return refuse(414, u"URI too long"_s);
        if (m_line.size() > HttpLimits::maxHeadBytes)
            return refuse(431, u"Request header fields too large"_s);
        return taken.size();
    }
    const qsizetype headEnd = end + 4;
    m_line.truncate(headEnd);
    if (!parseHead())
        return 0;
    return headEnd - before;
}

bool HttpRequestParser::parseHead()
{
    const QByteArray head = m_line.chopped(4);
    m_line.clear();
    const QList<QByteArray> lines = head.split('\n');
    HeaderList &headers = m_parsed.request.headers;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Every line but the last was split off at its '\n'; each must have ended in "\r\n".
        QByteArrayView line = lines[i];
        if (i + 1 < lines.size()) {
            if (!line.endsWith('\r')) {
                refuse(400, u"Malformed header: bare line feed"_s);
                return false;
            }
            line.chop(1);
        }
        if (line.contains('\r')) {
            refuse(400, u"Malformed header: bare carriage return"_s);
            return false;
        }
        if (i == 0) {
            if (!parseRequestLine(line))
                return false;
            continue;
        }
        // Folded lines (a leading space) are obsolete and read differently by different parsers.
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || !isToken(line.first(colon))) {
            refuse(400, u"Malformed header"_s);
            return false;
        }
        const QByteArray value = line.sliced(colon + 1).toByteArray().trimmed();
        if (hasControl(value)) {
            refuse(400, u"Malformed header"_s);
            return false;
        }
        if (headers.size() == HttpLimits::maxHeaderCount) {
            refuse(431, u"Request header fields too large"_s);
            return false;
        }
        headers.append({line.first(colon).toByteArray(), value});
    }
    return chooseFraming();
}

bool HttpRequestParser::parseRequestLine(QByteArrayView line)
{
    if (line.size() > HttpLimits::maxRequestLineBytes) {
        refuse(414, u"URI too long"_s);
        return false;
    }
    const qsizetype methodEnd = line.indexOf(' ');
    const qsizetype targetEnd = methodEnd < 0 ? -1 : line.indexOf(' ', methodEnd + 1);
    if (methodEnd <= 0 || targetEnd < 0 || line.indexOf(' ', targetEnd + 1) >= 0 || !isToken(line.first(methodEnd))) {
        refuse(400, u"Malformed request line"_s);
        return false;
    }
    const QByteArrayView version = line.sliced(targetEnd + 1);
    if (version.size() != 8 || !version.startsWith("HTTP/") || version[6] != '.' || !std::isdigit(uchar(version[5]))
        || !std::isdigit(uchar(version[7]))) {
        refuse(400, u"Malformed request line"_s);
        return false;
    }
    if (version[5] != '1') {
        refuse(505, u"HTTP version not supported"_s);
        return false;
    }
    m_parsed.http10 = version[7] == '0';

    QByteArrayView target = line.sliced(methodEnd + 1, targetEnd - methodEnd - 1);
    if (target.isEmpty()
        || std::any_of(target.begin(), target.end(), [](char c) { return uchar(c) <= 0x20 || c == 0x7f; })) {
        refuse(400, u"Malformed request line"_s);
        return false;
    }
    // The absolute form ("http://host/path") names the same resource as its path.
    for (const QByteArrayView scheme : {QByteArrayView("http://"), QByteArrayView("https://")}) {
        if (target.size() > scheme.size()
            && QByteArrayView(target.first(scheme.size())).compare(scheme, Qt::CaseInsensitive) == 0) {
            const qsizetype pathStart = target.indexOf('/', scheme.size());
            target = pathStart < 0 ? QByteArrayView("/") : target.sliced(pathStart);
        }
    }
    if (!target.startsWith('/') && target != "*") {
        refuse(400, u"Malformed request line"_s);
        return false;
    }
    if (const qsizetype fragment = target.indexOf('#'); fragment >= 0)
        target.truncate(fragment);
    const qsizetype question = target.indexOf('?');
    HttpRequest &request = m_parsed.request;
    request.method = line.first(methodEnd).toByteArray();
    request.path = QUrl::fromPercentEncoding(target.first(question < 0 ? target.size() : question).toByteArray());
    request.query = question < 0 ? QueryList() : parseQuery(target.sliced(question + 1));
    return true;
}

bool HttpRequestParser::chooseFraming()
{
    QList<QByteArray> lengths;
    QList<QByteArray> codings;
    bool hasTransferEncoding = false;
    bool asksToClose = false;
    bool asksToKeepAlive = false;
    QByteArray expectation;
    for (const auto &[name, value] : std::as_const(m_parsed.request.headers)) {
        if (name.compare("content-length", Qt::CaseInsensitive) == 0) {
            lengths.append(value);
        } else if (name.compare("transfer-encoding", Qt::CaseInsensitive) == 0) {
            hasTransferEncoding = true;
            codings += commaList(value);
        } else if (name.compare("connection", Qt::CaseInsensitive) == 0) {
            const QList<QByteArray> options = commaList(value);
            asksToClose = asksToClose || options.contains("close");
            asksToKeepAlive = asksToKeepAlive || options.contains("keep-alive");
        } else if (name.compare("expect", Qt::CaseInsensitive) == 0) {
            expectation = value.toLower();
        }
    }
    const bool http10 = m_parsed.http10;
    m_parsed.keepAlive = !asksToClose && (!http10 || asksToKeepAlive);

    bool hasBody = false;
    if (hasTransferEncoding) {
        // Two framings at once is how requests are smuggled past a proxy: refuse both.
        if (!lengths.isEmpty() || http10) {
            refuse(400, u"Conflicting message framing"_s);
            return false;
        }
        if (codings != QList<QByteArray>{"chunked"}) {
            refuse(501, u"Transfer-Encoding not supported"_s);
            return false;
        }
        m_bodyStep = BodyStep::chunkSize;
        hasBody = true;
    } else if (!lengths.isEmpty()) {
        const std::optional<qint64> length = contentLength(lengths.first());
        const bool agreed
            = std::all_of(lengths.begin(), lengths.end(), [&](const QByteArray &l) { return l == lengths.first(); });
        if (!length || !agreed) {
            refuse(400, u"Invalid Content-Length"_s);
            return false;
        }
        if (*length > m_maxBodyBytes) {
            refuse(413, u"Payload too large"_s);
            return false;
        }
        m_bodyStep = BodyStep::fixed;
        m_remaining = *length;
        m_parsed.request.body.reserve(*length);
        hasBody = *length > 0;
    }
    if (!expectation.isEmpty()) {
        if (expectation != "100-continue") {
            refuse(417, u"Expectation failed"_s);
            return false;
        }
        m_expectsContinue = hasBody && !http10;
    }
    if (hasBody)
        m_state = State::readingBody;
    else
        finish();
    return true;
}

qsizetype HttpRequestParser::readFixedBody(QByteArrayView bytes)
{
    const qsizetype taken = qsizetype(std::min<qint64>(bytes.size(), m_remaining));
    m_parsed.request.body.append(bytes.first(taken));
    m_remaining -= taken;
    if (m_remaining == 0)
        finish();
    return taken;
}

qsizetype HttpRequestParser::readChunked(QByteArrayView bytes)
{
    switch (m_bodyStep) {
    case BodyStep::chunkData: {
        const qsizetype taken = qsizetype(std::min<qint64>(bytes.size(), m_remaining));
        m_parsed.request.body.append(bytes.first(taken));
        m_remaining -= taken;
        if (m_remaining == 0)
            m_bodyStep = BodyStep::chunkDataEnd;
        return taken;
    }
    case BodyStep::chunkDataEnd: {
        const qsizetype taken = std::min<qsizetype>(2 - m_line.size(), bytes.size());
        m_line.append(bytes.first(taken));
        if (m_line.size() == 2) {
            if (m_line != "\r\n")
                return refuse(400, u"Invalid chunked body"_s);
            m_line.clear();
            m_bodyStep = BodyStep::chunkSize;
        }
        return taken;
    }
    case BodyStep::chunkSize:
    case BodyStep::trailers: {
        const qsizetype newline = bytes.indexOf('\n');
        const qsizetype taken = newline < 0 ? bytes.size() : newline + 1;
        const bool sizeLine = m_bodyStep == BodyStep::chunkSize;
        if (sizeLine && m_line.size() + taken > HttpLimits::maxChunkLineBytes)
            return refuse(400, u"Invalid chunked body"_s);
        if (!sizeLine && m_trailerBytes + m_line.size() + taken > HttpLimits::maxHeadBytes)
            return refuse(431, u"Request header fields too large"_s);
        m_line.append(bytes.first(taken));
        if (newline < 0)
            return taken;
        if (!m_line.endsWith("\r\n") || m_line.count('\r') != 1)
            return refuse(400, u"Invalid chunked body"_s);
        const QByteArray line = m_line.chopped(2);
        m_trailerBytes += m_line.size();
        m_line.clear();
        if (sizeLine) {
            if (!parseChunkSize(line))
                return 0;
        } else if (line.isEmpty()) {
            finish(); // trailers are read and dropped: no service uses them
        }
        return taken;
    }
    case BodyStep::none:
    case BodyStep::fixed:
        break;
    }
    return refuse(500, u"Internal server error"_s);
}

bool HttpRequestParser::parseChunkSize(QByteArrayView line)
{
    qsizetype digits = 0;
    while (digits < line.size() && std::isxdigit(uchar(line[digits])))
        ++digits;
    // After the size only whitespace and extensions (";name=value"), which we ignore.
    qsizetype rest = digits;
    while (rest < line.size() && (line[rest] == ' ' || line[rest] == '\t'))
        ++rest;
    if (digits == 0 || digits > kMostChunkSizeDigits || (rest < line.size() && line[rest] != ';')) {
        refuse(400, u"Invalid chunked body"_s);
        return false;
    }
    bool ok = false;
    const qint64 size = line.first(digits).toLongLong(&ok, 16);
    if (!ok) {
        refuse(400, u"Invalid chunked body"_s);
        return false;
    }
    if (size == 0) {
        m_bodyStep = BodyStep::trailers;
        m_trailerBytes = 0;
        return true;
    }
    // Refused on the announcement, before any of the chunk is held.
    if (m_parsed.request.body.size() + size > m_maxBodyBytes) {
        refuse(413, u"Payload too large"_s);
        return false;
    }
    m_remaining = size;
    m_bodyStep = BodyStep::chunkData;
    return true;
}

void HttpRequestParser::finish()
{
    m_state = State::complete;
    m_bodyStep = BodyStep::none;
    m_line.clear();
}

qsizetype HttpRequestParser::refuse(int status, const QString &message)
{
    m_state = State::refused;
    m_refusal = {status, message};
    return 0;
}

} // namespace orvenna::server
