#include "mail_outbox.h"
#include "server_process.h"
#include "task_failure.h"

#include "staffed_restaurant.h"

#include "core/errors/app_exception.h"
#include "core/preferences/preference_providers.h"
#include "core/router/router.h"
#include "core/supabase/session_store.h"
#include "features/auth/presentation/auth_page_controller.h"
#include "features/restaurant/application/restaurant_session_provider.h"
#include "features/tables/application/tables_providers.h"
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

using namespace orvenna;
using namespace Qt::StringLiterals;

namespace {

const QString kPassword = u"Password123!"_s;

} // namespace

// The program's window with the real pages, the real client and a real server (e-mail
// confirmation on), as the desktop host would run it.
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
    void replacedMessageGetsItsFullTime_data();
    void replacedMessageGetsItsFullTime();
    void missingConfiguration();

private:
    QQuickItem *find(const QString &objectName) const;
    QQuickItem *page() const;
    void setText(const QString &field, const QString &text);
    // Types into the field key by key, as the user would.
    void type(const QString &field, const QString &text);
    void click(QQuickItem *item);
    void click(const QString &objectName) { click(find(objectName)); }
    // Saves the window in the light and in the dark theme.
    void screenshot(const QString &name);
    bool waitForPage(const QString &page);
    // Signs out whoever is in and signs `email` in through the sign-in page, up to home.
    void signInHere(const QString &email);

    std::unique_ptr<ServerProcess> m_server;
    QTemporaryDir m_storeDir;
    std::unique_ptr<FileSessionStore> m_store;
    std::unique_ptr<SupabaseClient> m_client;
    std::unique_ptr<Program> m_program;
    QQuickWindow *m_window = nullptr;
};

void TestScreens::initTestCase()
{
    m_server = std::make_unique<ServerProcess>(QStringList{u"--email-confirmation"_s, u"on"_s});
    QVERIFY(m_server->isRunning());
    m_store = std::make_unique<FileSessionStore>(m_storeDir.path());
    m_client = std::make_unique<SupabaseClient>(QUrl(m_server->baseUrl() + u'/'), m_server->publishableKey(), *m_store);
    QCoro::waitFor(m_client->restoreSession());
    m_program = std::make_unique<Program>(m_client.get());
    m_window = m_program->load(u"Main"_s);
    QVERIFY(m_window);
    m_window->setGeometry(10, 10, 1280, 720);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QVERIFY(waitForPage(u"authPage"_s));
    QDir().mkpath(qEnvironmentVariable("ORVENNA_SCREENSHOTS"));
}

void TestScreens::cleanupTestCase()
{
    m_program.reset();
}

namespace {

// The first item of the visual tree below `root` that passes `test`.
QQuickItem *visualFind(QQuickItem *root, const std::function<bool(QQuickItem *)> &test)
{
    for (QQuickItem *child : root->childItems()) {
        if (test(child))
            return child;
        if (QQuickItem *found = visualFind(child, test))
            return found;
    }
    return nullptr;
}

} // namespace

QQuickItem *TestScreens::page() const
{
    // The page on top of the stack, once no transition runs.
    const QQuickItem *stack
        = visualFind(m_window->contentItem(), [](QQuickItem *item) { return item->objectName() == u"pages"; });
    if (!stack || stack->property("busy").toBool())
        return nullptr;
    return stack->property("currentItem").value<QQuickItem *>();
}

QQuickItem *TestScreens::find(const QString &objectName) const
{
    QQuickItem *current = page();
    return current ? visualFind(current, [&](QQuickItem *item) { return item->objectName() == objectName; }) : nullptr;
}

bool TestScreens::waitForPage(const QString &name)
{
    // A location opened again replaces its page: wait for the new one.
    QTest::qWait(50);
    return QTest::qWaitFor([&] { return page() && page()->objectName() == name; }, 10000);
}

void TestScreens::setText(const QString &field, const QString &text)
{
    QQuickItem *item = find(field);
    QVERIFY2(item, qPrintable(field));
    item->setProperty("text", text);
}

