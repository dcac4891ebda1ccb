#include "controller_harness.h"
#include "server_process.h"
#include "staffed_restaurant.h"

#include "core/supabase/session_store.h"
#include "features/employees/presentation/employees_page_controller.h"
#include "features/settings/presentation/devices_page_controller.h"
#include "features/tables/presentation/tables_page_controller.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using namespace orvenna;
using namespace Qt::StringLiterals;

namespace {

using PageFactory = std::function<std::unique_ptr<PageController>(AppContext &)>;

template <typename Page> PageFactory pageOf()
{
    return [](AppContext &app) { return std::make_unique<Page>(app); };
}

} // namespace

// Page controllers on the real client and server without a window: which state each
// member sees, and what their writes leave behind.
class TestPageControllers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void stateByMember_data();
    void stateByMember();
    void addedTablesAreReadAgain();
    void refusedWriteIsToldWithItsAction_data();
    void refusedWriteIsToldWithItsAction();
    void invitationReachesThePageAndRevocationTheList();
    void pageGoneBeforeItsWriteEnds();

private:
    SupabaseClient &member(const QString &who);

    std::unique_ptr<ServerProcess> m_server;
    std::unique_ptr<StaffedRestaurant> m_restaurant;
    SupabaseClient *m_kitchen = nullptr;
    // A restaurant with table 1, and its cook.
    std::unique_ptr<StaffedRestaurant> m_tabled;
    SupabaseClient *m_tabledKitchen = nullptr;
    QTemporaryDir m_signedOutStore;
    std::unique_ptr<FileSessionStore> m_store;
    std::unique_ptr<SupabaseClient> m_signedOut;
};

void TestPageControllers::initTestCase()
{
    m_server = std::make_unique<ServerProcess>(QStringList{u"--email-confirmation"_s, u"off"_s});
    QVERIFY(m_server->isRunning());
    m_restaurant = std::make_unique<StaffedRestaurant>(*m_server);
    m_kitchen = &m_restaurant->join(u"kitchen"_s, u"Tablet cucina"_s, u"android"_s);
    m_tabled = std::make_unique<StaffedRestaurant>(*m_server);
    m_tabled->addTableAndDish(1);
    m_tabledKitchen = &m_tabled->join(u"kitchen"_s, u"Tablet cucina"_s, u"android"_s);
    m_store = std::make_unique<FileSessionStore>(m_signedOutStore.path());
    m_signedOut
        = std::make_unique<SupabaseClient>(QUrl(m_server->baseUrl() + u'/'), m_server->publishableKey(), *m_store);
}

SupabaseClient &TestPageControllers::member(const QString &who)
{
    if (who == u"owner")
        return m_restaurant->owner();
    return who == u"kitchen" ? *m_kitchen : *m_signedOut;
}

void TestPageControllers::stateByMember_data()
{
    QTest::addColumn<PageFactory>("page");
    QTest::addColumn<QString>("member");
    QTest::addColumn<PageState::State>("expected");
    // The restaurant has no tables yet; its staff are the owner and the cook, whose
    // tablet is its one device.
    QTest::newRow("tables, owner") << pageOf<TablesPageController>() << u"owner"_s << PageState::Empty;
    QTest::newRow("tables, cook") << pageOf<TablesPageController>() << u"kitchen"_s << PageState::Empty;
    QTest::newRow("tables, signed out") << pageOf<TablesPageController>() << u"nobody"_s << PageState::NoSession;
    QTest::newRow("staff, owner") << pageOf<EmployeesPageController>() << u"owner"_s << PageState::Ready;
    QTest::newRow("staff, cook") << pageOf<EmployeesPageController>() << u"kitchen"_s << PageState::NotAllowed;
    QTest::newRow("staff, signed out") << pageOf<EmployeesPageController>() << u"nobody"_s << PageState::NoSession;
    QTest::newRow("devices, owner") << pageOf<DevicesPageController>() << u"owner"_s << PageState::Ready;
    QTest::newRow("devices, cook") << pageOf<DevicesPageController>() << u"kitchen"_s << PageState::NotAllowed;
}

void TestPageControllers::stateByMember()
{
    QFETCH(PageFactory, page);
    QFETCH(QString, member);
    QFETCH(PageState::State, expected);
    ControllerHarness harness(this->member(member));
    const std::unique_ptr<PageController> controller = page(harness.context());
    QTRY_COMPARE_WITH_TIMEOUT(controller->state(), expected, 10000);
    QVERIFY(controller->errorMessage().isEmpty());
    QVERIFY(!controller->busy());
}

