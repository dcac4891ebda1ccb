#include "core/supabase/live_list.h"
#include "core/supabase/session_store.h"
#include "core/supabase/supabase_client.h"

#include <QMap>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotimer.h>

#include <algorithm>

using namespace orvenna;
using namespace Qt::StringLiterals;

namespace {

struct Row {
    QString id;
    int position = 0;
    int version = 0;
    friend bool operator==(const Row &, const Row &) = default;
};

QCoro::Task<QList<Row>> after(QList<Row> rows, int milliseconds)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(milliseconds));
    co_return rows;
}

// Rows of a backend whose reads answer after a random delay, each with the rows as
// they were when it was asked: a later read may well answer first.
struct Backend {
    QMap<QString, Row> rows;
    QRandomGenerator random{20261217};
    int maxDelay = 0;
    int wholeReads = 0;
    int rowReads = 0;

    QList<Row> ordered() const
    {
        QList<Row> list = rows.values();
        std::sort(list.begin(), list.end(), [](const Row &a, const Row &b) { return a.position < b.position; });
        return list;
    }
    int delay() { return maxDelay ? int(random.bounded(maxDelay)) : 0; }

    LiveSource<Row> source(bool withRows)
    {
        RowPath<Row> path{
            .touched = [](const TableChange &change, const QList<Row> &) -> std::optional<RowTouch> {
                if (change.table != u"rows")
                    return std::nullopt;
                const QJsonObject &row = change.isDelete() ? change.oldRecord : change.record;
                return RowTouch{row.value(u"id"_s).toString(), change.isDelete() ? RowTouch::drop : RowTouch::read};
            },
            .fetchRows =
                [this](QStringList ids) {
                    ++rowReads;
                    QList<Row> found;
                    for (const QString &id : ids) {
                        if (rows.contains(id))
                            found.append(rows.value(id));
                    }
                    return after(found, delay());
                },
            .keyOf = [](const Row &row) { return row.id; },
            .before = [](const Row &a, const Row &b) { return a.position < b.position; },
        };
        const auto whole = [this] {
            ++wholeReads;
            return after(ordered(), delay());
        };
        return {whole, withRows ? std::optional(path) : std::nullopt};
    }
};

// A list on a realtime client that never reaches a server: the test speaks for its channel.
struct Harness {
    explicit Harness(Backend &backend, bool withRows = true)
        : client(QUrl(u"http://127.0.0.1:9/"_s), u"key"_s, store)
        , realtime(client)
        , list(
              realtime, u"rows"_s, {}, backend.source(withRows), [this](const QList<Row> &rows) { published = rows; },
              [](const AppException &) {},
              [this](FeedHealth health) {
                  if (health == FeedHealth::live)
                      liveWith = published;
              })
        , channel(realtime.findChild<RealtimeChannel *>())
    {
    }

    void change(const QString &table, const QString &type, const QString &id, int version = 0)
    {
        const QJsonObject row{{u"id"_s, id}, {u"version"_s, version}};
        emit channel->changed(table, type, type == u"DELETE" ? QJsonObject() : row, row);
    }

    QTemporaryDir folder;
    FileSessionStore store{folder.path()};
    SupabaseClient client;
    RealtimeClient realtime;
    LiveList<Row> list;
    RealtimeChannel *channel;
    std::optional<QList<Row>> published;
    // The rows shown when the list last said it was live.
    std::optional<QList<Row>> liveWith;
};

} // namespace

class TestLiveList : public QObject {
    Q_OBJECT

private slots:
    void readsAsLittleAsTheChangeNeeds_data();
    void readsAsLittleAsTheChangeNeeds();
    void endsOnTheLatestRowsWhateverOrderReadsAnswerIn();
    void saysLiveAgainOnlyWithWhatChangedWhileAway();
};

void TestLiveList::readsAsLittleAsTheChangeNeeds_data()
{
    QTest::addColumn<bool>("withRows");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("wholeReads");
    QTest::addColumn<int>("rowReads");

    QTest::newRow("a row changed is read alone") << true << u"rows"_s << u"UPDATE"_s << 1 << 1;
    QTest::newRow("a deleted row goes without a read") << true << u"rows"_s << u"DELETE"_s << 1 << 0;
    QTest::newRow("a change pinned on no row reads it all") << true << u"other"_s << u"UPDATE"_s << 2 << 0;
    QTest::newRow("a list without rows reads it all") << false << u"rows"_s << u"UPDATE"_s << 2 << 0;
}

void TestLiveList::readsAsLittleAsTheChangeNeeds()
{
    QFETCH(bool, withRows);
    QFETCH(QString, table);
    QFETCH(QString, type);
    QFETCH(int, wholeReads);
    QFETCH(int, rowReads);
    Backend backend;
    backend.rows = {{u"a"_s, {u"a"_s, 1, 0}}, {u"b"_s, {u"b"_s, 2, 0}}};
    Harness harness(backend, withRows);
    QTRY_VERIFY(harness.published);

    if (type == u"DELETE")
        backend.rows.remove(u"a"_s);
    else
        backend.rows[u"a"_s].version = 1;
    harness.change(table, type, u"a"_s);
    QTRY_COMPARE(*harness.published, backend.ordered());
    QCOMPARE(backend.wholeReads, wholeReads);
    QCOMPARE(backend.rowReads, rowReads);
}

void TestLiveList::endsOnTheLatestRowsWhateverOrderReadsAnswerIn()
{
    Backend backend;
    backend.maxDelay = 12;
    Harness harness(backend);
    QTRY_VERIFY(harness.published);

    int nextPosition = 0;
    for (int step = 0; step < 300; ++step) {
        const QStringList ids = backend.rows.keys();
        const int kind = int(backend.random.bounded(10));
        if (kind < 4 || ids.isEmpty()) {
            const QString id = u"r%1"_s.arg(step);
            backend.rows.insert(id, {id, nextPosition++, 0});
            harness.change(u"rows"_s, u"INSERT"_s, id);
        } else {
            const QString id = ids.at(int(backend.random.bounded(int(ids.size()))));
            if (kind == 8) {
                backend.rows.remove(id);
                harness.change(u"rows"_s, u"DELETE"_s, id);
            } else if (kind == 9 && step < 250) {
                // Whole reads among the row reads, but none in the last steps to mend them.
                harness.change(u"other"_s, u"UPDATE"_s, id);
            } else {
                harness.change(u"rows"_s, u"UPDATE"_s, id, ++backend.rows[id].version);
            }
        }
        QTest::qWait(int(backend.random.bounded(4)));
    }
    QTRY_COMPARE_WITH_TIMEOUT(*harness.published, backend.ordered(), 5000);
}

void TestLiveList::saysLiveAgainOnlyWithWhatChangedWhileAway()
{
    Backend backend;
    backend.maxDelay = 40;
    backend.rows = {{u"a"_s, {u"a"_s, 1, 0}}};
    Harness harness(backend);
    QTRY_VERIFY(harness.published);

    // The socket drops, a row is added unheard, and the channel joins again.
    emit harness.channel->healthChanged(FeedHealth::interrupted);
    QCOMPARE(harness.list.health(), FeedHealth::interrupted);
    backend.rows.insert(u"b"_s, {u"b"_s, 2, 0});
    emit harness.channel->healthChanged(FeedHealth::live);
    emit harness.channel->joined();
    QCOMPARE(harness.list.health(), FeedHealth::interrupted);
    QTRY_COMPARE(harness.list.health(), FeedHealth::live);
    QCOMPARE(harness.liveWith, std::optional(backend.ordered()));
}

QTEST_GUILESS_MAIN(TestLiveList)
#include "tst_live_list.moc"