void TestScreens::type(const QString &field, const QString &text)
{
    QQuickItem *item = find(field);
    QVERIFY2(item, qPrintable(field));
    auto *input = item->property("input").value<QQuickItem *>();
    input->forceActiveFocus();
    QVERIFY(input->hasActiveFocus());
    for (const QChar key : text)
        QTest::keyClick(m_window, key.toLatin1());
}

void TestScreens::signInHere(const QString &email)
{
    awaited(m_client->signOut());
    QVERIFY(waitForPage(u"authPage"_s));
    setText(u"emailField"_s, email);
    setText(u"passwordField"_s, kPassword);
    click(u"submitButton"_s);
    QVERIFY(waitForPage(u"homePage"_s));
}

void TestScreens::click(QQuickItem *item)
{
    QVERIFY(item);
    QVERIFY(item->isEnabled());
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    if (m_window->contentItem()->contains(centre))
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centre.toPoint());
    else // below the fold: pressed as the keyboard would
        QMetaObject::invokeMethod(item, "clicked");
}

void TestScreens::screenshot(const QString &name)
{
    const QString folder = qEnvironmentVariable("ORVENNA_SCREENSHOTS");
    for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
        m_program->state().set(themeModeProvider, mode);
        QTest::qWait(450); // entrance animations and the theme change settle
        const QImage image = m_window->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(folder + u'/' + name + (mode == ThemeMode::dark ? u"-dark.png"_s : u"-light.png"_s)));
    }
    m_program->state().set(themeModeProvider, ThemeMode::light);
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
    m_program->router().go(location);
    QVERIFY(waitForPage(page));
    screenshot(location.mid(1).replace(u'/', u'-'));
}

void TestScreens::signInErrorsAppearInTheErrorBox()
{
    m_program->router().go(u"/auth"_s);
    QVERIFY(waitForPage(u"authPage"_s));
    screenshot(u"auth-signin"_s);
    setText(u"emailField"_s, u"nessuno@example.it"_s);
    setText(u"passwordField"_s, u"1234567"_s);
    click(u"submitButton"_s);
    auto *controller = page()->findChild<AuthPageController *>(u"authController"_s);
    QCOMPARE(controller->fieldErrors().value(u"password"_s).toString(), u"La password deve avere almeno 8 caratteri"_s);

    setText(u"passwordField"_s, u"sbagliata123"_s);
    click(u"submitButton"_s);
    QTRY_COMPARE_WITH_TIMEOUT(
        find(u"errorBox"_s)->property("message").toString(), u"Email o password non corretti."_s, 10000);
    QVERIFY(find(u"errorBox"_s)->isVisible());
    screenshot(u"auth-signin-error"_s);
}