void TestPageControllers::addedTablesAreReadAgain()
{
    StaffedRestaurant restaurant(*m_server);
    ControllerHarness harness(restaurant.owner());
    TablesPageController tables(harness.context());
    QTRY_COMPARE_WITH_TIMEOUT(tables.state(), PageState::Empty, 10000);
    QVERIFY(tables.canManage());

    QVERIFY(tables.addTables(u"3"_s, u"4"_s));
    QVERIFY(tables.busy());
    // A second run while the first is under way does not start.
    QVERIFY(!tables.addTables(u"2"_s, u"4"_s));
    QTRY_COMPARE_WITH_TIMEOUT(tables.tables()->rowCount(), 3, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!tables.busy(), 10000);
    QCOMPARE(tables.state(), PageState::Ready);
    QCOMPARE(tables.nextNumber(), 4);

    const QString first
        = tables.tables()->data(tables.tables()->index(0), tables.tables()->roleNames().key("tableId")).toString();
    const int active = tables.tables()->roleNames().key("active");
    tables.toggleActive(first);
    QTRY_VERIFY_WITH_TIMEOUT(!tables.tables()->data(tables.tables()->index(0), active).toBool(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!tables.busy(), 10000);
    QVERIFY(harness.messages().text().isEmpty());
}

void TestPageControllers::refusedWriteIsToldWithItsAction_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("actionText");
    // Table 1 is the owner's already; a cook may not add tables at all.
    QTest::newRow("number taken") << u"owner"_s << u"1"_s << QString();
    QTest::newRow("not the cook's to add") << u"kitchen"_s << u"50"_s << u"Contatta il titolare"_s;
}

void TestPageControllers::refusedWriteIsToldWithItsAction()
{
    QFETCH(QString, member);
    QFETCH(QString, number);
    QFETCH(QString, actionText);
    ControllerHarness harness(member == u"owner" ? m_tabled->owner() : *m_tabledKitchen);
    TablesPageController tables(harness.context());
    QTRY_VERIFY_WITH_TIMEOUT(tables.state() == PageState::Ready, 10000);
    const int before = tables.tables()->rowCount();

    QVERIFY(tables.saveTable({}, number, u"2"_s));
    QTRY_VERIFY_WITH_TIMEOUT(!harness.messages().text().isEmpty(), 10000);
    QCOMPARE(harness.messages().actionText(), actionText);
    QTRY_VERIFY_WITH_TIMEOUT(!tables.busy(), 10000);
    QCOMPARE(tables.tables()->rowCount(), before);
}

void TestPageControllers::invitationReachesThePageAndRevocationTheList()
{
    StaffedRestaurant restaurant(*m_server);
    restaurant.join(u"dining_room"_s, u"PC sala"_s, u"windows"_s);
    ControllerHarness harness(restaurant.owner());
    EmployeesPageController staff(harness.context());
    QTRY_COMPARE_WITH_TIMEOUT(staff.members()->rowCount(), 2, 10000);

    QSignalSpy codes(&staff, &EmployeesPageController::invitationReady);
    staff.invite(0);
    QTRY_COMPARE_WITH_TIMEOUT(codes.size(), 1, 10000);
    QVERIFY(!codes.first().first().toString().isEmpty());
    // An invitation adds nobody until it is used.
    QCOMPARE(staff.members()->rowCount(), 2);

    const RowListModel &members = *staff.members();
    const int revocable = members.roleNames().key("revocable");
    const int memberId = members.roleNames().key("memberId");
    QString waiter;
    for (int row = 0; row < members.rowCount(); ++row) {
        if (members.data(members.index(row), revocable).toBool())
            waiter = members.data(members.index(row), memberId).toString();
    }
    QVERIFY(!waiter.isEmpty());
    staff.revoke(waiter);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (int row = 0; row < members.rowCount(); ++row) {
                if (members.data(members.index(row), memberId).toString() == waiter)
                    return !members.data(members.index(row), revocable).toBool();
            }
            return false;
        }(),
        10000);
    QVERIFY(harness.messages().text().isEmpty());
}

void TestPageControllers::pageGoneBeforeItsWriteEnds()
{
    StaffedRestaurant restaurant(*m_server);
    ControllerHarness harness(restaurant.owner());
    auto tables = std::make_unique<TablesPageController>(harness.context());
    QTRY_COMPARE_WITH_TIMEOUT(tables->state(), PageState::Empty, 10000);
    QVERIFY(tables->addTables(u"2"_s, u"4"_s));
    tables.reset();

    // The run goes on without its page and the next page sees all it made.
    TablesPageController next(harness.context());
    QTRY_COMPARE_WITH_TIMEOUT(next.tables()->rowCount(), 2, 10000);
    QVERIFY(harness.messages().text().isEmpty());
}

QTEST_MAIN(TestPageControllers)
#include "tst_page_controllers.moc"
