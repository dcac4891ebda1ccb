#include "evening_floor.h"
#include "task_failure.h"

#include "core/supabase/rest_query.h"

#include <QJsonArray>
#include <QTest>

#include <algorithm>

using namespace orvenna;
using namespace Qt::StringLiterals;

namespace {

// The server's access tokens last 20 s, so that an evening of several lifetimes fits
// into a test.
constexpr int kTokenSeconds = 20;
// How long a board that says it is live may take to show an order that reached the server.
constexpr int kLiveLagMs = 5000;

} // namespace

// A whole evening on two machines of one restaurant, the kitchen's board and the dining
// room, each a program of its own, while the server misbehaves in turn: the board idles
// for three token lifetimes, the server is killed and started again, stopped for longer
// than the clients wait for it, and answers 503 to everything for a while; the machines'
// own connection never drops. At the end every order is on the board and on the server
// exactly once, nothing is left queued, nobody was signed out, no department locked, and
// the board never said it was live while orders did not reach it.
class TestLongEvening : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void boardIdleForThreeTokenLifetimes();
    void serverKilledAndStartedAgain();
    void serverStoppedLongerThanTheClientsWait();
    void serverAnswers503ForAWhile();
    void everyOrderArrivedOnceAndNobodyNoticed();

private:
    // An order from the dining room; false when it was refused or not answered.
    bool order(const QString &stage);
    // Waits until the board says it is not live, as it must while the server is away.
    bool boardGoesDown();
    // Whether the board showed itself live throughout from `fromMs` to `toMs`.
    bool liveThroughout(qint64 fromMs, qint64 toMs);
    // The board's "live" lines up to `toMs`, with their times, for a failure's message.
    QString liveLines(qint64 toMs);

    EveningFloor m_floor{kTokenSeconds};
    // Every order's note with the moment the dining room was told it reached the
    // server; queued orders have none.
    QList<QPair<QString, std::optional<qint64>>> m_orders;
};

void TestLongEvening::initTestCase()
{
    QString problem;
    QVERIFY2(m_floor.open(&problem), qPrintable(problem));
    QVERIFY(order(u"inizio"_s));
    QVERIFY(order(u"inizio"_s));
    QVERIFY(order(u"inizio"_s));
}

bool TestLongEvening::order(const QString &stage)
{
    const QString note = u"%1-%2"_s.arg(stage).arg(m_orders.size() + 1);
    const std::optional<StationProcess::Line> outcome = m_floor.order(note);
    if (!outcome || outcome->text.startsWith(u"refused"_s)) {
        qWarning("order %s: %s", qPrintable(note), outcome ? qPrintable(outcome->text) : "no answer");
        return false;
    }
    const bool sent = outcome->text.startsWith(u"sent"_s);
    m_orders.append({note, sent ? std::optional(outcome->atMs) : std::nullopt});
    return true;
}

bool TestLongEvening::boardGoesDown()
{
    const qsizetype from = m_floor.kitchen().lines().size();
    if (!liveThroughout(m_floor.now(), m_floor.now()))
        return true;
    return m_floor.kitchen().waitFor([](const QString &line) { return line == u"live 0"; }, 60000, from).has_value();
}

bool TestLongEvening::liveThroughout(qint64 fromMs, qint64 toMs)
{
    bool live = false;
    for (const StationProcess::Line &line : m_floor.kitchen().lines()) {
        if (line.atMs > toMs)
            break;
        if (line.text == u"live 1" || line.text == u"live 0") {
            if (line.atMs > fromMs && line.text == u"live 0")
                return false;
            live = line.text == u"live 1";
        }
    }
    return live;
}

QString TestLongEvening::liveLines(qint64 toMs)
{
    QStringList said;
    for (const StationProcess::Line &line : m_floor.kitchen().lines()) {
        if (line.atMs <= toMs && line.text.startsWith(u"live "_s))
            said.append(u"%1 at %2 ms"_s.arg(line.text).arg(line.atMs));
    }
    return said.join(u", "_s);
}

void TestLongEvening::boardIdleForThreeTokenLifetimes()
{
    QVERIFY(m_floor.seenAt(m_orders.last().first, 30000));
    QTest::qWait(3 * kTokenSeconds * 1000);
    QVERIFY(order(u"dopo-la-pausa"_s));
    const std::optional<qint64> seen = m_floor.seenAt(m_orders.last().first, 60000);
    QVERIFY2(seen, m_floor.kitchen().errors().constData());
    qInfo("After %d s idle an order reached the board %lld ms after the dining room sent it.", 3 * kTokenSeconds,
        *seen - *m_orders.last().second);
}

