#include "model_rows.h"
#include "screen_harness.h"
#include "server_process.h"
#include "staffed_restaurant.h"
#include "task_failure.h"

#include "core/router/router.h"
#include "core/supabase/rest_query.h"
#include "features/orders/data/orders_repository.h"
#include "features/tables/presentation/tables_page_controller.h"
#include "shared/ui/message_bar.h"

#include <QQuickItem>
#include <QTest>

using namespace orvenna;
using namespace Qt::StringLiterals;

namespace {

// A table's row on the server, by number; empty when there is none.
QJsonObject tableOnServer(SupabaseClient &client, const QString &restaurantId, int number)
{
    const QJsonArray rows = awaited(client.select(
        RestQuery(u"tables"_s).eq(u"restaurant_id"_s, restaurantId).eq(u"table_number"_s, QString::number(number))));
    return rows.isEmpty() ? QJsonObject() : rows.first().toObject();
}

QString addTable(StaffedRestaurant &restaurant, int number, int seats = 4, bool active = true)
{
    const QJsonObject row{{u"restaurant_id"_s, restaurant.restaurantId()}, {u"table_number"_s, number},
        {u"capacity"_s, seats}, {u"active"_s, active}};
    return awaited(restaurant.owner().insertSingle(u"tables"_s, row)).value(u"id"_s).toString();
}

} // namespace

// The dining room's tables tab with a real server: numbering of new runs, what a change
// sends, the open orders on each card, and what a member without "tables.manage" sees.
class TestTablesScreens : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void addingManyContinuesFromTheHighestNumber();
    void editAndDeactivateChangeOnlyWhatTheyShould();
    void openOrdersAppearOnTheirTable();
    void managementIsForMembersWhoMayManage_data();
    void managementIsForMembersWhoMayManage();

private:
    // Signs `email` in and opens the tables tab.
    TablesPageController *openTablesAs(const QString &email);
    // An item anywhere in the window, dialogs included.
    QQuickItem *inWindow(const QString &objectName) const;
    // No popup, not even one closing, lies over the page.
    bool overlayIsClear() const;
    // Opens the menu of the table numbered `number` and picks `action` once the menu is open.
    void chooseAction(int number, const QString &action);
    // A role of the table numbered `number` on the page, invalid when it is not listed.
    QVariant shown(int number, const QByteArray &role) const;

    ScreenHarness m_ui;
    TablesPageController *m_page = nullptr;
};

void TestTablesScreens::initTestCase()
{
    QVERIFY(m_ui.start({u"--email-confirmation"_s, u"off"_s}));
    QVERIFY(m_ui.waitForPage(u"authPage"_s));
}

void TestTablesScreens::cleanupTestCase()
{
    m_ui.stop();
}

TablesPageController *TestTablesScreens::openTablesAs(const QString &email)
{
    m_ui.signInHere(email);
    m_ui.program().router().go(u"/sala?tab=3"_s);
    if (!m_ui.waitForPage(u"salaShell"_s))
        return nullptr;
    m_page = m_ui.controller<TablesPageController>(u"tablesController"_s);
    return m_page;
}

QQuickItem *TestTablesScreens::inWindow(const QString &objectName) const
{
    return visualFind(m_ui.window()->contentItem(), [&](QQuickItem *item) { return item->objectName() == objectName; });
}

bool TestTablesScreens::overlayIsClear() const
{
    const QQuickItem *overlay
        = visualFind(m_ui.window()->contentItem(), [](QQuickItem *item) { return item->inherits("QQuickOverlay"); });
    const QList<QQuickItem *> popups = overlay ? overlay->childItems() : QList<QQuickItem *>();
    return std::none_of(popups.begin(), popups.end(), [](QQuickItem *popup) { return popup->isVisible(); });
}

void TestTablesScreens::chooseAction(int number, const QString &action)
{
    // A dialog still fading out takes the click for itself.
    QTRY_VERIFY_WITH_TIMEOUT(overlayIsClear(), 5000);
    m_ui.click(u"tableMenu-%1"_s.arg(number));
    // A menu still opening lets a click through to nothing.
    QTRY_VERIFY_WITH_TIMEOUT(m_ui.findText(action)
            && m_ui.findText(action)->property("menu").value<QObject *>()->property("opened").toBool(),
        5000);
    m_ui.clickText(action);
}

QVariant TestTablesScreens::shown(int number, const QByteArray &role) const
{
    return roleOf(*m_page->tables(), "number", number, role);
}

