#include "screen_harness.h"
#include "server_process.h"
#include "task_failure.h"

#include "staffed_restaurant.h"

#include "core/connection/connection_providers.h"
#include "core/preferences/preference_providers.h"
#include "core/router/router.h"
#include "features/employees/application/employees_providers.h"
#include "features/employees/presentation/employees_page_controller.h"
#include "features/settings/presentation/settings_page_controller.h"
#include "shared/ui/message_bar.h"
#include "shell/program.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHash>
#include <QJsonArray>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

using namespace orvenna;
using namespace Qt::StringLiterals;

namespace {

const QString kRevokeTail = u" non potrà più accedere al ristorante. I dispositivi collegati verranno revocati."_s;

// The user's membership of the restaurant, as the owner reads it.
QJsonObject membershipOf(StaffedRestaurant &restaurant, const QString &userId)
{
    const QJsonArray rows = awaited(restaurant.owner().select(
        RestQuery(u"restaurant_members"_s).eq(u"restaurant_id"_s, restaurant.restaurantId()).eq(u"user_id"_s, userId)));
    return rows.isEmpty() ? QJsonObject() : rows.first().toObject();
}

// The restaurant as its owner reads it from the server.
QJsonObject restaurantRow(StaffedRestaurant &restaurant)
{
    return awaited(restaurant.owner().selectSingle(RestQuery(u"restaurants"_s).eq(u"id"_s, restaurant.restaurantId())));
}

// Why joining with this restaurant code and no invitation is refused: for want of an
// invitation while the restaurant exists, for an unknown code once it is gone.
QString joinRefusal(const ServerProcess &server, const QString &joinCode)
{
    // A whole request, so that the answer is about the restaurant, not the body.
    const QJsonObject body{
        {u"join_code"_s, joinCode}, {u"email"_s, u"nuovo.arrivo@example.it"_s}, {u"password"_s, u"Trattoria-2026!"_s}};
    const TestReply reply = sendRequest(
        server, "POST", u"/functions/v1/join-restaurant"_s, QJsonDocument(body).toJson(QJsonDocument::Compact));
    return reply.json().object().value(u"error"_s).toObject().value(u"code"_s).toString();
}

} // namespace

// The staff and settings pages with the real client and a real server.
class TestStaffScreens : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void memberNames_data();
    void memberNames();
    void administratorIsNotShownTheStaff();
    void ownerSeesLockRevokedAndRevokes();
    void invitationCodeLetsACookJoin();

    void settingsByRole_data();
    void settingsByRole();
    void thresholds_data();
    void thresholds();
    void rename_data();
    void rename();
    void deletionNeedsTheWord_data();
    void deletionNeedsTheWord();
    void choicesAreApplied();
    void ownerChangesTheServerAfterSigningOut();

private:
    // Signs `email` in and opens `location` on top of home.
    void openAs(const QString &email, const QString &location, const QString &pageName);
    // Signs `email` in and opens the settings, once they show the restaurant.
    SettingsPageController *openSettings(const QString &email);
    // An item anywhere in the window, dialogs included.
    // Clicks `button` of the page and returns the field of the dialog it opens.
    QQuickItem *openDialogField(const QString &button, const QString &field);
    template <typename T> T *pageController(const QString &name) { return m_ui.controller<T>(name); }

    QTemporaryDir m_config;
    ScreenHarness m_ui;
    // How many times the settings asked the program to reopen on another server.
    int m_serverChanges = 0;
    // How many times the staff of each restaurant was read.
    QHash<QString, int> m_memberReads;
};

