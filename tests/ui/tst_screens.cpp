#include "mail_outbox.h"
#include "screen_harness.h"
#include "server_process.h"
#include "task_failure.h"

#include "staffed_restaurant.h"

#include "core/errors/app_exception.h"
#include "core/preferences/preference_providers.h"
#include "core/router/router.h"
#include "core/supabase/session_store.h"
#include "features/auth/presentation/auth_page_controller.h"
#include "features/restaurant/application/restaurant_providers.h"
#include "features/tables/application/tables_providers.h"
#include "shared/ui/legal_document.h"
#include "shared/ui/message_bar.h"
#include "shell/home_page_controller.h"
#include "shell/program.h"
#include "shell/root_state.h"

#include <QDir>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QUuid>

#include <memory>

using namespace orvenna;
using namespace Qt::StringLiterals;

// The program's pages before and after signing in, with the real client and a real
// server (e-mail confirmation on).
class TestScreens : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void guardKeepsSignedOutUsersOut_data();
    void guardKeepsSignedOutUsersOut();
    void signInErrorsAppearInTheErrorBox();
    void registrationGoesThroughTheCodeToHome();
    void kitchenMemberAndNoRestaurant();
    void devicesAreTheOwnersToRevoke();
    void joinCodesTypedInLowerCase();
    void signInActionEndsTheSession();
    void replacedMessageGetsItsFullTime_data();
    void replacedMessageGetsItsFullTime();
    void greetingFollowsTheClockAndContentIsPulledToRefresh();
    void legalDocumentsShowNoPlaceholder_data();
    void legalDocumentsShowNoPlaceholder();
    // Last: it closes the program the others share.

private:
    // The owner of a restaurant of this test's own, signed in here on the home page. One
    // restaurant serves every test that needs one: the server limits sign-ins per address.
    StaffedRestaurant &ownerAtHome();

    ScreenHarness m_ui;
    std::unique_ptr<StaffedRestaurant> m_restaurant;
};

void TestScreens::initTestCase()
{
    QVERIFY(m_ui.start({u"--email-confirmation"_s, u"on"_s}));
    QVERIFY(m_ui.waitForPage(u"authPage"_s));
}

void TestScreens::cleanupTestCase()
{
    m_ui.stop();
}

void TestScreens::guardKeepsSignedOutUsersOut_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("page");
    QTest::newRow("kitchen") << u"/kitchen"_s << u"authPage"_s;
    QTest::newRow("home") << u"/home"_s << u"authPage"_s;
    QTest::newRow("privacy") << u"/legal/privacy"_s << u"legalPage"_s;
    QTest::newRow("terms") << u"/legal/terms"_s << u"legalPage"_s;
    QTest::newRow("join") << u"/join"_s << u"joinPage"_s;
}

void TestScreens::guardKeepsSignedOutUsersOut()
{
    QFETCH(QString, location);
    QFETCH(QString, page);
    m_ui.program().router().go(location);
    QVERIFY(m_ui.waitForPage(page));
    m_ui.screenshot(location.mid(1).replace(u'/', u'-'));
}

void TestScreens::signInErrorsAppearInTheErrorBox()
{
    m_ui.program().router().go(u"/auth"_s);
    QVERIFY(m_ui.waitForPage(u"authPage"_s));
    m_ui.screenshot(u"auth-signin"_s);
    m_ui.setText(u"emailField"_s, u"nessuno@example.it"_s);
    m_ui.setText(u"passwordField"_s, u"1234567"_s);
    m_ui.click(u"submitButton"_s);
    auto *controller = m_ui.page()->findChild<AuthPageController *>(u"authController"_s);
    QCOMPARE(controller->fieldErrors().value(u"password"_s).toString(), u"La password deve avere almeno 8 caratteri"_s);

    m_ui.setText(u"passwordField"_s, u"sbagliata123"_s);
    m_ui.click(u"submitButton"_s);
    QTRY_COMPARE_WITH_TIMEOUT(
        m_ui.find(u"errorBox"_s)->property("message").toString(), u"Email o password non corretti."_s, 10000);
    QVERIFY(m_ui.find(u"errorBox"_s)->isVisible());
    m_ui.screenshot(u"auth-signin-error"_s);
}