void TestTablesScreens::addingManyContinuesFromTheHighestNumber()
{
    StaffedRestaurant restaurant(m_ui.server());
    const QString restaurantId = restaurant.restaurantId();
    QVERIFY(openTablesAs(restaurant.ownerEmail()));
    QTRY_COMPARE_WITH_TIMEOUT(m_page->state(), PageState::Empty, 10000);
    QCOMPARE(m_page->nextNumber(), 1);
    QVERIFY(m_ui.findText(u"Aggiungi tavolo"_s));
    m_ui.screenshot(u"tables-empty-manager"_s);

    addTable(restaurant, 3);
    addTable(restaurant, 7);
    addTable(restaurant, 9, 4, false);
    m_page->refresh();
    QTRY_COMPARE_WITH_TIMEOUT(m_page->tables()->count(), 3, 10000);
    QCOMPARE(m_page->nextNumber(), 10);

    m_ui.click(u"addTablesButton"_s);
    QTRY_VERIFY_WITH_TIMEOUT(m_ui.findText(u"Aggiungi tavoli"_s) && m_ui.findText(u"Crea"_s), 5000);
    QVERIFY(m_ui.findText(u"I nuovi tavoli partiranno dal numero 10."_s));
    QQuickItem *count = inWindow(u"tableCountField"_s);
    QQuickItem *seats = inWindow(u"seatsPerTableField"_s);
    QCOMPARE(count->property("text").toString(), u"1"_s);
    QCOMPARE(seats->property("text").toString(), u"4"_s);
    // Refused before anything is sent; the dialog stays.
    count->setProperty("text", u"101"_s);
    m_ui.clickText(u"Crea"_s);
    QCOMPARE(count->property("error").toString(), u"Inserisci un numero tra 1 e 100"_s);
    QVERIFY(m_ui.findText(u"Crea"_s));
    m_ui.screenshot(u"tables-add-many-refused"_s);

    count->setProperty("text", u"3"_s);
    seats->setProperty("text", u"2"_s);
    m_ui.clickText(u"Crea"_s);
    QTRY_COMPARE_WITH_TIMEOUT(m_page->tables()->count(), 6, 10000);
    for (const int number : {10, 11, 12})
        QCOMPARE(tableOnServer(restaurant.owner(), restaurantId, number).value(u"capacity"_s).toInt(), 2);
    m_ui.screenshot(u"tables-manager"_s);

    // Another machine takes number 14 meanwhile: the run from 13 stops there, says why,
    // and keeps what it made.
    addTable(restaurant, 14);
    QCOMPARE(m_page->nextNumber(), 13);
    m_ui.click(u"addTablesButton"_s);
    QTRY_VERIFY_WITH_TIMEOUT(m_ui.findText(u"Crea"_s), 5000);
    inWindow(u"tableCountField"_s)->setProperty("text", u"3"_s);
    m_ui.clickText(u"Crea"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!m_page->busy(), 10000);
    QVERIFY(!m_ui.program().messages().text().isEmpty());
    QCOMPARE(m_ui.program().messages().timeout(), MessageBar::usualDuration);
    QVERIFY(!tableOnServer(restaurant.owner(), restaurantId, 13).isEmpty());
    QVERIFY(tableOnServer(restaurant.owner(), restaurantId, 15).isEmpty());
    m_ui.program().messages().dismiss();

    // The list is read again after the failure: the next run starts after 14 and goes through.
    QTRY_COMPARE_WITH_TIMEOUT(m_page->tables()->count(), 8, 10000);
    QCOMPARE(m_page->nextNumber(), 15);
    QTRY_VERIFY_WITH_TIMEOUT(overlayIsClear(), 5000);
    m_ui.click(u"addTablesButton"_s);
    QTRY_VERIFY_WITH_TIMEOUT(m_ui.findText(u"Crea"_s), 5000);
    QVERIFY(m_ui.findText(u"I nuovi tavoli partiranno dal numero 15."_s));
    inWindow(u"tableCountField"_s)->setProperty("text", u"2"_s);
    m_ui.clickText(u"Crea"_s);
    QTRY_COMPARE_WITH_TIMEOUT(m_page->tables()->count(), 10, 10000);
    QVERIFY(m_ui.program().messages().text().isEmpty());
    QVERIFY(!tableOnServer(restaurant.owner(), restaurantId, 16).isEmpty());
}