void TestStaffScreens::initTestCase()
{
    // The preferences the pages store go to a folder of this run, not the user's own.
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    // Accounts open without a mailed code: every test registers restaurants of its own,
    // faster than the server sends codes to one client.
    QVERIFY(m_ui.start({u"--email-confirmation"_s, u"off"_s}));
    QVERIFY(m_ui.waitForPage(u"authPage"_s));
    m_ui.program().state().overrideWith(
        membersProvider, FamilyProvider<AsyncValue<QList<RestaurantMember>>>([this](Ref ref, QString restaurantId) {
            ++m_memberReads[restaurantId];
            return ref.watch(employeesRepositoryProvider)->fetchMembers(restaurantId);
        }));
    m_ui.program().state().overrideWith(serverChangeProvider,
        Provider<std::function<void()>>([this](Ref) { return std::function<void()>([this] { ++m_serverChanges; }); }));
}

void TestStaffScreens::cleanupTestCase()
{
    m_ui.stop();
}

void TestStaffScreens::openAs(const QString &email, const QString &location, const QString &pageName)
{
    m_ui.signInHere(email);
    m_ui.program().router().push(location);
    QVERIFY(m_ui.waitForPage(pageName));
}

SettingsPageController *TestStaffScreens::openSettings(const QString &email)
{
    openAs(email, u"/settings"_s, u"settingsPage"_s);
    auto *controller = pageController<SettingsPageController>(u"settingsController"_s);
    if (!controller || !QTest::qWaitFor([&] { return controller->state() == PageState::Ready; }, 10000))
        return nullptr;
    m_ui.program().messages().dismiss();
    return controller;
}

QQuickItem *TestStaffScreens::openDialogField(const QString &button, const QString &field)
{
    m_ui.click(button);
    QQuickItem *item = nullptr;
    if (!QTest::qWaitFor([&] { return (item = m_ui.findShown(field)) && item->isVisible(); }, 5000))
        return nullptr;
    return item;
}

void TestStaffScreens::memberNames_data()
{
    QTest::addColumn<QString>("fullName");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("asked");
    const QString mail = u"anna@example.it"_s;
    QTest::newRow("full name") << u"Anna Bianchi"_s << mail << u"Anna Bianchi"_s << u"Anna Bianchi"_s;
    QTest::newRow("blank name") << u"  "_s << mail << mail << mail;
    QTest::newRow("e-mail only") << QString() << mail << mail << mail;
    QTest::newRow("nothing") << QString() << QString() << u"user-7"_s << u"Il dipendente"_s;
}

void TestStaffScreens::memberNames()
{
    QFETCH(QString, fullName);
    QFETCH(QString, email);
    QFETCH(QString, shown);
    QFETCH(QString, asked);
    RestaurantMember member;
    member.id = u"member-7"_s;
    member.userId = u"user-7"_s;
    if (!fullName.isNull())
        member.fullName = fullName;
    if (!email.isNull())
        member.email = email;
    QCOMPARE(member.displayName(), shown);
    QCOMPARE(revokeQuestion(member), asked + kRevokeTail);
}

void TestStaffScreens::administratorIsNotShownTheStaff()
{
    StaffedRestaurant restaurant(m_ui.server());
    const QString admin = restaurant.join(u"admin"_s, u"Ufficio"_s, u"windows"_s).currentUser()->email;
    openAs(admin, u"/employees"_s, u"employeesPage"_s);
    auto *controller = pageController<EmployeesPageController>(u"employeesController"_s);
    QTRY_COMPARE_WITH_TIMEOUT(controller->state(), PageState::NotAllowed, 10000);
    QVERIFY(m_ui.find(u"ownerOnly"_s)->isVisible());
    QVERIFY(!m_ui.find(u"inviteButton"_s)->isVisible());
    QVERIFY(!m_ui.find(u"membersList"_s)->isVisible());
    QCOMPARE(m_memberReads.value(restaurant.restaurantId()), 0);
    m_ui.screenshot(u"employees-not-owner"_s);
}

