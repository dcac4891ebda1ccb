#include "core/state/provider_container.h"
#include "core/state/value_watcher.h"

#include <QSignalSpy>
#include <QTest>

#include <coroutine>
#include <deque>
#include <memory>
#include <optional>
#include <utility>

using namespace orvenna;
using namespace Qt::StringLiterals;

namespace {

// One pending load: the test decides when it finishes and with what; a negative
// number makes it fail.
struct Gate {
    std::optional<int> result;
    std::coroutine_handle<> waiter;

    void open(int value)
    {
        result = value;
        if (const auto handle = std::exchange(waiter, {}))
            handle.resume();
    }
};

// The coroutine machinery may copy what it awaits, so the awaiter only points at its gate.
struct GateAwaiter {
    Gate *gate;

    bool await_ready() const { return gate->result.has_value(); }
    void await_suspend(std::coroutine_handle<> handle) const { gate->waiter = handle; }
    int await_resume() const { return *gate->result; }
};

QCoro::Task<int> load(Gate &gate)
{
    const int value = co_await GateAwaiter{&gate};
    if (value < 0)
        throw AppException(u"LOAD_FAILED"_s, u"Caricamento non riuscito"_s);
    co_return value;
}

} // namespace

class TestProviderContainer : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void firstWatchBuildsAndSecondWatcherShares();
    void invalidateRebuildsAndNotifies();
    void familyMembersAreIndependentAndDisposedWithLastWatcher();
    void appWideValuesLiveUntilTheContainerDies();
    void dependentValueRecomputes();
    void disposedDependentLetsGoOfItsDependencies();
    void asyncReloadKeepsPreviousData_data();
    void asyncReloadKeepsPreviousData();
    void staleResultIsDropped_data();
    void staleResultIsDropped();
    void feedPublishesUntilDisposed();
    void watcherExposesState();

private:
    // Every async build awaits a fresh gate, in build order.
    Gate &nextGate() { return m_gates.emplace_back(); }

    std::deque<Gate> m_gates;
    int m_builds = 0;
    QStringList m_built;
    QStringList m_disposed;
};

void TestProviderContainer::init()
{
    m_builds = 0;
    m_built.clear();
    m_disposed.clear();
}

void TestProviderContainer::cleanup()
{
    // Finish what a test left pending so no coroutine frame outlives it.
    for (Gate &gate : m_gates) {
        if (gate.waiter)
            gate.open(0);
    }
    m_gates.clear();
}

void TestProviderContainer::firstWatchBuildsAndSecondWatcherShares()
{
    const Provider<int> counter([this](Ref) { return ++m_builds; });
    ProviderContainer container;
    QVERIFY(!container.contains(counter));

    const Subscription first = container.watch(counter);
    const Subscription second = container.watch(counter);
    QCOMPARE(m_builds, 1);
    QCOMPARE(container.read(counter), 1);
    QVERIFY(first.isActive() && second.isActive());
}

void TestProviderContainer::invalidateRebuildsAndNotifies()
{
    const Provider<int> counter([this](Ref) { return ++m_builds; });
    ProviderContainer container;
    int heard = 0;
    int seen = 0;
    const Subscription sub = container.watch(counter, [&] {
        ++heard;
        seen = container.read(counter);
    });

    container.invalidate(counter);
    QCOMPARE(m_builds, 2);
    QCOMPARE(heard, 1);
    QCOMPARE(seen, 2);
}