void TestTablesScreens::editAndDeactivateChangeOnlyWhatTheyShould()
{
    StaffedRestaurant restaurant(m_ui.server());
    const QString restaurantId = restaurant.restaurantId();
    const QString tableId = addTable(restaurant, 5, 6);
    QVERIFY(openTablesAs(restaurant.ownerEmail()));
    QTRY_COMPARE_WITH_TIMEOUT(m_page->tables()->count(), 1, 10000);

    // The dialog opens on the table's values; the change is saved.
    chooseAction(5, u"Modifica"_s);
    QTRY_VERIFY_WITH_TIMEOUT(m_ui.findText(u"Modifica tavolo"_s), 5000);
    QCOMPARE(inWindow(u"tableNumberField"_s)->property("text").toString(), u"5"_s);
    QCOMPARE(inWindow(u"seatsField"_s)->property("text").toString(), u"6"_s);
    inWindow(u"seatsField"_s)->setProperty("text", u"0"_s);
    m_ui.clickText(u"Salva"_s);
    QCOMPARE(inWindow(u"seatsField"_s)->property("error").toString(), u"Capienza non valida"_s);
    inWindow(u"seatsField"_s)->setProperty("text", u"8"_s);
    // Enter in a field saves, as "Salva" does.
    inWindow(u"seatsField"_s)->property("input").value<QQuickItem *>()->forceActiveFocus();
    QTest::keyClick(m_ui.window(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(shown(5, "seats").toInt(), 8, 10000);

    // Someone else changes the seats; switching the table off must not write back the
    // seats this page still shows.
    awaited(restaurant.owner().update(RestQuery(u"tables"_s).eq(u"id"_s, tableId), {{u"capacity"_s, 10}}));
    chooseAction(5, u"Disattiva"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!shown(5, "active").toBool(), 10000);
    const QJsonObject stored = tableOnServer(restaurant.owner(), restaurantId, 5);
    QCOMPARE(stored.value(u"capacity"_s).toInt(), 10);
    QCOMPARE(stored.value(u"active"_s).toBool(), false);
    QCOMPARE(shown(5, "seats").toInt(), 10);
    m_ui.screenshot(u"tables-inactive"_s);

    chooseAction(5, u"Riattiva"_s);
    QTRY_VERIFY_WITH_TIMEOUT(shown(5, "active").toBool(), 10000);
}

void TestTablesScreens::openOrdersAppearOnTheirTable()
{
    StaffedRestaurant restaurant(m_ui.server());
    const QString restaurantId = restaurant.restaurantId();
    const auto [firstTable, dish] = restaurant.addTableAndDish(1);
    const QString secondTable = addTable(restaurant, 2);
    OrdersRepository orders(restaurant.owner());
    const QList<QJsonObject> items{QJsonObject{{u"menu_item_id"_s, dish.value(u"id"_s)}, {u"quantity"_s, 1}}};
    const int first
        = awaited(orders.createOrder(restaurantId, firstTable, 2, {}, items, newId())).value(u"order_number"_s).toInt();
    const int second = awaited(orders.createOrder(restaurantId, secondTable, 2, {}, items, newId()))
                           .value(u"order_number"_s)
                           .toInt();
    awaited(orders.sendKitchenCommand(restaurantId, u"ordine %1 in preparazione"_s.arg(first)));
    awaited(orders.sendKitchenCommand(restaurantId, u"tavolo 2 carbonara pronta"_s));

    QVERIFY(openTablesAs(restaurant.ownerEmail()));
    const auto chips = [this](int number) {
        QStringList labels;
        for (const QVariant &chip : shown(number, "orders").toList()) {
            const QVariantMap map = chip.toMap();
            labels.append(map.value(u"label"_s).toString() + (map.value(u"ready"_s).toBool() ? u" (green)"_s : u""_s));
        }
        return labels;
    };
    QTRY_COMPARE_WITH_TIMEOUT(chips(1), QStringList{u"#%1 In preparazione"_s.arg(first)}, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(chips(2), QStringList{u"#%1 Pronto (green)"_s.arg(second)}, 10000);
    m_ui.screenshot(u"tables-open-orders"_s);
}

void TestTablesScreens::managementIsForMembersWhoMayManage_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("manages");
    QTest::newRow("owner") << u"owner"_s << true;
    QTest::newRow("dining room") << u"dining_room"_s << false;
}

void TestTablesScreens::managementIsForMembersWhoMayManage()
{
    QFETCH(QString, role);
    QFETCH(bool, manages);
    StaffedRestaurant restaurant(m_ui.server());
    addTable(restaurant, 1);
    const QString email = role == u"owner" ? restaurant.ownerEmail()
                                           : restaurant.join(role, u"Cassa"_s, u"windows"_s).currentUser()->email;
    QVERIFY(openTablesAs(email));
    QTRY_COMPARE_WITH_TIMEOUT(m_page->tables()->count(), 1, 10000);
    QCOMPARE(m_page->canManage(), manages);
    QCOMPARE(m_ui.find(u"tableMenu-1"_s)->isVisible(), manages);
    QCOMPARE(m_ui.find(u"addTableButton"_s)->isVisible(), manages);
    QCOMPARE(m_ui.find(u"addTablesButton"_s)->isVisible(), manages);
    if (!manages)
        m_ui.screenshot(u"tables-waiter"_s);

    // Everybody reads the list again by pulling it down.
    addTable(restaurant, 2);
    m_ui.pullDown(u"tableList"_s);
    QTRY_COMPARE_WITH_TIMEOUT(m_page->tables()->count(), 2, 10000);
}

QTEST_MAIN(TestTablesScreens)
#include "tst_tables_screens.moc"