void TestStaffScreens::ownerSeesLockRevokedAndRevokes()
{
    StaffedRestaurant restaurant(m_ui.server());
    const AuthUser cook = *restaurant.join(u"kitchen"_s, u"Tablet cucina"_s, u"android"_s).currentUser();
    const QString waiter = restaurant.join(u"dining_room"_s, u"Cassa"_s, u"windows"_s).currentUser()->id;
    const QJsonObject revokeWaiter{{u"restaurant_id"_s, restaurant.restaurantId()},
        {u"member_id"_s, membershipOf(restaurant, waiter).value(u"id"_s).toString()}};
    QCOMPARE(awaited(restaurant.owner().invoke(u"revoke-member"_s, revokeWaiter)).status, 200);

    openAs(restaurant.ownerEmail(), u"/employees"_s, u"employeesPage"_s);
    auto *controller = pageController<EmployeesPageController>(u"employeesController"_s);
    QTRY_COMPARE_WITH_TIMEOUT(controller->members()->count(), 3, 10000);
    const auto shown = [&](const QString &name) { return m_ui.find(name) && m_ui.find(name)->isVisible(); };
    QTRY_VERIFY_WITH_TIMEOUT(shown(u"lock-Mario Rossi"_s), 5000);
    QVERIFY(!shown(u"revoke-Mario Rossi"_s));
    // A revoked member's profile is no longer shared with the restaurant: the user id names them.
    QVERIFY(shown(u"revoked-"_s + waiter));
    QVERIFY(!shown(u"revoke-"_s + waiter));
    QVERIFY(!shown(u"revoked-"_s + cook.email));
    QVERIFY(shown(u"revoke-"_s + cook.email));
    m_ui.screenshot(u"employees-list"_s);

    // Pulled down and let go, the list reads the staff again.
    const int reads = m_memberReads.value(restaurant.restaurantId());
    m_ui.pullDown(u"membersList"_s);
    QTRY_COMPARE_WITH_TIMEOUT(m_memberReads.value(restaurant.restaurantId()), reads + 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(controller->members()->count(), 3, 10000);

    // The cook, shown by e-mail, is asked about by e-mail and loses access on "Revoca".
    m_ui.click(u"revoke-"_s + cook.email);
    QTRY_VERIFY_WITH_TIMEOUT(m_ui.findText(cook.email + kRevokeTail), 5000);
    m_ui.screenshot(u"employees-revoke"_s);
    m_ui.clickText(u"Revoca"_s);
    QTRY_VERIFY_WITH_TIMEOUT(shown(u"revoked-"_s + cook.id), 10000);
    QVERIFY(!shown(u"revoke-"_s + cook.id));
    QCOMPARE(membershipOf(restaurant, cook.id).value(u"status"_s).toString(), u"revoked"_s);
}

void TestStaffScreens::invitationCodeLetsACookJoin()
{
    StaffedRestaurant restaurant(m_ui.server());
    openAs(restaurant.ownerEmail(), u"/employees"_s, u"employeesPage"_s);
    auto *controller = pageController<EmployeesPageController>(u"employeesController"_s);
    QTRY_COMPARE_WITH_TIMEOUT(controller->state(), PageState::Ready, 10000);

    m_ui.click(u"inviteButton"_s);
    QQuickItem *roles = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((roles = m_ui.findShown(u"roleBox"_s)) && roles->isVisible(), 5000);
    QCOMPARE(roles->property("currentText").toString(), u"Sala"_s);
    m_ui.click(roles);
    m_ui.clickText(u"Cucina"_s);
    QTRY_COMPARE_WITH_TIMEOUT(roles->property("currentText").toString(), u"Cucina"_s, 5000);
    m_ui.screenshot(u"employees-invite"_s);
    m_ui.clickText(u"Genera invito"_s);

    QQuickItem *codeText = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((codeText = m_ui.findShown(u"invitationCode"_s)) && codeText->isVisible()
            && !codeText->property("text").toString().isEmpty(),
        10000);
    const QString code = codeText->property("text").toString();
    m_ui.screenshot(u"employees-code"_s);
    m_ui.clickText(u"Copia"_s);
    QCOMPARE(QGuiApplication::clipboard()->text(), code);
    QTRY_VERIFY_WITH_TIMEOUT(!codeText->isVisible(), 5000);

    // Somebody new joins with it from another machine, as a cook.
    const QString email = uniqueEmail();
    const QJsonObject joining{{u"join_code"_s, restaurant.joinCode()}, {u"invitation_code"_s, code},
        {u"device_name"_s, u"Tablet"_s}, {u"platform"_s, u"android"_s}, {u"email"_s, email},
        {u"password"_s, ScreenHarness::password}};
    const TestReply joined = sendRequest(m_ui.server(), "POST", u"/functions/v1/join-restaurant"_s,
        QJsonDocument(joining).toJson(QJsonDocument::Compact));
    QVERIFY2(joined.status == 200, joined.body.constData());
    const QString member = joined.json().object().value(u"member_id"_s).toString();
    const QJsonObject membership = awaited(restaurant.owner().selectSingle(
        RestQuery(u"restaurant_members"_s).eq(u"id"_s, member).eq(u"restaurant_id"_s, restaurant.restaurantId())));
    QCOMPARE(membership.value(u"role"_s).toString(), u"kitchen"_s);
}

void TestStaffScreens::settingsByRole_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("manages");
    QTest::addColumn<bool>("seesDevices");
    QTest::newRow("owner") << u"owner"_s << true << true;
    QTest::newRow("admin") << u"admin"_s << true << false;
    QTest::newRow("kitchen") << u"kitchen"_s << false << false;
}

