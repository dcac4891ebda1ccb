#include "screen_harness.h"
#include "scripted_connectivity.h"
#include "staffed_restaurant.h"
#include "task_failure.h"

#include "core/router/router.h"
#include "core/theme/status_colors.h"
#include "data/local/operation_payload.h"
#include "data/sync/sync_providers.h"
#include "features/orders/application/order_draft_controller.h"
#include "features/orders/application/orders_providers.h"
#include "features/orders/data/orders_repository.h"
#include "features/orders/presentation/offline_queue_controller.h"
#include "features/orders/presentation/order_create_page_controller.h"
#include "features/orders/presentation/outgoing_orders_page_controller.h"
#include "features/restaurant/application/restaurant_providers.h"
#include "features/restaurant/data/restaurant_repository.h"
#include "features/restaurant/presentation/department_shell_controller.h"
#include "features/settings/presentation/settings_page_controller.h"
#include "shared/ui/message_bar.h"

#include <QColor>
#include <QJsonArray>
#include <QTest>

using namespace orvenna;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// The dining room with a real restaurant on a real server: the shell's tabs, an order
// from the table to the kitchen (online and offline), and the departures the kitchen
// sends back, seen by the program as another client puts them out.
class TestSalaScreens : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void shellOpensTheTabOfItsLocation_data();
    void shellOpensTheTabOfItsLocation();
    void orderGoesFromTheTableToTheKitchen();
    void orderTakenOfflineIsSentOnceBack();
    void departuresArriveAndAreTakenCareOf();
    void waitColourFollowsTheThresholds_data();
    void waitColourFollowsTheThresholds();
    void thresholdStoredAsTextIsRepaired();
    void queueShowsWhatTheKitchenHasNotGot();
    void kitchenStaffStayOut();

private:
    OrderCreatePageController *orderPage() const;
    OutgoingOrdersPageController *outgoingPage() const;
    void openSala(int tab);
    // Sends `dish` for the table with the server killed and no network: "Ordine in coda".
    void sendWithTheServerAway(const QString &table, const QString &dish);
    // The colour of the one departure `seconds` after it left the kitchen, with
    // `thresholds` stored in the restaurant's settings.
    QColor waitColourWith(const QJsonObject &thresholds, int seconds);
    // The item called `name` inside the item called `container` on the page.
    QJsonArray serverOrders();
    QString insert(const QString &table, const QJsonObject &row);

    ScreenHarness m_ui;
    std::shared_ptr<ScriptedConnectivity> m_network = std::make_shared<ScriptedConnectivity>();
    std::unique_ptr<StaffedRestaurant> m_restaurant;
    std::unique_ptr<OrdersRepository> m_kitchen;
    QString m_tableFour;
};

void TestSalaScreens::initTestCase()
{
    // A fixed address, so the server can come back where the program left it.
    const QStringList server{u"--listen"_s, u"127.0.0.1:%1"_s.arg(freePort())};
    QVERIFY(m_ui.start(server, [this](Program &program) {
        program.state().overrideWith(connectivityMonitorProvider,
            Provider<std::shared_ptr<ConnectivityMonitor>>([network = m_network](Ref) { return network; }));
    }));
    m_restaurant = std::make_unique<StaffedRestaurant>(m_ui.server());
    m_kitchen = std::make_unique<OrdersRepository>(m_restaurant->join(u"kitchen"_s, u"Pass"_s, u"linux"_s));

    const QString id = m_restaurant->restaurantId();
    m_tableFour = insert(u"tables"_s, {{u"restaurant_id"_s, id}, {u"table_number"_s, 4}, {u"capacity"_s, 6}});
    insert(u"tables"_s, {{u"restaurant_id"_s, id}, {u"table_number"_s, 2}, {u"capacity"_s, 2}});
    insert(u"tables"_s, {{u"restaurant_id"_s, id}, {u"table_number"_s, 9}, {u"active"_s, false}});
    const QString first = insert(u"categories"_s, {{u"restaurant_id"_s, id}, {u"name"_s, u"Primi"_s}});
    const QString sweets = insert(u"categories"_s, {{u"restaurant_id"_s, id}, {u"name"_s, u"Dolci"_s}});
    const auto dish = [&](const QString &category, const QString &name, double price, bool available, bool active) {
        return insert(u"menu_items"_s,
            {{u"restaurant_id"_s, id}, {u"category_id"_s, category}, {u"name"_s, name}, {u"price"_s, price},
                {u"available"_s, available}, {u"active"_s, active}});
    };
    m_restaurant->linkAllergens(dish(first, u"Carbonara"_s, 12.5, true, true), {u"glutine"_s, u"latte"_s});
    dish(first, u"Lasagna"_s, 11, false, true);
    dish(first, u"Gricia"_s, 11, true, false);
    dish(sweets, u"Tiramisù"_s, 6, true, true);

    QVERIFY(m_ui.waitForPage(u"authPage"_s));
    m_ui.signInHere(m_restaurant->ownerEmail());
}