void TestScreens::registrationGoesThroughTheCodeToHome()
{
    m_program->router().go(u"/auth"_s);
    QVERIFY(waitForPage(u"authPage"_s));
    auto *controller = page()->findChild<AuthPageController *>(u"authController"_s);
    controller->setAutomaticTicks(false);
    controller->setView(AuthPageController::View::Register);
    const QString email = uniqueEmail();
    setText(u"restaurantNameField"_s, u"Trattoria da Gino"_s);
    setText(u"ownerNameField"_s, u"Gino Rossi"_s);
    setText(u"emailField"_s, u"  "_s + email.toUpper());
    setText(u"passwordField"_s, kPassword);
    setText(u"confirmationField"_s, kPassword);
    screenshot(u"auth-register"_s);
    click(u"submitButton"_s);
    QCOMPARE(controller->errorMessage(),
        u"Per creare un ristorante devi accettare i Termini d'uso e l'Informativa privacy."_s);
    find(u"termsBox"_s)->setProperty("checked", true);
    click(u"submitButton"_s);
    QTRY_COMPARE_WITH_TIMEOUT(controller->view(), AuthPageController::View::VerifyOtp, 10000);
    QCOMPARE(controller->pendingEmail(), email);
    // The code is typed straight away, without a click into its field.
    QTRY_VERIFY_WITH_TIMEOUT(find(u"codeField"_s)->property("input").value<QQuickItem *>()->hasActiveFocus(), 5000);

    // The resend button waits 60 seconds, counted by the page's clock.
    QQuickItem *resend = find(u"resendButton"_s);
    QCOMPARE(resend->property("text").toString(), u"Reinvia codice tra 60 s"_s);
    QVERIFY(!resend->isEnabled());
    screenshot(u"auth-code"_s);
    for (int second = 0; second < 59; ++second)
        controller->tick();
    QCOMPARE(resend->property("text").toString(), u"Reinvia codice tra 1 s"_s);
    QVERIFY(!resend->isEnabled());
    controller->tick();
    QCOMPARE(resend->property("text").toString(), u"Reinvia codice"_s);
    QVERIFY(resend->isEnabled());

    setText(u"codeField"_s, signupCode(*m_server));
    click(u"verifyButton"_s);
    QVERIFY(waitForPage(u"homePage"_s));
    QTRY_COMPARE_WITH_TIMEOUT(find(u"restaurantName"_s)->property("text").toString(), u"Trattoria da Gino"_s, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(find(u"stepsCount"_s)->property("text").toString(), u"0 di 4 completati"_s, 10000);

    // One table later the first step is done.
    const QString restaurant = (*m_program->state().read(restaurantSessionProvider).value())->restaurant.id;
    const QJsonObject table{{u"restaurant_id"_s, restaurant}, {u"table_number"_s, 1}};
    awaited(m_client->insertSingle(u"tables"_s, table));
    m_program->state().invalidate(tablesProvider, restaurant);
    QTRY_COMPARE_WITH_TIMEOUT(find(u"stepsCount"_s)->property("text").toString(), u"1 di 4 completati"_s, 10000);
    QCOMPARE(m_program->root()->syncedRestaurant(), restaurant);
    screenshot(u"home-owner"_s);
}

void TestScreens::kitchenMemberAndNoRestaurant()
{
    // An owner elsewhere invites a cook, who joins from another machine…
    StaffedRestaurant restaurant(*m_server);
    const QString cookEmail = restaurant.join(u"kitchen"_s, u"Cucina"_s, u"windows"_s).currentUser()->email;
    SupabaseClient &owner = restaurant.owner();
    const QString restaurantId = restaurant.restaurantId();

    // …and signs in here: the kitchen is open to them, the dining room is not.
    signInHere(cookEmail);
    auto *home = page()->findChild<QObject *>(u"homeController"_s);
    QTRY_COMPARE_WITH_TIMEOUT(home->property("roleLabel").toString(), u"Cucina"_s, 10000);
    QVERIFY(!home->property("canEnterSala").toBool());
    QVERIFY(home->property("canEnterKitchen").toBool());
    QCOMPARE(home->property("firstSteps").value<RowListModel *>()->count(), 0);
    screenshot(u"home-kitchen"_s);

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
    QTRY_COMPARE_WITH_TIMEOUT(
        home->property("state").value<HomePageController::State>(), HomePageController::State::NoRestaurant, 10000);
    QVERIFY(m_program->root()->syncedRestaurant().isEmpty());
    screenshot(u"home-no-restaurant"_s);
}

void TestScreens::joinCodesTypedInLowerCase()
{
    // A waiter invited elsewhere types both codes in lower case on the join page.
    StaffedRestaurant restaurant(*m_server);
    const QString invitation = restaurant.invite(u"dining_room"_s);
    awaited(m_client->signOut());
    QVERIFY(waitForPage(u"authPage"_s));
    m_program->router().go(u"/join"_s);
    QVERIFY(waitForPage(u"joinPage"_s));
    type(u"restaurantCodeField"_s, restaurant.joinCode().toLower());
    type(u"invitationCodeField"_s, invitation.toLower());
    QCOMPARE(find(u"restaurantCodeField"_s)->property("text").toString(), restaurant.joinCode());
    QCOMPARE(find(u"invitationCodeField"_s)->property("text").toString(), invitation);
    setText(u"emailField"_s, uniqueEmail());
    setText(u"passwordField"_s, kPassword);
    screenshot(u"join-filled"_s);
    click(u"joinButton"_s);
    QVERIFY(waitForPage(u"homePage"_s));
    auto *home = page()->findChild<QObject *>(u"homeController"_s);
    QTRY_COMPARE_WITH_TIMEOUT(home->property("roleLabel").toString(), u"Sala"_s, 10000);
}

void TestScreens::devicesAreTheOwnersToRevoke()
{
    StaffedRestaurant restaurant(*m_server);
    const QString cookEmail = restaurant.join(u"kitchen"_s, u"Tablet cucina"_s, u"android"_s).currentUser()->email;
    restaurant.join(u"dining_room"_s, u"Cassa"_s, u"windows"_s);
    const auto openDevicesAs = [&](const QString &email) {
        signInHere(email);
        m_program->router().push(u"/settings/devices"_s);
        QVERIFY(waitForPage(u"devicesPage"_s));
    };

    openDevicesAs(restaurant.ownerEmail());
    auto *devices = page()->findChild<QObject *>(u"devicesController"_s)->property("devices").value<RowListModel *>();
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
    screenshot(u"devices"_s);

    // Revoked through its button and the confirmation, the till stays listed as revoked.
    click(u"revoke-Cassa"_s);
    QQuickItem *confirm = nullptr;
    QTRY_VERIFY((confirm = visualFind(m_window->contentItem(), [](QQuickItem *item) {
        return item->property("text").toString() == u"Revoca" && item->isVisible();
    })));
    click(confirm);
    QTRY_VERIFY_WITH_TIMEOUT(valueOf(u"Cassa"_s, "revoked").toBool(), 10000);
    QVERIFY(!valueOf(u"Tablet cucina"_s, "revoked").toBool());

    // Anybody else is shown the door.
    openDevicesAs(cookEmail);
    QTRY_VERIFY_WITH_TIMEOUT(find(u"notAllowed"_s) && find(u"notAllowed"_s)->isVisible(), 10000);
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
    const QQuickItem *bar
        = visualFind(m_window->contentItem(), [](QQuickItem *item) { return item->objectName() == u"messageBar"; });
    QVERIFY(bar);
    MessageBar &messages = m_program->messages();
    messages.showMessage(u"Codice copiato"_s);
    QVERIFY(bar->isVisible());
    QTest::qWait(3000);
    if (waitsForTheUser)
        messages.showAppError(std::make_exception_ptr(AppException::fromCode(u"FORBIDDEN"_s)));
    else
        messages.showMessage(u"Codice reinviato. Controlla la tua email."_s);

    // Past the end of the first message's 4 seconds, well inside the second's.
    QTest::qWait(1500);
    QVERIFY(bar->isVisible());
    if (waitsForTheUser) {
        QCOMPARE(bar->property("actionText").toString(), u"Contatta il titolare"_s);
        messages.dismiss();
    } else
        QTRY_VERIFY_WITH_TIMEOUT(!bar->isVisible(), 10000);
    QVERIFY(!bar->isVisible());
}

void TestScreens::missingConfiguration()
{
    // A build without a backend: the program made the way the host makes it then.
    m_program.reset();
    Program program(nullptr);
    QQuickWindow *window = program.load(u"MissingConfigurationApp"_s);
    QVERIFY(window);
    window->setGeometry(10, 10, 1280, 720);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QStringList shown;
    visualFind(window->contentItem(), [&shown](QQuickItem *item) {
        const QVariant text = item->property("text");
        if (item->isVisible() && text.isValid())
            shown.append(text.toString());
        return false;
    });
    QVERIFY2(shown.contains(u"Configurazione Supabase mancante"_s), qPrintable(shown.join(u" | "_s)));
    QVERIFY(std::any_of(shown.begin(), shown.end(), [](const QString &text) {
        return text.contains(u"-DSUPABASE_URL="_s) && text.contains(u"-DSUPABASE_ANON_KEY="_s);
    }));
    QTest::qWait(300);
    QVERIFY(window->grabWindow().save(qEnvironmentVariable("ORVENNA_SCREENSHOTS") + u"/missing-configuration.png"_s));
}

QTEST_MAIN(TestScreens)
#include "tst_screens.moc"