void TestStaffScreens::settingsByRole()
{
    QFETCH(QString, role);
    QFETCH(bool, manages);
    QFETCH(bool, seesDevices);
    StaffedRestaurant restaurant(m_ui.server());
    const QString email = role == u"owner" ? restaurant.ownerEmail()
                                           : restaurant.join(role, u"Macchina"_s, u"windows"_s).currentUser()->email;
    QVERIFY(openSettings(email));
    QCOMPARE(m_ui.find(u"renameButton"_s)->isVisible(), manages);
    QCOMPARE(m_ui.find(u"thresholdsButton"_s)->isVisible(), manages);
    QCOMPARE(m_ui.find(u"devicesSection"_s)->isVisible(), seesDevices);
    QCOMPARE(m_ui.find(u"joinCode"_s)->property("text").toString(), restaurant.joinCode());
    m_ui.screenshot(u"settings-"_s + role);

    // The code is the same for everybody to copy.
    m_ui.click(u"copyCodeButton"_s);
    QCOMPARE(QGuiApplication::clipboard()->text(), restaurant.joinCode());
    QCOMPARE(m_ui.program().messages().text(), u"Codice copiato"_s);
    if (seesDevices) {
        m_ui.click(u"devicesRow"_s);
        QVERIFY(m_ui.waitForPage(u"devicesPage"_s));
    }
}

void TestStaffScreens::thresholds_data()
{
    QTest::addColumn<QString>("orange");
    QTest::addColumn<QString>("red");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<int>("warning");
    QTest::addColumn<int>("danger");
    QTest::newRow("orange after red") << u"8"_s << u"5"_s << false << 3 << 6;
    QTest::newRow("orange equal to red") << u"6"_s << u"6"_s << false << 3 << 6;
    QTest::newRow("orange before red") << u"5"_s << u"8"_s << true << 5 << 8;
    QTest::newRow("orange cleared") << QString() << u"10"_s << true << 3 << 10;
}