void TestSalaScreens::cleanupTestCase()
{
    m_ui.stop();
}

QString TestSalaScreens::insert(const QString &table, const QJsonObject &row)
{
    return awaited(m_restaurant->owner().insertSingle(table, row)).value(u"id"_s).toString();
}

OrderCreatePageController *TestSalaScreens::orderPage() const
{
    return m_ui.controller<OrderCreatePageController>(u"orderController"_s);
}

OutgoingOrdersPageController *TestSalaScreens::outgoingPage() const
{
    return m_ui.controller<OutgoingOrdersPageController>(u"outgoingController"_s);
}

void TestSalaScreens::openSala(int tab)
{
    m_ui.program().router().go(u"/sala?tab=%1"_s.arg(tab));
    QVERIFY(m_ui.waitForPage(u"salaShell"_s));
}

void TestSalaScreens::sendWithTheServerAway(const QString &table, const QString &dish)
{
    m_ui.click(u"table-"_s + table);
    QTRY_VERIFY_WITH_TIMEOUT(m_ui.find(u"pickerAdd-"_s + dish), 10000);
    m_ui.click(u"pickerAdd-"_s + dish);
    m_ui.server().kill();
    m_network->report({ConnectionKind::none});
    m_ui.click(u"sendButton"_s);
    m_ui.click(m_ui.findShown(u"dialogConfirm"_s));
    QTRY_VERIFY_WITH_TIMEOUT(m_ui.findText(u"Ordine in coda"_s), 10000);
    // The confirmation fades out: its button must not be the one found next.
    QTRY_VERIFY(!m_ui.findText(u"Conferma ordine"_s));
}

QColor TestSalaScreens::waitColourWith(const QJsonObject &thresholds, int seconds)
{
    const QString restaurant = m_restaurant->restaurantId();
    awaited(RestaurantRepository(m_restaurant->owner())
                .updateSettings(restaurant, {{u"outgoing_thresholds"_s, thresholds}}));
    m_ui.program().state().invalidate(restaurantSessionProvider);
    openSala(2);
    OutgoingOrdersPageController *outgoing = outgoingPage();
    RowListModel *cards = outgoing->departures();
    const auto stored = [&] {
        const auto session = knownRestaurantSession(m_ui.program().state());
        return session && session->restaurant.settings.value(u"outgoing_thresholds"_s) == thresholds;
    };
    if (!QTest::qWaitFor([&] { return cards->count() == 1 && stored(); }, 10000))
        return {};

    // The clock moves, the data does not: the next tick recolours the card.
    const QDateTime created
        = m_ui.program().state().read(openDeparturesProvider, restaurant).value()->items.first().createdAt;
    outgoing->setClock([created, seconds] { return created.addSecs(seconds); });
    outgoing->tick();
    // The page draws the level in the theme's tone (the test runs in the light theme).
    const StatusColors status = statusColors(Brightness::Light);
    const QList<QColor> byLevel{status.success, status.warning, status.danger};
    return byLevel.value(cards->data(cards->index(0), cards->roleNames().key("waitLevel")).toInt());
}