void TestLongEvening::serverKilledAndStartedAgain()
{
    QVERIFY(order(u"prima-del-crollo"_s));
    m_floor.server().kill();
    QVERIFY(boardGoesDown());
    QVERIFY(order(u"a-server-spento"_s));
    QVERIFY(!m_orders.last().second); // nobody answered: kept on the device
    QVERIFY(m_floor.server().start());
    QVERIFY(order(u"dopo-il-riavvio"_s));
}

void TestLongEvening::serverStoppedLongerThanTheClientsWait()
{
    QVERIFY(order(u"prima-del-blocco"_s));
    m_floor.server().pause();
    QVERIFY(order(u"a-server-fermo"_s)); // waits out the dining room's time-out, then queues
    QTest::qWait(4000);
    m_floor.server().resume();
    QVERIFY(order(u"dopo-il-blocco"_s));
}

void TestLongEvening::serverAnswers503ForAWhile()
{
    QVERIFY(order(u"prima-del-503"_s));
    m_floor.proxy().setFailing(true);
    QVERIFY(boardGoesDown());
    QVERIFY(order(u"durante-il-503"_s));
    QVERIFY(order(u"durante-il-503"_s));
    QTest::qWait(5000);
    QVERIFY(m_floor.proxy().refused() > 0);
    m_floor.proxy().setFailing(false);
    QVERIFY(order(u"dopo-il-503"_s));
}

void TestLongEvening::everyOrderArrivedOnceAndNobodyNoticed()
{
    // Every order reaches the board, the queued ones included, by the machines alone.
    for (const auto &[note, sentAt] : std::as_const(m_orders))
        QVERIFY2(m_floor.seenAt(note, 90000), qPrintable(note));
    StationProcess &dining = m_floor.dining();
    qsizetype from = dining.lines().size();
    const auto emptyQueue = [&] {
        dining.send(u"queue"_s);
        const auto answer = dining.waitFor([](const QString &line) { return line.startsWith(u"queue "_s); }, 10000, from);
        from = dining.lines().size();
        return answer && answer->text == u"queue 0 0";
    };
    QTRY_VERIFY_WITH_TIMEOUT(emptyQueue(), 30000);

    // Once each: on the board and on the server.
    StationProcess &kitchen = m_floor.kitchen();
    from = kitchen.lines().size();
    kitchen.send(u"board"_s);
    const auto board = kitchen.waitFor([](const QString &line) { return line.startsWith(u"board"_s); }, 10000, from);
    QVERIFY(board);
    QStringList shown = board->text.split(u' ', Qt::SkipEmptyParts).mid(1);
    QStringList onServer;
    const QJsonArray rows = awaited(m_floor.restaurant().owner().select(
        RestQuery(u"orders"_s, u"notes"_s).eq(u"restaurant_id"_s, m_floor.restaurant().restaurantId())));
    for (const QJsonValue &row : rows)
        onServer.append(row.toObject().value(u"notes"_s).toString());
    QStringList sent;
    for (const auto &[note, sentAt] : std::as_const(m_orders))
        sent.append(note);
    sent.sort();
    shown.sort();
    onServer.sort();
    QCOMPARE(shown, sent);
    QCOMPARE(onServer, sent);

    // Nobody signed out, no department locked.
    for (StationProcess *station : {&m_floor.kitchen(), &m_floor.dining()}) {
        for (const StationProcess::Line &line : station->lines())
            QVERIFY2(line.text != u"signedout" && line.text != u"locked 1", qPrintable(line.text));
    }

    const auto queued = std::count_if(m_orders.cbegin(), m_orders.cend(), [](const auto &o) { return !o.second; });
    qInfo("%lld orders, %lld of them queued on the dining room's machine first.", qlonglong(m_orders.size()),
        qlonglong(queued));

    // Never live while it was not: an order that reached the server reached a board that
    // said it was live within moments, or the board stopped saying so first.
    for (const auto &[note, sentAt] : std::as_const(m_orders)) {
        if (!sentAt)
            continue;
        const qint64 seen = *m_floor.seenAt(note, 0);
        if (seen - *sentAt > kLiveLagMs)
            QVERIFY2(!liveThroughout(*sentAt, *sentAt + kLiveLagMs),
                qPrintable(u"%1, sent at %2 ms, took %3 ms while the board said it was live (%4)"_s.arg(note)
                        .arg(*sentAt)
                        .arg(seen - *sentAt)
                        .arg(liveLines(seen))));
    }
}

QTEST_GUILESS_MAIN(TestLongEvening)
#include "tst_long_evening.moc"
