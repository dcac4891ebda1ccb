#include "core/router/router.h"

#include <QMetaEnum>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace orvenna;
using namespace Qt::StringLiterals;

// Where a navigation lands, signed in or not, and how the back stack follows.
class TestRouter : public QObject {
    Q_OBJECT

private slots:
    void guard_data();
    void guard();
    void startsAtHomeOrSignIn();
    void authEventsMoveTheUser();
    void pushAndBack();
    void tabOf_data();
    void tabOf();
    void pagesAndTabsHaveTheirLocations();
    void everyPageButNotFoundHasOneRoute();
};

void TestRouter::guard_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("landing");
    QTest::newRow("out: kitchen") << false << u"/kitchen"_s << u"/auth"_s;
    QTest::newRow("out: home") << false << u"/home"_s << u"/auth"_s;
    QTest::newRow("out: join") << false << u"/join"_s << u"/join"_s;
    QTest::newRow("out: privacy") << false << u"/legal/privacy"_s << u"/legal/privacy"_s;
    QTest::newRow("out: sala tab") << false << u"/sala?tab=1"_s << u"/auth"_s;
    QTest::newRow("in: auth") << true << u"/auth"_s << u"/home"_s;
    QTest::newRow("in: sala tab") << true << u"/sala?tab=1"_s << u"/sala?tab=1"_s;
    QTest::newRow("in: unknown") << true << u"/nowhere"_s << u"/nowhere"_s;
}

void TestRouter::guard()
{
    QFETCH(bool, signedIn);
    QFETCH(QString, location);
    QFETCH(QString, landing);
    Router router([signedIn] { return signedIn; });
    router.go(location);
    QCOMPARE(router.location(), landing);
    QCOMPARE(router.canGoBack(), false);
}

void TestRouter::startsAtHomeOrSignIn()
{
    QCOMPARE(Router([] { return false; }).location(), u"/auth"_s);
    QCOMPARE(Router([] { return true; }).location(), u"/home"_s);
    QCOMPARE(Router::pageOf(u"/nowhere"_s), Page::NotFound);
    QCOMPARE(Router::pageOf(u"/settings/devices"_s), Page::Devices);
}

void TestRouter::authEventsMoveTheUser()
{
    bool signedIn = false;
    Router router([&signedIn] { return signedIn; });
    router.push(u"/legal/terms"_s);
    signedIn = true;
    router.refresh(); // a legal page stays
    QCOMPARE(router.location(), u"/legal/terms"_s);
    router.go(u"/auth"_s);
    QCOMPARE(router.location(), u"/home"_s);
    router.push(u"/settings"_s);
    signedIn = false;
    QSignalSpy navigated(&router, &Router::navigated);
    router.refresh(); // signed out anywhere: back to sign-in, stack cleared
    QCOMPARE(router.location(), u"/auth"_s);
    QCOMPARE(router.canGoBack(), false);
    QCOMPARE(navigated.first().first().value<Router::Move>(), Router::Move::Replaced);
}

void TestRouter::pushAndBack()
{
    Router router([] { return true; });
    router.push(u"/settings"_s);
    router.push(u"/settings/devices"_s);
    QCOMPARE(router.stack(), QStringList({u"/home"_s, u"/settings"_s, u"/settings/devices"_s}));
    router.back();
    router.back();
    router.back(); // nothing below home
    QCOMPARE(router.stack(), QStringList({u"/home"_s}));
}

void TestRouter::tabOf_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<int>("tab");
    QTest::newRow("none") << u"/sala"_s << 0;
    QTest::newRow("outgoing") << u"/sala?tab=2"_s << 2;
    QTest::newRow("not a number") << u"/sala?tab=abc"_s << 0;
    QTest::newRow("tables") << u"/sala?tab=3"_s << 3;
    QTest::newRow("kitchen menu") << u"/kitchen?tab=1"_s << 1;
}

void TestRouter::tabOf()
{
    QFETCH(QString, location);
    QFETCH(int, tab);
    QCOMPARE(Router::tabOf(location), tab);
}

void TestRouter::pagesAndTabsHaveTheirLocations()
{
    Router router([] { return true; });
    QSignalSpy navigated(&router, &Router::navigated);
    router.open(Page::Settings);
    router.open(Page::Devices);
    QCOMPARE(router.stack(), QStringList({u"/home"_s, u"/settings"_s, u"/settings/devices"_s}));
    QCOMPARE(router.title(), u"Dispositivi"_s);
    router.goTo(Page::Kitchen);
    QCOMPARE(router.stack(), QStringList({u"/kitchen"_s}));
    QCOMPARE(navigated.size(), 3);
    router.open(Page::NotFound); // no route: nowhere to go
    QCOMPARE(router.stack(), QStringList({u"/kitchen"_s}));
    QCOMPARE(navigated.size(), 3);
    QCOMPARE(locationOf(Tab::salaTables), u"/sala?tab=3"_s);
    QCOMPARE(locationOf(Tab::kitchenListen), u"/kitchen?tab=2"_s);
    QCOMPARE(routeOf(Router::pageOf(locationOf(Tab::salaOutgoing)))->tabs.at(2).title, u"Ordini in uscita"_s);
}

void TestRouter::everyPageButNotFoundHasOneRoute()
{
    const QMetaEnum pages = QMetaEnum::fromType<Page>();
    for (int i = 0; i < pages.keyCount(); ++i) {
        const auto page = Page(pages.value(i));
        const auto routed = std::count_if(routes().begin(), routes().end(), [&](const Route &r) { return r.page == page; });
        QCOMPARE(routed, page == Page::NotFound ? 0 : 1);
    }
}

QTEST_GUILESS_MAIN(TestRouter)
#include "tst_router.moc"