void TestScreens::registrationGoesThroughTheCodeToHome()
{
    m_ui.program().router().go(u"/auth"_s);
    QVERIFY(m_ui.waitForPage(u"authPage"_s));
    auto *controller = m_ui.page()->findChild<AuthPageController *>(u"authController"_s);
    controller->setAutomaticTicks(false);
    controller->setView(AuthPageController::View::Register);
    const QString email = uniqueEmail();
    m_ui.setText(u"restaurantNameField"_s, u"Trattoria da Gino"_s);
    m_ui.setText(u"ownerNameField"_s, u"Gino Rossi"_s);
    m_ui.setText(u"emailField"_s, u"  "_s + email.toUpper());
    m_ui.setText(u"passwordField"_s, ScreenHarness::password);
    m_ui.setText(u"confirmationField"_s, ScreenHarness::password);
    m_ui.screenshot(u"auth-register"_s);
    m_ui.click(u"submitButton"_s);
    QCOMPARE(controller->errorMessage(),
        u"Per creare un ristorante devi accettare i Termini d'uso e l'Informativa privacy."_s);
    m_ui.find(u"termsBox"_s)->setProperty("checked", true);
    m_ui.click(u"submitButton"_s);
    QTRY_COMPARE_WITH_TIMEOUT(controller->view(), AuthPageController::View::VerifyOtp, 10000);
    QCOMPARE(controller->pendingEmail(), email);
    // The code is typed straight away, without a click into its field.
    QTRY_VERIFY_WITH_TIMEOUT(
        m_ui.find(u"codeField"_s)->property("input").value<QQuickItem *>()->hasActiveFocus(), 5000);

    // The resend button waits 60 seconds, counted by the page's clock.
    QQuickItem *resend = m_ui.find(u"resendButton"_s);
    QCOMPARE(resend->property("text").toString(), u"Reinvia codice tra 60 s"_s);
    QVERIFY(!resend->isEnabled());
    m_ui.screenshot(u"auth-code"_s);
    for (int second = 0; second < 59; ++second)
        controller->tick();
    QCOMPARE(resend->property("text").toString(), u"Reinvia codice tra 1 s"_s);
    QVERIFY(!resend->isEnabled());
    controller->tick();
    QCOMPARE(resend->property("text").toString(), u"Reinvia codice"_s);
    QVERIFY(resend->isEnabled());

    m_ui.setText(u"codeField"_s, signupCode(m_ui.server()));
    m_ui.click(u"verifyButton"_s);
    QVERIFY(m_ui.waitForPage(u"homePage"_s));
    QTRY_COMPARE_WITH_TIMEOUT(
        m_ui.find(u"restaurantName"_s)->property("text").toString(), u"Trattoria da Gino"_s, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(m_ui.find(u"stepsCount"_s)->property("text").toString(), u"0 di 4 completati"_s, 10000);

    // One table later the first step is done.
    const QString restaurant = (*m_ui.program().state().read(restaurantSessionProvider).value())->restaurant.id;
    const QJsonObject table{{u"restaurant_id"_s, restaurant}, {u"table_number"_s, 1}};
    awaited(m_ui.client().insertSingle(u"tables"_s, table));
    m_ui.program().state().invalidate(tablesProvider, restaurant);
    QTRY_COMPARE_WITH_TIMEOUT(m_ui.find(u"stepsCount"_s)->property("text").toString(), u"1 di 4 completati"_s, 10000);
    QCOMPARE(m_ui.program().root()->syncedRestaurant(), restaurant);
    m_ui.screenshot(u"home-owner"_s);
}

void TestScreens::kitchenMemberAndNoRestaurant()
{
    // An owner elsewhere invites a cook, who joins from another machine…
    StaffedRestaurant restaurant(m_ui.server());
    const QString cookEmail = restaurant.join(u"kitchen"_s, u"Cucina"_s, u"windows"_s).currentUser()->email;
    SupabaseClient &owner = restaurant.owner();
    const QString restaurantId = restaurant.restaurantId();

    // …and signs in here: the kitchen is open to them, the dining room is not.
    m_ui.signInHere(cookEmail);
    auto *home = m_ui.page()->findChild<QObject *>(u"homeController"_s);
    QTRY_COMPARE_WITH_TIMEOUT(home->property("roleLabel").toString(), u"Cucina"_s, 10000);
    QVERIFY(!home->property("canEnterSala").toBool());
    QVERIFY(home->property("canEnterKitchen").toBool());
    QCOMPARE(home->property("firstSteps").value<RowListModel *>()->count(), 0);
    m_ui.screenshot(u"home-kitchen"_s);

    // Revoked, the cook has no restaurant any more.
    const QString member = awaited(owner.select(RestQuery(u"restaurant_members"_s, u"id"_s)
                                                    .eq(u"restaurant_id"_s, restaurantId)
                                                    .eq(u"role"_s, u"kitchen"_s)))
                               .first()
                               .toObject()
                               .value(u"id"_s)
                               .toString();
    const QJsonObject revoke{{u"restaurant_id"_s, restaurantId}, {u"member_id"_s, member}};
    awaited(owner.invoke(u"revoke-member"_s, revoke));
    QMetaObject::invokeMethod(home, "retry");
    QTRY_COMPARE_WITH_TIMEOUT(home->property("state").value<PageState::State>(), PageState::NoSession, 10000);
    QVERIFY(m_ui.program().root()->syncedRestaurant().isEmpty());
    m_ui.screenshot(u"home-no-restaurant"_s);
}

void TestScreens::joinCodesTypedInLowerCase()
{
    // A waiter invited elsewhere types both codes in lower case on the join page.
    StaffedRestaurant restaurant(m_ui.server());
    const QString invitation = restaurant.invite(u"dining_room"_s);
    awaited(m_ui.client().signOut());
    QVERIFY(m_ui.waitForPage(u"authPage"_s));
    m_ui.program().router().go(u"/join"_s);
    QVERIFY(m_ui.waitForPage(u"joinPage"_s));
    m_ui.type(u"restaurantCodeField"_s, restaurant.joinCode().toLower());
    m_ui.type(u"invitationCodeField"_s, invitation.toLower());
    QCOMPARE(m_ui.find(u"restaurantCodeField"_s)->property("text").toString(), restaurant.joinCode());
    QCOMPARE(m_ui.find(u"invitationCodeField"_s)->property("text").toString(), invitation);
    m_ui.setText(u"emailField"_s, uniqueEmail());
    m_ui.setText(u"passwordField"_s, ScreenHarness::password);
    m_ui.screenshot(u"join-filled"_s);
    m_ui.click(u"joinButton"_s);
    QVERIFY(m_ui.waitForPage(u"homePage"_s));
    auto *home = m_ui.page()->findChild<QObject *>(u"homeController"_s);
    QTRY_COMPARE_WITH_TIMEOUT(home->property("roleLabel").toString(), u"Sala"_s, 10000);
}

void TestScreens::devicesAreTheOwnersToRevoke()
{
    StaffedRestaurant restaurant(m_ui.server());
    const QString cookEmail = restaurant.join(u"kitchen"_s, u"Tablet cucina"_s, u"android"_s).currentUser()->email;
    restaurant.join(u"dining_room"_s, u"Cassa"_s, u"windows"_s);
    const auto openDevicesAs = [&](const QString &email) {
        m_ui.signInHere(email);
        m_ui.program().router().push(u"/settings/devices"_s);
        QVERIFY(m_ui.waitForPage(u"devicesPage"_s));
    };

    openDevicesAs(restaurant.ownerEmail());
    auto *devices
        = m_ui.page()->findChild<QObject *>(u"devicesController"_s)->property("devices").value<RowListModel *>();
    QTRY_COMPARE_WITH_TIMEOUT(devices->count(), 2, 10000);
    const auto valueOf = [devices](const QString &device, const QByteArray &role) {
        for (int row = 0; row < devices->count(); ++row) {
            const QModelIndex index = devices->index(row);
            if (devices->data(index, devices->roleNames().key("name")).toString() == device)
                return devices->data(index, devices->roleNames().key(role));
        }
        return QVariant();
    };
    QCOMPARE(valueOf(u"Tablet cucina"_s, "iconName").toString(), u"smartphone"_s);
    QCOMPARE(valueOf(u"Cassa"_s, "iconName").toString(), u"computer"_s);
    QVERIFY(valueOf(u"Cassa"_s, "detail").toString().startsWith(u"windows · ultimo accesso "_s));
    m_ui.screenshot(u"devices"_s);

    // Revoked through its button and the confirmation, the till stays listed as revoked.
    m_ui.click(u"revoke-Cassa"_s);
    m_ui.clickText(u"Revoca"_s);
    QTRY_VERIFY_WITH_TIMEOUT(valueOf(u"Cassa"_s, "revoked").toBool(), 10000);
    QVERIFY(!valueOf(u"Tablet cucina"_s, "revoked").toBool());

    // Anybody else is shown the door.
    openDevicesAs(cookEmail);
    QTRY_VERIFY_WITH_TIMEOUT(m_ui.find(u"notAllowed"_s) && m_ui.find(u"notAllowed"_s)->isVisible(), 10000);
}

void TestScreens::replacedMessageGetsItsFullTime_data()
{
    QTest::addColumn<bool>("waitsForTheUser");
    QTest::newRow("message") << false;
    QTest::newRow("error with an action") << true;
}

void TestScreens::replacedMessageGetsItsFullTime()
{
    QFETCH(bool, waitsForTheUser);
    const QQuickItem *bar = visualFind(
        m_ui.window()->contentItem(), [](QQuickItem *item) { return item->objectName() == u"messageBar"; });
    QVERIFY(bar);
    MessageBar &messages = m_ui.program().messages();
    // A second instead of four: the times below keep their proportions.
    constexpr int usualMs = 1000;
    messages.setUsualDuration(usualMs);
    messages.showMessage(u"Codice copiato"_s);
    QVERIFY(bar->isVisible());
    QTest::qWait(usualMs * 3 / 4);
    if (waitsForTheUser)
        messages.showAppError(std::make_exception_ptr(AppException::fromCode(u"FORBIDDEN"_s)));
    else
        messages.showMessage(u"Codice reinviato. Controlla la tua email."_s);

    // Past the end of the first message's time, well inside the second's.
    QTest::qWait(usualMs * 3 / 8);
    QVERIFY(bar->isVisible());
    if (waitsForTheUser) {
        QCOMPARE(bar->property("actionText").toString(), u"Contatta il titolare"_s);
        messages.dismiss();
    } else
        QTRY_VERIFY_WITH_TIMEOUT(!bar->isVisible(), 10000);
    QVERIFY(!bar->isVisible());
    messages.setUsualDuration(MessageBar::usualDuration);
}

// "Accedi" under an error the server's refusal of the session caused: the sign-in page
// opens (signed in still, the guard would send it back home), the session gone.
void TestScreens::signInActionEndsTheSession()
{
    StaffedRestaurant restaurant(m_ui.server());
    m_ui.signInHere(restaurant.ownerEmail());
    MessageBar &messages = m_ui.program().messages();
    messages.showAppError(std::make_exception_ptr(AppException::fromCode(u"UNAUTHORIZED"_s)));
    QCOMPARE(messages.actionText(), u"Accedi"_s);
    messages.trigger();
    QVERIFY(m_ui.waitForPage(u"authPage"_s));
    QVERIFY(!m_ui.client().currentUser());
    QCOMPARE(m_ui.program().router().location(), u"/auth"_s);
}

StaffedRestaurant &TestScreens::ownerAtHome()
{
    if (!m_restaurant)
        m_restaurant = std::make_unique<StaffedRestaurant>(m_ui.server());
    const std::optional<AuthUser> user = m_ui.client().currentUser();
    if (user && user->email.compare(m_restaurant->ownerEmail(), Qt::CaseInsensitive) == 0) {
        m_ui.program().router().go(u"/home"_s);
        m_ui.waitForPage(u"homePage"_s);
    } else {
        m_ui.signInHere(m_restaurant->ownerEmail());
    }
    return *m_restaurant;
}

void TestScreens::greetingFollowsTheClockAndContentIsPulledToRefresh()
{
    StaffedRestaurant &restaurant = ownerAtHome();
    auto *home = m_ui.controller<HomePageController>(u"homeController"_s);
    QVERIFY(home);
    // Shared with the page, which may read it after this test is over.
    const auto now = std::make_shared<QTime>(QTime::currentTime());
    home->setClock([now] { return *now; });

    struct Turn {
        QTime opened;
        QTime later;
        QString greeting;
    };
    const Turn turns[]{
        {QTime(9, 0), QTime(21, 0), u"Buonasera"_s},
        {QTime(11, 59), QTime(12, 0), u"Buon pomeriggio"_s},
        {QTime(17, 59), QTime(18, 0), u"Buonasera"_s},
    };
    for (const Turn &turn : turns) {
        *now = turn.opened;
        home->tick();
        QCOMPARE(m_ui.find(u"greeting"_s)->property("text").toString(), greetingAt(turn.opened));
        // The home page waits under the settings while the hour turns.
        m_ui.program().router().push(u"/settings"_s);
        QVERIFY(m_ui.waitForPage(u"settingsPage"_s));
        *now = turn.later;
        home->tick();
        m_ui.program().router().back();
        QVERIFY(m_ui.waitForPage(u"homePage"_s));
        QVERIFY2(
            m_ui.find(u"greeting"_s)->property("text").toString() == turn.greeting, qPrintable(turn.later.toString()));
        if (turn.later == QTime(21, 0))
            m_ui.screenshot(u"home-evening"_s);
    }

    // Renamed on another machine: this one shows the new name once the content is pulled down.
    const QString renamed = u"Osteria %1"_s.arg(QUuid::createUuid().toString(QUuid::Id128).left(6));
    awaited(restaurant.owner().update(
        RestQuery(u"restaurants"_s).eq(u"id"_s, restaurant.restaurantId()), {{u"name"_s, renamed}}));
    m_ui.pullDown(u"homeContent"_s);
    QTRY_COMPARE_WITH_TIMEOUT(m_ui.find(u"restaurantName"_s)->property("text").toString(), renamed, 10000);
    m_ui.screenshot(u"home-refreshed"_s);
}

void TestScreens::legalDocumentsShowNoPlaceholder_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<bool>("signedIn");
    QTest::newRow("terms of a restaurant") << u"/legal/terms"_s << true;
    QTest::newRow("privacy of a restaurant") << u"/legal/privacy"_s << true;
    QTest::newRow("terms before registering") << u"/legal/terms"_s << false;
    QTest::newRow("privacy before registering") << u"/legal/privacy"_s << false;
}