void TestProviderContainer::familyMembersAreIndependentAndDisposedWithLastWatcher()
{
    const FamilyProvider<QString> restaurant([this](Ref ref, QString key) {
        m_built << key;
        ref.onDispose([this, key] { m_disposed << key; });
        return u"ristorante "_s + key;
    });
    ProviderContainer container;
    Subscription a1 = container.watch(restaurant, u"a"_s);
    Subscription a2 = container.watch(restaurant, u"a"_s);
    Subscription b = container.watch(restaurant, u"b"_s);
    QCOMPARE(m_built, QStringList({u"a"_s, u"b"_s}));
    QCOMPARE(container.read(restaurant, u"b"_s), u"ristorante b"_s);

    container.invalidate(restaurant, u"a"_s);
    QCOMPARE(m_built, QStringList({u"a"_s, u"b"_s, u"a"_s}));
    QCOMPARE(m_disposed, QStringList({u"a"_s}));

    b.release();
    QVERIFY(!container.contains(restaurant, u"b"_s));
    a1.release();
    QVERIFY(container.contains(restaurant, u"a"_s));
    a2.release();
    QVERIFY(!container.contains(restaurant, u"a"_s));
    QCOMPARE(m_disposed, QStringList({u"a"_s, u"b"_s, u"a"_s}));

    const Subscription again = container.watch(restaurant, u"b"_s);
    QCOMPARE(m_built.count(u"b"_s), 2);
}

void TestProviderContainer::appWideValuesLiveUntilTheContainerDies()
{
    const Provider<int> client([this](Ref ref) {
        ref.onDispose([this] { m_disposed << u"client"_s; });
        return ++m_builds;
    });
    Subscription outliving;
    {
        ProviderContainer container;
        container.watch(client).release();
        QVERIFY(container.contains(client));
        QVERIFY(m_disposed.isEmpty());
        outliving = container.watch(client);
    }
    QCOMPARE(m_disposed, QStringList({u"client"_s}));
    QVERIFY(!outliving.isActive());
    outliving.release();
}

void TestProviderContainer::dependentValueRecomputes()
{
    const Provider<int> base([this](Ref) { return ++m_builds; });
    const FamilyProvider<QString> label(
        [&base](Ref ref, QString key) { return key + QString::number(ref.watch(base)); });
    ProviderContainer container;
    int heard = 0;
    const Subscription sub = container.watch(label, u"t"_s, [&] { ++heard; });
    QCOMPARE(container.read(label, u"t"_s), u"t1"_s);

    container.invalidate(base);
    QCOMPARE(container.read(label, u"t"_s), u"t2"_s);
    QCOMPARE(heard, 1);
}

void TestProviderContainer::disposedDependentLetsGoOfItsDependencies()
{
    const FamilyProvider<int> session([this](Ref ref, QString key) {
        ref.onDispose([this, key] { m_disposed << key; });
        return ++m_builds;
    });
    const FamilyProvider<int> orders([&session](Ref ref, QString key) { return ref.watch(session, key) * 10; });
    ProviderContainer container;
    Subscription sub = container.watch(orders, u"r1"_s);
    QCOMPARE(container.read(orders, u"r1"_s), 10);

    // A rebuild of the dependent keeps the member it watches alive.
    container.invalidate(orders, u"r1"_s);
    QCOMPARE(m_builds, 1);
    QVERIFY(m_disposed.isEmpty());

    sub.release();
    QVERIFY(!container.contains(orders, u"r1"_s));
    QVERIFY(!container.contains(session, u"r1"_s));
    QCOMPARE(m_disposed, QStringList({u"r1"_s}));
}

void TestProviderContainer::asyncReloadKeepsPreviousData_data()
{
    QTest::addColumn<int>("second");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("failed");

    QTest::newRow("new data") << 8 << 8 << false;
    QTest::newRow("failure keeps the old data") << -1 << 7 << true;
}

void TestProviderContainer::asyncReloadKeepsPreviousData()
{
    QFETCH(int, second);
    QFETCH(int, expected);
    QFETCH(bool, failed);

    const Provider<AsyncValue<int>> catalog([this](Ref) { return load(nextGate()); });
    ProviderContainer container;
    const Subscription sub = container.watch(catalog);

    auto value = container.read(catalog);
    QVERIFY(value.isLoading());
    QVERIFY(!value.hasValue());

    m_gates.at(0).open(7);
    value = container.read(catalog);
    QVERIFY(!value.isLoading());
    QCOMPARE(value.value(), 7);

    container.invalidate(catalog);
    value = container.read(catalog);
    QVERIFY(value.isLoading());
    QCOMPARE(value.value(), 7);

    m_gates.at(1).open(second);
    value = container.read(catalog);
    QVERIFY(!value.isLoading());
    QCOMPARE(value.value(), expected);
    QCOMPARE(value.hasError(), failed);
    if (failed) {
        QCOMPARE(value.error()->code(), u"LOAD_FAILED"_s);
        // Reloading after a failure clears it but still shows the data.
        container.invalidate(catalog);
        QVERIFY(!container.read(catalog).hasError());
        QCOMPARE(container.read(catalog).value(), 7);
    }
}

