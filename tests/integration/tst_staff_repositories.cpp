#include "server_process.h"
#include "staffed_restaurant.h"
#include "task_failure.h"

#include "features/employees/data/employees_repository.h"
#include "features/restaurant/data/restaurant_repository.h"
#include "features/restaurant/domain/outgoing_thresholds.h"
#include "features/restaurant/domain/restaurant.h"
#include "features/settings/data/devices_repository.h"

#include <QTest>

using namespace orvenna;
using namespace Qt::StringLiterals;

class TestStaffRepositories : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void renameAndSettingsReachTheRestaurant();
    void membersNewestFirstWithProfiles();
    void invitationsAndRefusals();
    void revokedMemberIsListedWithoutProfile();
    void devicesMostRecentFirst();
    void revokedDeviceStaysListed();

private:
    Restaurant storedRestaurant();
    DeviceRecord device(SupabaseClient &client, const QString &name);

    std::unique_ptr<ServerProcess> m_server;
    std::unique_ptr<StaffedRestaurant> m_restaurant;
    SupabaseClient *m_kitchen = nullptr;
    SupabaseClient *m_dining = nullptr;
};

void TestStaffRepositories::initTestCase()
{
    m_server = std::make_unique<ServerProcess>(QStringList{u"--email-confirmation"_s, u"off"_s});
    QVERIFY(m_server->isRunning());
    m_restaurant = std::make_unique<StaffedRestaurant>(*m_server);
    m_kitchen = &m_restaurant->join(u"kitchen"_s, u"Tablet cucina"_s, u"android"_s);
    m_dining = &m_restaurant->join(u"dining_room"_s, u"PC sala"_s, u"windows"_s);
}

Restaurant TestStaffRepositories::storedRestaurant()
{
    const RestQuery query = RestQuery(u"restaurants"_s).eq(u"id"_s, m_restaurant->restaurantId());
    return Restaurant::fromMap(QCoro::waitFor(m_restaurant->owner().selectSingle(query)));
}

DeviceRecord TestStaffRepositories::device(SupabaseClient &client, const QString &name)
{
    for (const DeviceRecord &device : QCoro::waitFor(DevicesRepository(client).fetch(m_restaurant->restaurantId()))) {
        if (device.deviceName == name)
            return device;
    }
    return {};
}

void TestStaffRepositories::renameAndSettingsReachTheRestaurant()
{
    RestaurantRepository restaurants(m_restaurant->owner());
    const QString id = m_restaurant->restaurantId();
    QCoro::waitFor(restaurants.updateName(id, u"  Trattoria da Mario \n"_s));
    QCOMPARE(storedRestaurant().name, u"Trattoria da Mario"_s);

    // A key another writer owns survives a change of thresholds.
    QCoro::waitFor(restaurants.updateSettings(id, QJsonObject{{u"printer"_s, u"cucina"_s}}));
    const Restaurant before = storedRestaurant();
    const OutgoingThresholds typed = OutgoingThresholds::typed(before, u"5"_s, u"12"_s);
    QCoro::waitFor(restaurants.updateSettings(id, typed.writtenInto(before.settings)));
    const Restaurant after = storedRestaurant();
    QCOMPARE(after.warningMinutes(), 5);
    QCOMPARE(after.dangerMinutes(), 12);
    QCOMPARE(after.settings.value(u"printer"_s).toString(), u"cucina"_s);
}

void TestStaffRepositories::membersNewestFirstWithProfiles()
{
    EmployeesRepository employees(m_restaurant->owner());
    const QList<RestaurantMember> members = QCoro::waitFor(employees.fetchMembers(m_restaurant->restaurantId()));
    QCOMPARE(members.size(), 3);
    QCOMPARE(members.at(0).role, MemberRole::diningRoom);
    QCOMPARE(members.at(1).role, MemberRole::kitchen);
    QCOMPARE(members.at(2).role, MemberRole::owner);
    QCOMPARE(members.at(2).fullName, std::optional(u"Mario Rossi"_s));
    QCOMPARE(members.at(2).email, std::optional(m_restaurant->ownerEmail()));
    QCOMPARE(members.at(0).userId, m_dining->currentUser()->id);
    QCOMPARE(members.at(0).email, std::optional(m_dining->currentUser()->email));

    const QString elsewhere = newId();
    QVERIFY(QCoro::waitFor(employees.fetchMembers(elsewhere)).isEmpty());
}

void TestStaffRepositories::invitationsAndRefusals()
{
    const QString id = m_restaurant->restaurantId();
    EmployeesRepository owner(m_restaurant->owner());
    QVERIFY(!QCoro::waitFor(owner.invite(id, MemberRole::admin)).isEmpty());

    EmployeesRepository kitchen(*m_kitchen);
    QCOMPARE(failureCode(failureOf(kitchen.invite(id, MemberRole::kitchen))), u"FORBIDDEN"_s);
    const RestaurantMember self = QCoro::waitFor(owner.fetchMembers(id)).constLast();
    QCOMPARE(failureCode(failureOf(owner.revoke(self.id, id))), u"FORBIDDEN"_s); // the owner stays
    QCOMPARE(failureCode(failureOf(owner.revoke(newId(), id))), u"NOT_FOUND"_s);
}

void TestStaffRepositories::revokedMemberIsListedWithoutProfile()
{
    EmployeesRepository employees(m_restaurant->owner());
    const QString id = m_restaurant->restaurantId();
    const QString kitchenMember = QCoro::waitFor(employees.fetchMembers(id)).at(1).id;
    QCoro::waitFor(employees.revoke(kitchenMember, id));

    // A former member's profile is no longer readable: listed, but nameless.
    const RestaurantMember revoked = QCoro::waitFor(employees.fetchMembers(id)).at(1);
    QCOMPARE(revoked.id, kitchenMember);
    QVERIFY(!revoked.isActive());
    QCOMPARE(revoked.fullName, std::nullopt);
    QCOMPARE(revoked.email, std::nullopt);
    QVERIFY(device(m_restaurant->owner(), u"Tablet cucina"_s).isRevoked());
}

void TestStaffRepositories::devicesMostRecentFirst()
{
    const QList<DeviceRecord> devices
        = QCoro::waitFor(DevicesRepository(m_restaurant->owner()).fetch(m_restaurant->restaurantId()));
    QCOMPARE(devices.size(), 2);
    QCOMPARE(devices.at(0).deviceName, u"PC sala"_s);
    QCOMPARE(devices.at(0).platform, u"windows"_s);
    QCOMPARE(devices.at(1).platform, u"android"_s);
    QCOMPARE(devices.at(0).lastSeenAt.timeSpec(), Qt::LocalTime);
    QVERIFY(devices.at(0).lastSeenAt >= devices.at(1).lastSeenAt);
    QVERIFY(!devices.at(0).isRevoked());
}

void TestStaffRepositories::revokedDeviceStaysListed()
{
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    // Revoking is the owner's, on the staff's machines.
    QCoro::waitFor(DevicesRepository(m_restaurant->owner()).revoke(device(*m_dining, u"PC sala"_s).id));
    const DeviceRecord revoked = device(m_restaurant->owner(), u"PC sala"_s);
    QVERIFY(revoked.isRevoked());
    QVERIFY(*revoked.revokedAt >= before);
    QVERIFY(*revoked.revokedAt <= QDateTime::currentDateTime());
}

QTEST_GUILESS_MAIN(TestStaffRepositories)
#include "tst_staff_repositories.moc"