QJsonArray TestSalaScreens::serverOrders()
{
    return awaited(m_restaurant->owner().select(RestQuery(
        u"orders"_s, u"id, order_number, covers, order_items(quantity, order_item_modifications(type, value))"_s)
                                                    .eq(u"restaurant_id"_s, m_restaurant->restaurantId())
                                                    .order(u"order_number"_s, true)));
}

void TestSalaScreens::shellOpensTheTabOfItsLocation_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("title");
    QTest::newRow("no tab") << u"/sala"_s << 0 << u"Menu"_s;
    QTest::newRow("not a number") << u"/sala?tab=due"_s << 0 << u"Menu"_s;
    QTest::newRow("outgoing") << u"/sala?tab=2"_s << 2 << u"Ordini in uscita"_s;
    QTest::newRow("past the last") << u"/sala?tab=7"_s << 3 << u"Tavoli"_s;
}

void TestSalaScreens::shellOpensTheTabOfItsLocation()
{
    QFETCH(QString, location);
    QFETCH(int, tab);
    QFETCH(QString, title);
    m_ui.program().router().go(location);
    QVERIFY(m_ui.waitForPage(u"salaShell"_s));
    auto *shell = m_ui.controller<DepartmentShellController>(u"salaController"_s);
    QTRY_VERIFY(shell->accessible());
    QCOMPARE(shell->tab(), tab);
    QCOMPARE(m_ui.find(u"salaTabs"_s)->property("currentIndex").toInt(), tab);
    QCOMPARE(shell->title(), title);
}