void TestProviderContainer::staleResultIsDropped_data()
{
    QTest::addColumn<bool>("olderFirst");

    QTest::newRow("older result arrives first") << true;
    QTest::newRow("older result arrives last") << false;
}

void TestProviderContainer::staleResultIsDropped()
{
    QFETCH(bool, olderFirst);

    const FamilyProvider<AsyncValue<int>> orders([this](Ref, QString) { return load(nextGate()); });
    ProviderContainer container;
    int heard = 0;
    const Subscription sub = container.watch(orders, u"r"_s, [&] { ++heard; });
    container.invalidate(orders, u"r"_s);
    heard = 0;

    if (olderFirst) {
        m_gates.at(0).open(1);
        QVERIFY(container.read(orders, u"r"_s).isLoading());
        QCOMPARE(heard, 0);
        m_gates.at(1).open(2);
    } else {
        m_gates.at(1).open(2);
        m_gates.at(0).open(1);
    }
    QCOMPARE(container.read(orders, u"r"_s).value(), 2);
    QCOMPARE(heard, 1);
}

void TestProviderContainer::feedPublishesUntilDisposed()
{
    std::optional<FeedRef<int>> feed;
    const FeedFamilyProvider<int> liveOrders([&](FeedRef<int> ref, QString key) {
        feed = ref;
        ref.onDispose([this, key] { m_disposed << key; });
    });
    ProviderContainer container;
    int heard = 0;
    Subscription sub = container.watch(liveOrders, u"r"_s, [&] { ++heard; });
    QVERIFY(container.read(liveOrders, u"r"_s).isLoading());

    feed->setData(3);
    feed->setError(AppException(u"NETWORK_ERROR"_s, u"Connessione assente"_s));
    const auto value = container.read(liveOrders, u"r"_s);
    QCOMPARE(heard, 2);
    QVERIFY(value.hasError());
    QCOMPARE(value.value(), 3);

    sub.release();
    QCOMPARE(m_disposed, QStringList({u"r"_s}));
    QVERIFY(!feed->isCurrent());
    feed->setData(4); // the closed feed's late event goes nowhere
    QVERIFY(!container.contains(liveOrders, u"r"_s));
}

void TestProviderContainer::watcherExposesState()
{
    const Provider<AsyncValue<int>> catalog([this](Ref) { return load(nextGate()); });
    ProviderContainer container;
    ValueWatcher watcher;
    watcher.watch(container, catalog);
    QVERIFY(watcher.loading());
    QVERIFY(!watcher.value().isValid());

    QSignalSpy loading(&watcher, &ValueWatcher::loadingChanged);
    QSignalSpy error(&watcher, &ValueWatcher::errorChanged);
    QSignalSpy value(&watcher, &ValueWatcher::valueChanged);

    m_gates.at(0).open(7);
    QVERIFY(!watcher.loading());
    QCOMPARE(watcher.value(), QVariant(7));
    QCOMPARE(loading.count(), 1);
    QCOMPARE(value.count(), 1);

    watcher.reload();
    QVERIFY(watcher.loading());
    m_gates.at(1).open(-1);
    QVERIFY(!watcher.loading());
    QCOMPARE(watcher.error(), u"Caricamento non riuscito"_s);
    QCOMPARE(watcher.value(), QVariant(7));
    QCOMPARE(loading.count(), 3);
    QCOMPARE(error.count(), 1);
    QCOMPARE(value.count(), 1);
}

QTEST_GUILESS_MAIN(TestProviderContainer)
#include "tst_provider_container.moc"