void TestScreens::legalDocumentsShowNoPlaceholder()
{
    QFETCH(QString, location);
    QFETCH(bool, signedIn);

    QString ownerEmail;
    if (signedIn) {
        // The owner gave the company and its VAT number, not yet the address or the PEC.
        StaffedRestaurant &restaurant = ownerAtHome();
        ownerEmail = restaurant.ownerEmail();
        const QJsonObject legal{
            {u"ragione_sociale"_s, u"Trattoria Rossi S.r.l."_s}, {u"partita_iva"_s, u"01234567890"_s}};
        awaited(restaurant.owner().update(RestQuery(u"restaurants"_s).eq(u"id"_s, restaurant.restaurantId()),
            {{u"settings"_s, QJsonObject{{u"legal"_s, legal}}}}));
        m_ui.program().state().invalidate(restaurantSessionProvider);
        m_ui.program().router().push(location);
    } else {
        // Signed out from a page of the signed in, which sends the user to sign in.
        m_ui.program().router().go(u"/home"_s);
        awaited(m_ui.client().signOut());
        QVERIFY(m_ui.waitForPage(u"authPage"_s));
        m_ui.program().router().go(location);
    }
    QVERIFY(m_ui.waitForPage(u"legalPage"_s));
    auto *document = m_ui.page()->findChild<LegalDocument *>();
    QVERIFY(document);
    QTRY_VERIFY(document->rowCount() > 10);
    const auto shownText = [document] {
        QString text;
        for (int row = 0; row < document->rowCount(); ++row)
            text += document->data(document->index(row), LegalDocument::TextRole).toString() + u'\n';
        return text;
    };
    if (signedIn) {
        QTRY_VERIFY(shownText().contains(u"Trattoria Rossi S.r.l."_s));
        QVERIFY(shownText().contains(u"01234567890"_s));
        QVERIFY(shownText().contains(ownerEmail, Qt::CaseInsensitive));
    }
    const QString text = shownText();
    QVERIFY2(!text.contains(u'[') && !text.contains(u"{{"_s), qPrintable(text));
    QVERIFY(text.contains(notGivenText));
    m_ui.screenshot(u"legal-%1-%2"_s.arg(location.section(u'/', -1), signedIn ? u"restaurant"_s : u"signed-out"_s));
}

QTEST_MAIN(TestScreens)
#include "tst_screens.moc"