void TestSalaScreens::orderGoesFromTheTableToTheKitchen()
{
    openSala(1);
    OrderCreatePageController *order = orderPage();
    QTRY_COMPARE_WITH_TIMEOUT(order->state(), PageState::Ready, 10000);
    // Archived dishes are listed too.
    QTRY_COMPARE_WITH_TIMEOUT(m_ui.find(u"pickerDishList"_s)->property("count").toInt(), 4, 10000);
    // Nothing chosen: no voice order, no sending.
    QVERIFY(!m_ui.find(u"voiceOrderButton"_s)->isEnabled());
    QVERIFY(!m_ui.find(u"sendButton"_s)->isEnabled());
    QVERIFY(!m_ui.find(u"table-9"_s)->isEnabled());
    // The dish's allergens beside it, as the kitchen will see them.
    QTRY_VERIFY(m_ui.within(u"pickerDish-Carbonara"_s, u"allergen-Glutine"_s));
    QVERIFY(m_ui.within(u"pickerDish-Carbonara"_s, u"allergen-Latte"_s));
    QVERIFY(!m_ui.within(u"pickerDish-Tiramisù"_s, u"allergen-Glutine"_s));
    m_ui.screenshot(u"sala-order-empty"_s);
    // Finished in the kitchen, the dish cannot be added here without a click, then comes back.
    const auto addable = [this](bool expected) {
        const QQuickItem *dish = m_ui.find(u"pickerDish-Tiramisù"_s);
        return dish && dish->isEnabled() == expected;
    };
    const QString restaurant = m_restaurant->restaurantId();
    QVERIFY(awaited(m_kitchen->sendKitchenCommand(restaurant, u"finito il tiramisù"_s)).value(u"executed"_s).toBool());
    QTRY_VERIFY_WITH_TIMEOUT(addable(false), 10000);
    QVERIFY(awaited(m_kitchen->sendKitchenCommand(restaurant, u"il tiramisù è di nuovo disponibile"_s))
                .value(u"executed"_s)
                .toBool());
    QTRY_VERIFY_WITH_TIMEOUT(addable(true), 10000);

    // The table's seats become the covers, which never go below none.
    m_ui.click(u"table-4"_s);
    QCOMPARE(order->covers(), 6);
    QCOMPARE(m_ui.find(u"tableHeading"_s)->property("text").toString(), u"Tavolo 4 selezionato"_s);
    QVERIFY(m_ui.find(u"voiceOrderButton"_s)->isEnabled());
    QVERIFY(!m_ui.find(u"sendButton"_s)->isEnabled());
    order->changeCovers(-6);
    m_ui.click(u"coversMinus"_s);
    QCOMPARE(order->covers(), 0);
    m_ui.click(u"coversPlus"_s);
    m_ui.click(u"coversPlus"_s);

    // From the keyboard: Ctrl+F, a few letters, Enter adds the first dish found.
    QTest::keySequence(m_ui.window(), QKeySequence::Find);
    QTRY_VERIFY(m_ui.find(u"dishSearch"_s)->property("input").value<QQuickItem *>()->hasActiveFocus());
    for (const char key : {'c', 'a', 'r', 'b'})
        QTest::keyClick(m_ui.window(), key);
    QTest::keyClick(m_ui.window(), Qt::Key_Return);
    QCOMPARE(order->lines()->count(), 1);
    // The unavailable dish is listed and cannot be added; a category narrows the list.
    m_ui.setText(u"dishSearch"_s, {});
    QTRY_VERIFY(m_ui.find(u"pickerDish-Lasagna"_s));
    QVERIFY(m_ui.find(u"pickerDish-Lasagna"_s)->property("detail").toString().endsWith(u" · non disponibile"_s));
    QVERIFY(!m_ui.find(u"pickerDish-Lasagna"_s)->isEnabled());
    m_ui.click(u"pickerChip-Dolci"_s);
    QCOMPARE(m_ui.find(u"pickerDishList"_s)->property("count").toInt(), 1);
    QTRY_VERIFY(m_ui.find(u"pickerAdd-Tiramisù"_s));
    m_ui.click(u"pickerAdd-Tiramisù"_s);
    QCOMPARE(m_ui.find(u"linesHeading"_s)->property("text").toString(), u"Piatti (2)"_s);

    // The line editor: two names around an empty entry and a blank make two removals.
    QTRY_VERIFY(m_ui.find(u"line-1"_s));
    m_ui.click(u"line-0"_s);
    QTRY_VERIFY(m_ui.findShown(u"removalsField"_s));
    m_ui.click(m_ui.findShown(u"editorPlus"_s));
    m_ui.findShown(u"removalsField"_s)->setProperty("text", u"a,, b "_s);
    // Enter saves, wherever the focus is.
    QTest::keyClick(m_ui.window(), Qt::Key_Return);
    QTRY_VERIFY(!m_ui.findShown(u"removalsField"_s));
    const DraftLine edited = m_ui.program().state().read(orderDraftControllerProvider)->draft().lines.first();
    QCOMPARE(edited.quantity, 2);
    QCOMPARE(
        edited.modifications, (QList<OrderModification>{{u"REMOVE"_s, u"a"_s, 0.0, 2}, {u"REMOVE"_s, u"b"_s, 0.0, 2}}));
    // Minus on a single portion takes the line away.
    m_ui.click(m_ui.within(u"line-1"_s, u"minus"_s));
    QCOMPARE(order->lines()->count(), 1);
    m_ui.screenshot(u"sala-order-filled"_s);

    m_ui.click(u"sendButton"_s);
    QTRY_VERIFY(m_ui.findText(u"Conferma ordine"_s));
    for (const QString &text :
        {u"Tavolo 4 · 2 coperti"_s, u"2× Carbonara (Senza a, Senza b)"_s, u"Totale: 25,00\u00a0€"_s})
        QVERIFY2(m_ui.findText(text), qPrintable(text));
    m_ui.screenshot(u"sala-order-confirm"_s);
    // Opened with the mouse, the confirmation still takes Enter.
    QTest::keyClick(m_ui.window(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(m_ui.findText(u"Ordine #1 inviato in cucina."_s), 10000);
    QVERIFY(m_ui.findText(u"Ordine inviato"_s));
    m_ui.screenshot(u"sala-order-sent"_s);
    m_ui.click(m_ui.findShown(u"dialogConfirm"_s));

    const QJsonArray orders = serverOrders();
    QCOMPARE(orders.size(), 1);
    const QJsonObject sent = orders.first().toObject();
    QCOMPARE(sent.value(u"covers"_s).toInt(), 2);
    QCOMPARE(sent.value(u"order_items"_s).toArray().size(), 1);
    const QJsonObject line = sent.value(u"order_items"_s).toArray().first().toObject();
    QCOMPARE(line.value(u"quantity"_s).toInt(), 2);
    QCOMPARE(line.value(u"order_item_modifications"_s).toArray().size(), 2);
    QVERIFY(!order->hasLines());
}

void TestSalaScreens::orderTakenOfflineIsSentOnceBack()
{
    openSala(1);
    OrderCreatePageController *order = orderPage();
    QTRY_COMPARE_WITH_TIMEOUT(order->state(), PageState::Ready, 10000);
    sendWithTheServerAway(u"2"_s, u"Carbonara"_s);
    QVERIFY(m_ui.findText(u"Sei offline. L'ordine è stato salvato sul dispositivo e verrà inviato automaticamente al "
                          u"ritorno della connessione."_s));
    QVERIFY(!order->hasLines());
    m_ui.screenshot(u"sala-order-queued"_s);
    m_ui.click(m_ui.findShown(u"dialogConfirm"_s));

    // Back online, the queued order reaches the server once.
    QVERIFY(m_ui.server().start());
    m_network->report({ConnectionKind::wifi});
    QTRY_COMPARE_WITH_TIMEOUT(serverOrders().size(), 2, 15000);
    m_network->report({ConnectionKind::ethernet});
    QTest::qWait(500);
    QCOMPARE(serverOrders().size(), 2);
}

void TestSalaScreens::departuresArriveAndAreTakenCareOf()
{
    openSala(2);
    OutgoingOrdersPageController *outgoing = outgoingPage();
    QTRY_COMPARE_WITH_TIMEOUT(outgoing->state(), PageState::Empty, 15000);
    m_ui.screenshot(u"sala-outgoing-empty"_s);

    // The kitchen, on another machine, puts both orders out; they appear by themselves.
    const QJsonArray orders = serverOrders();
    const QString restaurant = m_restaurant->restaurantId();
    awaited(m_kitchen->markOutgoing(orders.at(0).toObject().value(u"id"_s).toString(), restaurant, 4));
    awaited(m_kitchen->markOutgoing(orders.at(1).toObject().value(u"id"_s).toString(), restaurant, 2));
    RowListModel *cards = outgoing->departures();
    QTRY_COMPARE_WITH_TIMEOUT(cards->count(), 2, 10000);
    const auto role = [cards](int row, const QByteArray &name) {
        return cards->data(cards->index(row), cards->roleNames().key(name));
    };
    QCOMPARE(role(0, "tableLabel").toString(), u"4"_s);
    QCOMPARE(role(0, "subtitle").toString(), u"Ordine completo"_s);
    // The model is ahead of the page: its card is drawn once the list is shown.
    QTRY_VERIFY_WITH_TIMEOUT(m_ui.find(u"departure-4-Ordine completo"_s), 10000);
    m_ui.screenshot(u"sala-outgoing"_s);

    // Taken in charge: the blue chip, and no more "Prendi in carico".
    m_ui.click(m_ui.within(u"departure-4-Ordine completo"_s, u"takeChargeButton"_s));
    QTRY_VERIFY_WITH_TIMEOUT(role(0, "acknowledged").toBool(), 10000);
    QVERIFY(!m_ui.within(u"departure-4-Ordine completo"_s, u"takeChargeButton"_s)->isVisible());

    // A blank problem sends nothing; a described one comes back on the card.
    m_ui.click(m_ui.within(u"departure-4-Ordine completo"_s, u"problemButton"_s));
    QTRY_VERIFY(m_ui.findShown(u"problemDescription"_s));
    m_ui.findShown(u"problemDescription"_s)->setProperty("text", u"   "_s);
    m_ui.click(m_ui.findShown(u"dialogConfirm"_s));
    QTRY_VERIFY(!m_ui.findShown(u"problemDescription"_s));
    m_ui.click(m_ui.within(u"departure-4-Ordine completo"_s, u"problemButton"_s));
    QTRY_VERIFY(m_ui.findShown(u"problemDescription"_s));
    QCOMPARE(m_ui.findShown(u"problemDescription"_s)->property("text").toString(), QString());
    m_ui.findShown(u"problemDescription"_s)->setProperty("text", u" piatto freddo "_s);
    m_ui.click(m_ui.findShown(u"dialogConfirm"_s));
    QTRY_COMPARE_WITH_TIMEOUT(role(0, "problemNote").toString(), u"piatto freddo"_s, 10000);

    // A narrow card stacks its two buttons.
    m_ui.window()->resize(340, 720);
    QTRY_COMPARE(m_ui.within(u"departure-4-Ordine completo"_s, u"actions"_s)->property("stacked").toBool(), true);
    m_ui.screenshot(u"sala-outgoing-narrow"_s);
    m_ui.window()->resize(1280, 720);
    QTRY_COMPARE(m_ui.within(u"departure-4-Ordine completo"_s, u"actions"_s)->property("stacked").toBool(), false);

    // While one delivery is on its way only that card waits; then it leaves the list.
    const QString first = role(0, "departureId").toString();
    outgoing->deliver(first);
    QVERIFY(role(0, "busy").toBool());
    QVERIFY(!role(1, "busy").toBool());
    QVERIFY(!m_ui.within(u"departure-4-Ordine completo"_s, u"problemButton"_s)->isEnabled());
    QVERIFY(m_ui.within(u"departure-2-Ordine completo"_s, u"problemButton"_s)->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(cards->count(), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(m_ui.program().messages().text(), u"Ordine ritirato"_s, 10000);
    QCOMPARE(role(0, "tableLabel").toString(), u"2"_s);
}

void TestSalaScreens::waitColourFollowsTheThresholds_data()
{
    QTest::addColumn<int>("warning");
    QTest::addColumn<int>("danger");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QColor>("colour");
    const StatusColors status = statusColors(Brightness::Light);
    const QColor green = status.success, orange = status.warning, red = status.danger;
    QTest::newRow("2:59 of 3/6") << 3 << 6 << 179 << green;
    QTest::newRow("3:00 of 3/6") << 3 << 6 << 180 << orange;
    QTest::newRow("6:00 of 3/6") << 3 << 6 << 360 << red;
    QTest::newRow("7:00 of 10/5") << 10 << 5 << 420 << red;
}

void TestSalaScreens::waitColourFollowsTheThresholds()
{
    QFETCH(int, warning);
    QFETCH(int, danger);
    QFETCH(int, seconds);
    QFETCH(QColor, colour);
    const QJsonObject thresholds{{u"warning_minutes"_s, warning}, {u"danger_minutes"_s, danger}};
    QCOMPARE(waitColourWith(thresholds, seconds), colour);
}

// Thresholds typed by hand into the settings as text: the dining room opens with the
// defaults, and the settings page stores numbers over them.
void TestSalaScreens::thresholdStoredAsTextIsRepaired()
{
    const QJsonObject typedByHand{{u"warning_minutes"_s, u"abc"_s}, {u"danger_minutes"_s, u"x"_s}};
    QCOMPARE(waitColourWith(typedByHand, 180), statusColors(Brightness::Light).warning); // the defaults, 3 and 6

    m_ui.program().router().push(u"/settings"_s);
    QVERIFY(m_ui.waitForPage(u"settingsPage"_s));
    auto *settings = m_ui.controller<SettingsPageController>(u"settingsController"_s);
    QTRY_COMPARE_WITH_TIMEOUT(settings->warningMinutes(), 3, 10000);
    QCOMPARE(settings->dangerMinutes(), 6);
    settings->saveThresholds(u"4"_s, u"8"_s);
    const auto stored = [this] {
        return awaited(m_restaurant->owner().selectSingle(
                           RestQuery(u"restaurants"_s, u"settings"_s).eq(u"id"_s, m_restaurant->restaurantId())))
            .value(u"settings"_s)
            .toObject()
            .value(u"outgoing_thresholds"_s);
    };
    QTRY_COMPARE_WITH_TIMEOUT(
        stored(), QJsonValue(QJsonObject{{u"warning_minutes"_s, 4}, {u"danger_minutes"_s, 8}}), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(settings->warningMinutes(), 4, 10000);
}

// Orders the kitchen has not got are never out of sight: the badge counts them, the
// page lists each with its table, dishes and reason, to send again or delete.
void TestSalaScreens::queueShowsWhatTheKitchenHasNotGot()
{
    const QString restaurant = m_restaurant->restaurantId();
    const std::shared_ptr<AppDatabase> database = m_ui.program().state().read(appDatabaseProvider);
    const qsizetype before = serverOrders().size();
    m_ui.program().router().go(u"/home"_s);
    QVERIFY(m_ui.waitForPage(u"homePage"_s));

    // Refused five times for a table that is gone.
    const QString carbonara = awaited(
        m_restaurant->owner().selectSingle(
            RestQuery(u"menu_items"_s, u"id"_s).eq(u"restaurant_id"_s, restaurant).eq(u"name"_s, u"Carbonara"_s)))
                                  .value(u"id"_s)
                                  .toString();
    const QList<QJsonObject> items{
        {{u"menu_item_id"_s, carbonara}, {u"quantity"_s, 3}, {u"modifications"_s, QJsonArray()}}};
    QCoro::waitFor(database->enqueueOperation(
        u"refused-1"_s, restaurant, u"create_order"_s, createOrderPayload(newId(), 2, {}, items, u"refused-1"_s)));
    for (int refusal = 0; refusal < maxFailedAttempts; ++refusal)
        QCoro::waitFor(database->incrementAttempts(u"refused-1"_s, u"Il tavolo indicato non esiste."_s));

    // Taken with the server away: waiting.
    openSala(1);
    QTRY_COMPARE_WITH_TIMEOUT(orderPage()->state(), PageState::Ready, 10000);
    sendWithTheServerAway(u"4"_s, u"Tiramisù"_s);
    m_ui.click(m_ui.findShown(u"dialogConfirm"_s));

    QQuickItem *badge = m_ui.find(u"queueBadge"_s);
    QTRY_VERIFY_WITH_TIMEOUT(badge && badge->isVisible(), 10000);
    // The modal dialog must be gone, or it takes the click.
    QTRY_VERIFY(!m_ui.findText(u"Ordine in coda"_s));
    QTRY_COMPARE(m_ui.find(u"queueBadgeText"_s)->property("text").toString(), u"2 in coda"_s);
    m_ui.screenshot(u"sala-queue-badge"_s);
    m_ui.click(badge);
    QVERIFY(m_ui.waitForPage(u"offlineQueuePage"_s));
    auto *queue = m_ui.controller<OfflineQueueController>(u"queueController"_s);
    RowListModel *rows = queue->orders();
    QTRY_COMPARE_WITH_TIMEOUT(rows->count(), 2, 10000);
    const auto role = [rows](int row, const QByteArray &name) {
        return rows->data(rows->index(row), rows->roleNames().key(name)).toString();
    };
    // Oldest first: the refused one, then the waiting one.
    QCOMPARE(role(0, "tableLabel"), u"Tavolo ?"_s);
    QCOMPARE(role(0, "dishes"), u"3× Carbonara"_s);
    QCOMPARE(role(0, "statusLabel"), u"Rifiutato"_s);
    QCOMPARE(role(0, "reason"), u"Il tavolo indicato non esiste."_s);
    QCOMPARE(role(1, "tableLabel"), u"Tavolo 4"_s);
    QCOMPARE(role(1, "dishes"), u"1× Tiramisù"_s);
    QCOMPARE(role(1, "statusLabel"), u"In coda"_s);
    QVERIFY(role(1, "timeLabel").startsWith(u"Salvato alle "_s));
    QTRY_VERIFY(m_ui.find(u"queued-Tavolo ?"_s) && m_ui.find(u"queued-Tavolo 4"_s));
    m_ui.screenshot(u"sala-queue"_s);

    // «Riprova» on the refused order, the server still away: pending again, kept.
    m_ui.click(m_ui.within(u"queued-Tavolo ?"_s, u"retryButton"_s));
    QTRY_COMPARE_WITH_TIMEOUT(role(0, "statusLabel"), u"In coda"_s, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(m_ui.program().messages().text().startsWith(u"Ordine ancora in coda."_s), 10000);
    QCOMPARE((*QCoro::waitFor(database->operation(u"refused-1"_s))).attempts, 0);

    // «Elimina» asks first; «Annulla» keeps the order, «Elimina» deletes it.
    m_ui.click(m_ui.within(u"queued-Tavolo ?"_s, u"discardButton"_s));
    QTRY_VERIFY(m_ui.findText(u"Eliminare l'ordine?"_s));
    m_ui.screenshot(u"sala-queue-discard"_s);
    m_ui.clickText(u"Annulla"_s);
    QTRY_VERIFY(!m_ui.findText(u"Eliminare l'ordine?"_s));
    QCOMPARE(rows->count(), 2);
    m_ui.click(m_ui.within(u"queued-Tavolo ?"_s, u"discardButton"_s));
    QTRY_VERIFY(m_ui.findText(u"Eliminare l'ordine?"_s));
    m_ui.click(m_ui.findShown(u"dialogConfirm"_s));
    QTRY_COMPARE_WITH_TIMEOUT(rows->count(), 1, 10000);
    QVERIFY(!QCoro::waitFor(database->operation(u"refused-1"_s)));

    // The server back, the waiting order reaches the kitchen and leaves the list.
    QVERIFY(m_ui.server().start());
    m_network->report({ConnectionKind::wifi});
    QTRY_COMPARE_WITH_TIMEOUT(queue->state(), PageState::Empty, 15000);
    QCOMPARE(serverOrders().size(), before + 1);
    QVERIFY(m_ui.find(u"queueEmpty"_s)->isVisible());
    m_ui.screenshot(u"sala-queue-empty"_s);
}

void TestSalaScreens::kitchenStaffStayOut()
{
    const QString cook = m_restaurant->join(u"kitchen"_s, u"Cucina 2"_s, u"linux"_s).currentUser()->email;
    m_ui.signInHere(cook);
    openSala(1);
    QTRY_VERIFY_WITH_TIMEOUT(m_ui.find(u"salaLocked"_s) && m_ui.find(u"salaLocked"_s)->isVisible(), 10000);
    QVERIFY(!m_ui.find(u"salaTabs"_s)->isVisible());
    QVERIFY(m_ui.findText(u"Reparto non accessibile"_s));
    QVERIFY(!m_ui.controller<QObject>(u"outgoingController"_s));
    m_ui.screenshot(u"sala-locked"_s);
}

QTEST_MAIN(TestSalaScreens)
#include "tst_sala_screens.moc"