void TestStaffScreens::thresholds()
{
    QFETCH(QString, orange);
    QFETCH(QString, red);
    QFETCH(bool, stored);
    QFETCH(int, warning);
    QFETCH(int, danger);
    const QString line = u"Arancione dopo %1 min · Rosso dopo %2 min"_s.arg(warning).arg(danger);
    StaffedRestaurant restaurant(m_ui.server());
    QVERIFY(openSettings(restaurant.ownerEmail()));
    QVERIFY(m_ui.findText(u"Arancione dopo 3 min · Rosso dopo 6 min"_s));

    QQuickItem *orangeField = openDialogField(u"thresholdsButton"_s, u"warningField"_s);
    QVERIFY(orangeField);
    QQuickItem *redField = m_ui.findShown(u"dangerField"_s);
    QCOMPARE(orangeField->property("text").toString(), u"3"_s);
    QCOMPARE(redField->property("text").toString(), u"6"_s);
    orangeField->setProperty("text", orange);
    redField->setProperty("text", red);
    m_ui.screenshot(u"settings-thresholds"_s);
    m_ui.clickText(u"Salva"_s);

    if (stored) {
        QTRY_VERIFY_WITH_TIMEOUT(m_ui.findText(line), 10000);
    } else {
        QCOMPARE(m_ui.program().messages().text(), u"La soglia rossa deve essere maggiore di quella arancione."_s);
        QVERIFY(m_ui.findText(line));
        m_ui.screenshot(u"settings-thresholds-refused"_s);
    }
    const QJsonObject saved
        = restaurantRow(restaurant).value(u"settings"_s).toObject().value(u"outgoing_thresholds"_s).toObject();
    QCOMPARE(saved.isEmpty(), !stored);
    if (stored) {
        QCOMPARE(saved.value(u"warning_minutes"_s).toInt(), warning);
        QCOMPARE(saved.value(u"danger_minutes"_s).toInt(), danger);
    }
}

void TestStaffScreens::rename_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("name");
    QTest::newRow("new name") << u"  Osteria Nuova  "_s << u"Osteria Nuova"_s;
    QTest::newRow("blank") << u"   "_s << u"Da Mario"_s;
}

void TestStaffScreens::rename()
{
    QFETCH(QString, typed);
    QFETCH(QString, name);
    StaffedRestaurant restaurant(m_ui.server());
    SettingsPageController *controller = openSettings(restaurant.ownerEmail());
    QVERIFY(controller);
    QCOMPARE(controller->restaurantName(), u"Da Mario"_s);

    QQuickItem *field = openDialogField(u"renameButton"_s, u"nameField"_s);
    QVERIFY(field);
    QCOMPARE(field->property("text").toString(), u"Da Mario"_s);
    field->setProperty("text", typed);
    m_ui.screenshot(u"settings-rename"_s);
    m_ui.clickText(u"Salva"_s);

    QTRY_COMPARE_WITH_TIMEOUT(controller->restaurantName(), name, 10000);
    // Read through the page's own client, after whatever the page sent: a blank name sent
    // would be stored by now.
    const QJsonObject row
        = awaited(m_ui.client().selectSingle(RestQuery(u"restaurants"_s).eq(u"id"_s, restaurant.restaurantId())));
    QCOMPARE(row.value(u"name"_s).toString(), name);
}

void TestStaffScreens::deletionNeedsTheWord_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("withStaff");
    QTest::addColumn<bool>("deletes");
    QTest::addColumn<QString>("message");
    QTest::newRow("lower case with spaces") << u"  elimina  "_s << false << true << QString();
    QTest::newRow("longer word") << u"eliminare"_s << false << false << QString();
    QTest::newRow("nothing typed") << QString() << false << false << QString();
    QTest::newRow("owner with staff")
        << u"ELIMINA"_s << true << false
        << u"Ci sono ancora dipendenti attivi: revoca il loro accesso prima di eliminare l'account."_s;
}

