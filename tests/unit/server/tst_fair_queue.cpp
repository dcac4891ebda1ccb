#include "work/fair_queue.h"

#include <QTest>

#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;
using orvenna::server::FairQueue;

namespace {

using Queue = FairQueue<std::function<void()>>;

// Worker threads taking jobs from the queue until it stops.
struct Workers {
    Workers(Queue &queue, int count)
        : queue(queue)
    {
        for (int i = 0; i < count; ++i) {
            threads.emplace_back([&queue] {
                while (auto next = queue.take()) {
                    next->second();
                    queue.finished(next->first);
                }
            });
        }
    }
    ~Workers()
    {
        queue.stop();
        for (std::thread &thread : threads)
            thread.join();
    }
    Queue &queue;
    std::vector<std::thread> threads;
};

} // namespace

// Callers sharing worker threads: one caller's backlog neither fills every thread nor
// delays another caller's job behind all of it.
class TestFairQueue : public QObject {
    Q_OBJECT

private slots:
    void anotherCallerRunsBesideABacklog();
    void callersTakeTurns();
    void aNewcomerGoesBeforeABacklogAlreadyServed();
    void waitingShareIsCapped();
};

void TestFairQueue::anotherCallerRunsBesideABacklog()
{
    Queue queue({.waiting = 10, .running = 1});
    Workers workers(queue, 2);
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::atomic<int> slowDone = 0;
    for (int i = 0; i < 5; ++i) {
        QVERIFY(queue.push(u"attacker"_s, [released, &slowDone] {
            released.wait();
            ++slowDone;
        }));
    }
    std::promise<void> victimDone;
    QVERIFY(queue.push(u"victim"_s, [&victimDone] { victimDone.set_value(); }));
    // The victim is served while every job of the attacker still waits or is held.
    QCOMPARE(victimDone.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    QCOMPARE(slowDone.load(), 0);
    release.set_value();
    QTRY_COMPARE_WITH_TIMEOUT(slowDone.load(), 5, 30000);
}

void TestFairQueue::callersTakeTurns()
{
    Queue queue({.waiting = 10, .running = 1});
    QStringList order;
    std::mutex orderMutex;
    const auto job = [&](const QString &name) {
        return [&, name] {
            const std::lock_guard lock(orderMutex);
            order.append(name);
        };
    };
    // Queued before any worker runs, so the order is the queue's alone.
    for (const QString &name : {u"a1"_s, u"a2"_s, u"a3"_s})
        QVERIFY(queue.push(u"a"_s, job(name)));
    QVERIFY(queue.push(u"b"_s, job(u"b1"_s)));
    QVERIFY(queue.push(u"c"_s, job(u"c1"_s)));
    {
        Workers workers(queue, 1);
        QTRY_COMPARE_WITH_TIMEOUT(order.size(), 5, 30000);
    }
    QCOMPARE(order, (QStringList{u"a1"_s, u"b1"_s, u"c1"_s, u"a2"_s, u"a3"_s}));
}

void TestFairQueue::aNewcomerGoesBeforeABacklogAlreadyServed()
{
    Queue queue({.waiting = 10, .running = 1});
    QStringList order;
    std::mutex orderMutex;
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    std::promise<void> firstRunning;
    const auto job = [&](const QString &name) {
        return [&, name] {
            const std::lock_guard lock(orderMutex);
            order.append(name);
        };
    };
    QVERIFY(queue.push(u"a"_s, [&, open] {
        firstRunning.set_value();
        open.wait();
        job(u"a1"_s)();
    }));
    QVERIFY(queue.push(u"a"_s, job(u"a2"_s)));
    QVERIFY(queue.push(u"a"_s, job(u"a3"_s)));
    {
        Workers workers(queue, 1);
        firstRunning.get_future().wait();
        // a's backlog was waiting first, but a has just been served.
        QVERIFY(queue.push(u"b"_s, job(u"b1"_s)));
        gate.set_value();
        QTRY_COMPARE_WITH_TIMEOUT(order.size(), 4, 30000);
    }
    QCOMPARE(order, (QStringList{u"a1"_s, u"b1"_s, u"a2"_s, u"a3"_s}));
}

void TestFairQueue::waitingShareIsCapped()
{
    Queue queue({.waiting = 2, .running = 1});
    QVERIFY(queue.push(u"a"_s, [] {}));
    QVERIFY(queue.push(u"a"_s, [] {}));
    QVERIFY(!queue.push(u"a"_s, [] {}));
    QVERIFY(queue.push(u"b"_s, [] {}));
    queue.stop();
    QVERIFY(!queue.push(u"b"_s, [] {}));
    QVERIFY(!queue.take());
}

QTEST_GUILESS_MAIN(TestFairQueue)
#include "tst_fair_queue.moc"
