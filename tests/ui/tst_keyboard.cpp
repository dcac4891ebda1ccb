#include "mail_outbox.h"
#include "screen_harness.h"
#include "scripted_speech_engine.h"
#include "task_failure.h"

#include "core/supabase/rest_query.h"
#include "features/auth/presentation/auth_page_controller.h"
#include "features/menu/application/menu_providers.h"
#include "features/restaurant/application/restaurant_providers.h"
#include "features/speech/application/speech_providers.h"
#include "features/tables/application/tables_providers.h"

#include <QJsonArray>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QUuid>

using namespace orvenna;
using namespace Qt::StringLiterals;

// A new owner with no mouse: registers a restaurant and sends an order with Tab, Space,
// Enter and typing alone, in a window of 1280 × 720 where every stop of the focus
// scrolls into view.
class TestKeyboard : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void registration();
    void order();

private:
    QQuickItem *focused() const { return m_ui.window()->activeFocusItem(); }
    // The focused item or the control holding it (a form field's text input) is called `name`.
    bool focusIn(const QString &name) const;
    // One Tab: the focus lands on `name`, in view.
    void tabOnceTo(const QString &name);
    // Tabs until the focus lands on `name`, each stop in view.
    void tabTo(const QString &name);
    void press(Qt::Key key) { QTest::keyClick(m_ui.window(), key); }
    void typeText(const QString &text)
    {
        for (const QChar key : text)
            QTest::keyClick(m_ui.window(), key.toLatin1());
    }
    void verifyFocusInView() const;
    QString fieldText(const QString &name) const { return m_ui.find(name)->property("text").toString(); }

    ScreenHarness m_ui;
    QString m_restaurant;
};

void TestKeyboard::initTestCase()
{
    // The kitchen is visited: its voice is a scripted one, not the machine's.
    auto tts = std::make_shared<TtsService>(std::make_unique<ScriptedEngine>());
    QVERIFY(m_ui.start({u"--email-confirmation"_s, u"on"_s}, [tts](Program &program) {
        program.state().overrideWith(
            ttsServiceProvider, Provider<std::shared_ptr<TtsService>>([tts](Ref) { return tts; }));
    }));
    QVERIFY(m_ui.waitForPage(u"authPage"_s));
}

void TestKeyboard::cleanupTestCase()
{
    m_ui.stop();
}

bool TestKeyboard::focusIn(const QString &name) const
{
    for (QQuickItem *item = focused(); item; item = item->parentItem())
        if (item->objectName() == name)
            return true;
    return false;
}

void TestKeyboard::verifyFocusInView() const
{
    QQuickItem *item = focused();
    QVERIFY(item);
    const QRectF shown(QPointF(0, 0), m_ui.window()->size());
    const QRectF shape = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    QVERIFY2(shown.contains(shape),
        qPrintable(u"%1 at %2,%3 %4×%5 is out of view"_s.arg(QString::fromLatin1(item->metaObject()->className()))
                .arg(shape.x())
                .arg(shape.y())
                .arg(shape.width())
                .arg(shape.height())));
}

void TestKeyboard::tabOnceTo(const QString &name)
{
    press(Qt::Key_Tab);
    QTRY_VERIFY2_WITH_TIMEOUT(focusIn(name), qPrintable(name), 2000);
    QTest::qWait(100); // the page scrolls as the focus moves
    verifyFocusInView();
}

void TestKeyboard::tabTo(const QString &name)
{
    for (int stop = 0; stop < 60 && !focusIn(name); ++stop) {
        press(Qt::Key_Tab);
        QTest::qWait(20);
    }
    QVERIFY2(focusIn(name), qPrintable(u"Tab never reached "_s + name));
    // The page scrolls as the focus moves; the last stop settles in view.
    QTest::qWait(100);
    verifyFocusInView();
}