void TestStaffScreens::deletionNeedsTheWord()
{
    QFETCH(QString, typed);
    QFETCH(bool, withStaff);
    QFETCH(bool, deletes);
    QFETCH(QString, message);
    // An owner alone may take the restaurant along; one with staff must revoke them first.
    StaffedRestaurant restaurant(m_ui.server());
    if (withStaff)
        restaurant.join(u"kitchen"_s, u"Tablet"_s, u"android"_s);
    QVERIFY(openSettings(restaurant.ownerEmail()));

    QQuickItem *field = openDialogField(u"deleteAccountRow"_s, u"confirmField"_s);
    QVERIFY(field);
    field->setProperty("text", typed);
    m_ui.screenshot(u"settings-delete"_s);
    m_ui.click(m_ui.findShown(u"dialogConfirm"_s));

    if (deletes) {
        QVERIFY(m_ui.waitForPage(u"authPage"_s));
        QCOMPARE(m_ui.program().router().location(), u"/auth"_s);
        QCOMPARE(joinRefusal(m_ui.server(), restaurant.joinCode()), u"RESTAURANT_NOT_FOUND"_s);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!field->isVisible(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(m_ui.program().messages().text(), message, 10000);
        // Asked through the page's own client, after whatever the page sent.
        awaited(m_ui.client().select(RestQuery(u"restaurants"_s).eq(u"id"_s, restaurant.restaurantId())));
        QCOMPARE(joinRefusal(m_ui.server(), restaurant.joinCode()), u"INVITATION_REQUIRED"_s);
        QCOMPARE(m_ui.page()->objectName(), u"settingsPage"_s);
        QVERIFY(m_ui.client().currentUser());
    }
}

// «Server» shows the address; the owner's change signs out first, then asks the
// program to reopen on «Collega il server».
void TestStaffScreens::ownerChangesTheServerAfterSigningOut()
{
    StaffedRestaurant restaurant(m_ui.server());
    QVERIFY(openSettings(restaurant.ownerEmail()));
    QQuickItem *row = m_ui.find(u"serverRow"_s);
    QVERIFY(row);
    QCOMPARE(row->property("subtitle").toString(), m_ui.server().baseUrl());
    m_ui.screenshot(u"settings-server"_s);

    m_ui.click(u"changeServerButton"_s);
    QTRY_VERIFY_WITH_TIMEOUT(m_ui.findText(u"Esci e cambia server"_s), 5000);
    m_ui.clickText(u"Esci e cambia server"_s);
    QTRY_COMPARE_WITH_TIMEOUT(m_serverChanges, 1, 10000);
    QVERIFY(!m_ui.client().currentUser());
}

void TestStaffScreens::choicesAreApplied()
{
    StaffedRestaurant restaurant(m_ui.server());
    QVERIFY(openSettings(restaurant.ownerEmail()));
    QQuickItem *device = m_ui.find(u"deviceRecogniser"_s);
    QQuickItem *cloud = m_ui.find(u"cloudRecogniser"_s);
    QVERIFY(device && cloud);
    QTRY_VERIFY_WITH_TIMEOUT(device->property("checked").toBool(), 5000);
    QVERIFY(!cloud->property("checked").toBool());

    m_ui.click(cloud);
    QTRY_VERIFY_WITH_TIMEOUT(cloud->property("checked").toBool(), 5000);
    QVERIFY(!device->property("checked").toBool());
    auto *content = m_ui.find(u"settingsContent"_s)->property("contentItem").value<QQuickItem *>();
    auto *column = content->property("contentItem").value<QQuickItem *>();
    content->setProperty("contentY", device->mapToItem(column, QPointF()).y() - 120);
    m_ui.screenshot(u"settings-audio"_s);
    content->setProperty("contentY", content->property("contentHeight").toReal() - content->height());
    m_ui.screenshot(u"settings-lower"_s);
    QCOMPARE(m_ui.program().state().read(preferencesProvider)->text(speechProviderKey).value_or(QString()), u"cloud"_s);

    // A theme segment applies at once.
    m_ui.click(m_ui.find(u"theme-Scuro"_s));
    QCOMPARE(m_ui.program().state().read(themeModeProvider), ThemeMode::dark);
    m_ui.click(m_ui.find(u"theme-Chiaro"_s));
    QCOMPARE(m_ui.program().state().read(themeModeProvider), ThemeMode::light);

    // The rows follow the stored value, whoever stores it.
    m_ui.program().state().read(preferencesProvider)->setText(speechProviderKey, u"device"_s);
    m_ui.program().state().invalidate(speechProviderPreferenceProvider);
    QTRY_VERIFY_WITH_TIMEOUT(device->property("checked").toBool(), 5000);
    QVERIFY(!cloud->property("checked").toBool());
}

QTEST_MAIN(TestStaffScreens)
#include "tst_staff_screens.moc"
