#include "realtime/posted_rounds.h"

#include <QTest>

#include <numeric>
#include <vector>

using namespace orvenna::server;
using namespace Qt::StringLiterals;

// Bursts of work on the thread that serves everyone: a light one is done at once; a
// heavy one in several rounds, with what arrived meanwhile taken between them, in order.
class TestPostedRounds : public QObject {
    Q_OBJECT

private slots:
    void burstsGoInRounds_data();
    void burstsGoInRounds();
    void workAddedWhileARoundIsPostedWaitsForIt();
};

namespace {

constexpr int kPerRound = 100;

// A queue of numbered items taken kPerRound a round; the log says what ran, in order.
struct Backlog {
    std::vector<int> queued;
    std::vector<int> done;
    QStringList log;

    bool round()
    {
        const auto taken = std::min<qsizetype>(kPerRound, qsizetype(queued.size()));
        done.insert(done.end(), queued.begin(), queued.begin() + taken);
        queued.erase(queued.begin(), queued.begin() + taken);
        log.append(u"round"_s);
        return !queued.empty();
    }
    void add(int count)
    {
        const int first = int(done.size() + queued.size());
        for (int i = 0; i < count; ++i)
            queued.push_back(first + i);
    }
};

std::vector<int> numbers(int count)
{
    std::vector<int> out(count);
    std::iota(out.begin(), out.end(), 0);
    return out;
}

} // namespace

void TestPostedRounds::burstsGoInRounds_data()
{
    QTest::addColumn<int>("burst");
    QTest::addColumn<int>("rounds");

    QTest::newRow("light: one round") << 40 << 1;
    QTest::newRow("exactly one round") << kPerRound << 1;
    QTest::newRow("a thousand rows") << 1000 << 10;
}

void TestPostedRounds::burstsGoInRounds()
{
    QFETCH(int, burst);
    QFETCH(int, rounds);
    Backlog backlog;
    backlog.add(burst);
    bool requestPosted = false;
    PostedRounds work([&] {
        // Another client's request arrives while the first round runs.
        if (!std::exchange(requestPosted, true))
            QMetaObject::invokeMethod(
                this, [&] { backlog.log.append(u"request"_s); }, Qt::QueuedConnection);
        return backlog.round();
    });

    work.runNow();
    // The first round is done before anything else is read.
    QCOMPARE(backlog.done.size(), size_t(std::min(burst, kPerRound)));
    QCoreApplication::processEvents();
    QTRY_VERIFY(backlog.queued.empty());
    QCoreApplication::processEvents(); // nothing more is posted once the work is done

    QCOMPARE(backlog.done, numbers(burst));
    QCOMPARE(backlog.log.count(u"round"_s), rounds);
    // The request is answered after the first round; a burst that needs more waits for it.
    QStringList expected(rounds, u"round"_s);
    expected.insert(1, u"request"_s);
    QCOMPARE(backlog.log, expected);
}

void TestPostedRounds::workAddedWhileARoundIsPostedWaitsForIt()
{
    Backlog backlog;
    PostedRounds work([&] { return backlog.round(); });
    backlog.add(150);
    work.runNow();
    QCOMPARE(backlog.done.size(), size_t(kPerRound));

    // A new burst while a round is posted: taken by that round, behind what waited.
    backlog.add(20);
    work.runNow();
    QCOMPARE(backlog.done.size(), size_t(kPerRound));
    QTRY_VERIFY(backlog.queued.empty());
    QCOMPARE(backlog.done, numbers(170));
    QCOMPARE(backlog.log.size(), 2);
}

QTEST_GUILESS_MAIN(TestPostedRounds)
#include "tst_posted_rounds.moc"