void TestKeyboard::registration()
{
    auto *controller = m_ui.page()->findChild<AuthPageController *>(u"authController"_s);
    controller->setAutomaticTicks(false);
    // The test server listens on plain http: the page does not call that encrypted.
    QCOMPARE(m_ui.find(u"connectionNote"_s)->property("text").toString(),
        u"Connessione non cifrata · i dati restano nel tuo ristorante"_s);
    tabTo(u"registerTab"_s);
    press(Qt::Key_Space);
    QCOMPARE(controller->view(), AuthPageController::View::Register);
    // Nothing typed, nothing judged.
    QCOMPARE(m_ui.find(u"strengthMeter"_s)->property("label").toString(), QString());

    const QString email = u"tastiera-"_s + QUuid::createUuid().toString(QUuid::Id128).left(10) + u"@example.it"_s;
    tabTo(u"restaurantNameField"_s);
    typeText(u"Osteria dei Tasti"_s);
    tabOnceTo(u"ownerNameField"_s);
    typeText(u"Ada Rossi"_s);
    tabOnceTo(u"phoneField"_s);
    tabOnceTo(u"emailField"_s);
    typeText(email);
    tabOnceTo(u"passwordField"_s);
    typeText(ScreenHarness::password);
    QVERIFY(!m_ui.find(u"strengthMeter"_s)->property("label").toString().isEmpty());
    // From the password, Tab goes to its confirmation, and what is typed lands there.
    tabOnceTo(u"confirmationField"_s);
    typeText(ScreenHarness::password);
    QCOMPARE(fieldText(u"passwordField"_s), ScreenHarness::password);
    QCOMPARE(fieldText(u"confirmationField"_s), ScreenHarness::password);
    m_ui.screenshot(u"keyboard-register"_s);

    tabTo(u"termsBox"_s);
    press(Qt::Key_Space);
    QVERIFY(m_ui.find(u"termsBox"_s)->property("checked").toBool());
    tabTo(u"submitButton"_s);
    press(Qt::Key_Space);
    QTRY_COMPARE_WITH_TIMEOUT(controller->view(), AuthPageController::View::VerifyOtp, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(focusIn(u"codeField"_s), 5000);
    typeText(signupCode(m_ui.server()));
    press(Qt::Key_Return);
    QVERIFY(m_ui.waitForPage(u"homePage"_s));
    QTRY_VERIFY_WITH_TIMEOUT(m_ui.program().state().read(restaurantSessionProvider).value().has_value()
            && m_ui.program().state().read(restaurantSessionProvider).value()->has_value(),
        10000);
    m_restaurant = (*m_ui.program().state().read(restaurantSessionProvider).value())->restaurant.id;
}

void TestKeyboard::order()
{
    QVERIFY2(!m_restaurant.isEmpty(), "the registration comes first");
    const auto insert = [this](const QString &table, const QJsonObject &row) {
        return awaited(m_ui.client().insertSingle(table, row)).value(u"id"_s).toString();
    };
    // The menu's first step, still to do, leads where dishes are made: the kitchen's menu.
    QTRY_VERIFY_WITH_TIMEOUT(m_ui.find(u"step-Prepara il menu"_s), 10000);
    tabTo(u"step-Prepara il menu"_s);
    press(Qt::Key_Space);
    QVERIFY(m_ui.waitForPage(u"kitchenShell"_s));
    QCOMPARE(m_ui.find(u"kitchenTabs"_s)->property("currentIndex").toInt(), 1);
    tabTo(u"backButton"_s);
    press(Qt::Key_Space);
    QVERIFY(m_ui.waitForPage(u"homePage"_s));

    // A table and a dish, as the owner would have made them there.
    insert(u"tables"_s, {{u"restaurant_id"_s, m_restaurant}, {u"table_number"_s, 1}, {u"capacity"_s, 2}});
    const QString category = insert(u"categories"_s, {{u"restaurant_id"_s, m_restaurant}, {u"name"_s, u"Primi"_s}});
    insert(u"menu_items"_s, {{u"restaurant_id"_s, m_restaurant}, {u"category_id"_s, category},
                                {u"name"_s, u"Carbonara"_s}, {u"price"_s, 12.5}});
    m_ui.program().state().invalidate(tablesProvider, m_restaurant);
    m_ui.program().state().invalidate(menuCatalogProvider, m_restaurant);

    tabTo(u"department-sala"_s);
    press(Qt::Key_Space);
    QVERIFY(m_ui.waitForPage(u"salaShell"_s));
    tabTo(u"tab-Ordine"_s);
    press(Qt::Key_Space);
    QTRY_VERIFY_WITH_TIMEOUT(m_ui.find(u"table-1"_s) && m_ui.find(u"table-1"_s)->isVisible(), 10000);
    tabTo(u"table-1"_s);
    press(Qt::Key_Space);
    QTRY_VERIFY_WITH_TIMEOUT(m_ui.find(u"table-1"_s)->property("selected").toBool(), 5000);
    tabTo(u"dishSearch"_s);
    typeText(u"carbonara"_s);
    press(Qt::Key_Return); // the first dish found goes in
    QTRY_VERIFY_WITH_TIMEOUT(m_ui.find(u"line-0"_s), 5000);
    m_ui.screenshot(u"keyboard-order"_s);

    tabTo(u"sendButton"_s);
    press(Qt::Key_Space);
    QTRY_VERIFY_WITH_TIMEOUT(m_ui.findText(u"Conferma ordine"_s), 5000);
    tabTo(u"dialogConfirm"_s);
    press(Qt::Key_Space);
    QTRY_VERIFY_WITH_TIMEOUT(m_ui.findText(u"Ordine inviato"_s), 10000);
    const QJsonArray orders = awaited(
        m_ui.client().select(RestQuery(u"orders"_s, u"id, order_items(quantity)"_s).eq(u"restaurant_id"_s, m_restaurant)));
    QCOMPARE(orders.size(), 1);

    // Home counts the order sent without being read again by hand.
    press(Qt::Key_Escape);
    tabTo(u"backButton"_s);
    press(Qt::Key_Space);
    QVERIFY(m_ui.waitForPage(u"homePage"_s));
    QTRY_COMPARE_WITH_TIMEOUT(m_ui.find(u"stepsCount"_s)->property("text").toString(), u"3 di 4 completati"_s, 10000);
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
