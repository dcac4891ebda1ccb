#include "screen_harness.h"
#include "scripted_speech_engine.h"
#include "staffed_restaurant.h"
#include "task_failure.h"

#include "core/router/router.h"
#include "features/kitchen/domain/order_speech.h"
#include "features/kitchen/presentation/kitchen_orders_page_controller.h"
#include "features/menu/presentation/menu_management_page_controller.h"
#include "features/orders/application/orders_providers.h"
#include "features/orders/data/orders_repository.h"
#include "features/restaurant/application/restaurant_providers.h"
#include "features/speech/application/speech_providers.h"
#include "shared/ui/message_bar.h"

#include <QJsonArray>
#include <QTest>
#include <QUuid>

using namespace orvenna;
using namespace Qt::StringLiterals;

// The kitchen's board with a real restaurant on a real server: orders sent by the dining
// room from another machine appear by themselves, are read aloud, put out and cancelled.
class TestKitchenScreens : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void newOrdersAppearAndAreReadAloud();
    void boardColumnsFollowTheWidth();
    void orderIsPutOutThenAnotherCancelled();
    void allergensAreSeenAndHeardThenOrderRecalled();
    void menuIsKeptFromTheKitchen();
    void diningRoomStaffStayOut();

private:
    KitchenOrdersPageController *board() const;
    void openKitchen();
    // An order of one Carbonara at table 5, sent from the dining room's machine.
    QString sendOrder(const QString &notes = {});
    QString roleOf(RowListModel *model, int row, const QByteArray &role) const;
    // The button called `name` on the card called `card`, once the card is drawn (a little
    // after the board's list has it).
    QQuickItem *buttonOf(const QString &card, const QString &name) const;

    ScreenHarness m_ui;
    // What the board says, kept instead of said.
    ScriptedEngine *m_voice = nullptr;
    std::unique_ptr<StaffedRestaurant> m_restaurant;
    std::unique_ptr<OrdersRepository> m_diningRoom;
    QString m_table;
    QString m_dish;
};

void TestKitchenScreens::initTestCase()
{
    auto voice = std::make_unique<ScriptedEngine>();
    m_voice = voice.get();
    auto tts = std::make_shared<TtsService>(std::move(voice));
    QVERIFY(m_ui.start({}, [tts](Program &program) {
        program.state().overrideWith(
            ttsServiceProvider, Provider<std::shared_ptr<TtsService>>([tts](Ref) { return tts; }));
    }));
    m_restaurant = std::make_unique<StaffedRestaurant>(m_ui.server());
    const auto [table, dish] = m_restaurant->addTableAndDish(5);
    m_table = table;
    m_dish = dish.value(u"id"_s).toString();
    m_diningRoom = std::make_unique<OrdersRepository>(m_restaurant->join(u"dining_room"_s, u"Sala"_s, u"linux"_s));
    QVERIFY(m_ui.waitForPage(u"authPage"_s));
    m_ui.signInHere(m_restaurant->ownerEmail());
}

void TestKitchenScreens::cleanupTestCase()
{
    m_ui.stop();
}

KitchenOrdersPageController *TestKitchenScreens::board() const
{
    return m_ui.controller<KitchenOrdersPageController>(u"boardController"_s);
}

void TestKitchenScreens::openKitchen()
{
    m_ui.program().router().go(u"/kitchen"_s);
    QVERIFY(m_ui.waitForPage(u"kitchenShell"_s));
}

QString TestKitchenScreens::sendOrder(const QString &notes)
{
    const QList<QJsonObject> items{
        {{u"menu_item_id"_s, m_dish}, {u"quantity"_s, 2}, {u"modifications"_s, QJsonArray()}}};
    return awaited(m_diningRoom->createOrder(m_restaurant->restaurantId(), m_table, 3, notes, items,
                       QUuid::createUuid().toString(QUuid::WithoutBraces)))
        .value(u"order_id"_s)
        .toString();
}

QString TestKitchenScreens::roleOf(RowListModel *model, int row, const QByteArray &role) const
{
    return model->data(model->index(row), model->roleNames().key(role)).toString();
}

QQuickItem *TestKitchenScreens::buttonOf(const QString &card, const QString &name) const
{
    if (!QTest::qWaitFor([&] { return m_ui.find(card) != nullptr; }, 10000))
        return nullptr;
    return m_ui.within(card, name);
}

void TestKitchenScreens::newOrdersAppearAndAreReadAloud()
{
    // An order there before the board opens is shown, not announced.
    sendOrder();
    openKitchen();
    KitchenOrdersPageController *kitchen = board();
    QTRY_COMPARE_WITH_TIMEOUT(kitchen->state(), PageState::Ready, 10000);
    QCOMPARE(kitchen->toPrepare()->count(), 1);
    // Live, and saying since when.
    QVERIFY(!kitchen->interrupted());
    QVERIFY(m_ui.find(u"feedUpdatedAt"_s)->property("text").toString().startsWith(u"Aggiornato alle "_s));
    QTest::qWait(300);
    QVERIFY(m_voice->said.isEmpty());

    // A new one is read aloud as it arrives, as the card's speaker button reads it.
    sendOrder(u"senza fretta"_s);
    QTRY_COMPARE_WITH_TIMEOUT(kitchen->toPrepare()->count(), 2, 10000);
    QTRY_COMPARE(m_voice->said.size(), 1);
    QVERIFY2(m_voice->said.first().startsWith(u"Ordine numero 2, tavolo 5, 3 coperti. 2 Carbonara. "_s),
        qPrintable(m_voice->said.first()));
    QVERIFY(m_voice->said.first().endsWith(u"Note ordine: senza fretta."_s));
    m_ui.click(buttonOf(u"order-#2"_s, u"speakButton"_s));
    QCOMPARE(m_voice->said.size(), 2);
    QCOMPARE(m_voice->said.at(1), m_voice->said.at(0));
    m_ui.screenshot(u"kitchen-board"_s);

    // Switched off, nothing is said, then or once switched on again.
    m_ui.click(u"readAloudSwitch"_s);
    QVERIFY(!kitchen->readAloud());
    sendOrder();
    QTRY_COMPARE_WITH_TIMEOUT(kitchen->toPrepare()->count(), 3, 10000);
    m_ui.click(u"readAloudSwitch"_s);
    QTest::qWait(300);
    QCOMPARE(m_voice->said.size(), 2);
}

void TestKitchenScreens::boardColumnsFollowTheWidth()
{
    openKitchen();
    QTRY_COMPARE_WITH_TIMEOUT(board()->state(), PageState::Ready, 10000);
    QVERIFY(!m_ui.find(u"boardTabs"_s)->isVisible());
    QVERIFY(m_ui.find(u"outgoingColumn"_s)->isVisible());
    m_ui.window()->resize(900, 720);
    QTRY_VERIFY(m_ui.find(u"boardTabs"_s)->isVisible());
    QVERIFY(!m_ui.find(u"outgoingColumn"_s)->isVisible());
    QVERIFY(m_ui.findText(u"Da preparare (3)"_s));
    QVERIFY(m_ui.findText(u"In uscita (0)"_s));
    m_ui.screenshot(u"kitchen-board-narrow"_s);
    m_ui.window()->resize(1280, 720);
    QTRY_VERIFY(!m_ui.find(u"boardTabs"_s)->isVisible());
}

void TestKitchenScreens::orderIsPutOutThenAnotherCancelled()
{
    openKitchen();
    KitchenOrdersPageController *kitchen = board();
    QTRY_COMPARE_WITH_TIMEOUT(kitchen->toPrepare()->count(), 3, 10000);

    // Out: the dining room is told, and the card moves over when the feed says so.
    m_ui.click(buttonOf(u"order-#1"_s, u"outgoingButton"_s));
    QTRY_COMPARE_WITH_TIMEOUT(kitchen->outgoing()->count(), 1, 10000);
    QCOMPARE(roleOf(kitchen->outgoing(), 0, "number"), u"#1"_s);
    QTRY_COMPARE_WITH_TIMEOUT(
        m_ui.program().messages().text(), u"Sala avvisata: tavolo 5 in uscita, pronta da ritirare."_s, 10000);

    // Cancelled with a reason, it leaves the board.
    m_ui.click(buttonOf(u"order-#3"_s, u"cancelButton"_s));
    QTRY_VERIFY(m_ui.findText(u"Annullare l'ordine #3?"_s));
    m_ui.findShown(u"cancelReason"_s)->setProperty("text", u"cliente andato via"_s);
    m_ui.screenshot(u"kitchen-cancel"_s);
    m_ui.click(m_ui.findShown(u"dialogConfirm"_s));
    QTRY_COMPARE_WITH_TIMEOUT(kitchen->toPrepare()->count(), 1, 10000);
    QCOMPARE(roleOf(kitchen->toPrepare(), 0, "number"), u"#2"_s);
}

void TestKitchenScreens::allergensAreSeenAndHeardThenOrderRecalled()
{
    openKitchen();
    KitchenOrdersPageController *kitchen = board();
    QTRY_COMPARE_WITH_TIMEOUT(kitchen->toPrepare()->count(), 1, 10000);
    m_restaurant->linkAllergens(m_dish, {u"glutine"_s, u"latte"_s});
    const qsizetype said = m_voice->said.size();

    // A «senza» change on the plate hides no allergen: the cook decides.
    const QList<QJsonObject> items{{{u"menu_item_id"_s, m_dish}, {u"quantity"_s, 1},
        {u"modifications"_s, QJsonArray{QJsonObject{{u"type"_s, u"REMOVE"_s}, {u"value"_s, u"pecorino"_s}}}}}};
    awaited(m_diningRoom->createOrder(m_restaurant->restaurantId(), m_table, 2, QString(), items,
        QUuid::createUuid().toString(QUuid::WithoutBraces)));
    QTRY_COMPARE_WITH_TIMEOUT(kitchen->toPrepare()->count(), 2, 10000);
    QTRY_COMPARE(m_voice->said.size(), said + 1);
    QVERIFY2(m_voice->said.last().endsWith(u"1 Carbonara. Senza pecorino. Attenzione, allergeni: glutine, latte."_s),
        qPrintable(m_voice->said.last()));

    // Red band and names on the card; it flashes until someone says «Visto».
    QQuickItem *seen = buttonOf(u"order-#4"_s, u"seenButton"_s);
    QVERIFY(seen && seen->isVisible());
    QVERIFY(m_ui.within(u"order-#4"_s, u"allergenBand"_s)->isVisible());
    QVERIFY(m_ui.within(u"order-#4"_s, u"allergen-Glutine"_s));
    QVERIFY(m_ui.within(u"order-#4"_s, u"allergen-Latte"_s));
    QCOMPARE(roleOf(kitchen->toPrepare(), 1, "alert"), u"true"_s);
    // The header counts what is still to be made, by dish, across the orders.
    QCOMPARE(m_ui.find(u"preparationCounts"_s)->property("text").toString(), u"In preparazione: 3 carbonara"_s);
    m_ui.screenshot(u"kitchen-allergens"_s);
    m_ui.click(seen);
    QTRY_VERIFY(!m_ui.within(u"order-#4"_s, u"seenButton"_s)->isVisible());
    QCOMPARE(roleOf(kitchen->toPrepare(), 1, "alert"), u"false"_s);
    QVERIFY(m_ui.within(u"order-#4"_s, u"allergenBand"_s)->isVisible());

    // Put out by mistake, it is on the «Richiama» list for 15 minutes: later it cannot
    // come back, from the list or its card.
    QTRY_COMPARE_WITH_TIMEOUT(kitchen->recallable()->count(), 1, 10000);
    QCOMPARE(roleOf(kitchen->recallable(), 0, "title"), u"Tavolo 5 · #1"_s);
    QVERIFY(buttonOf(u"order-#1"_s, u"recallButton"_s)->isVisible());
    m_ui.screenshot(u"kitchen-recall-list"_s);
    kitchen->setClock([] { return QDateTime::currentDateTime().addSecs(15 * 60); });
    QCOMPARE(kitchen->recallable()->count(), 0);
    QTRY_VERIFY(!m_ui.within(u"order-#1"_s, u"recallButton"_s)->isVisible());
    QVERIFY(!m_ui.find(u"recallList"_s)->isVisible());
    kitchen->setClock([] { return QDateTime::currentDateTime(); });

    // Within them, one tap brings it back, and it counts again.
    m_ui.click(buttonOf(u"recall-Tavolo 5 · #1"_s, u"recallListButton"_s));
    QTRY_COMPARE_WITH_TIMEOUT(kitchen->outgoing()->count(), 0, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(kitchen->toPrepare()->count(), 3, 10000);
    QTRY_COMPARE(m_ui.find(u"preparationCounts"_s)->property("text").toString(), u"In preparazione: 5 carbonara"_s);
}

void TestKitchenScreens::menuIsKeptFromTheKitchen()
{
    openKitchen();
    m_ui.click(u"tab-Menu"_s);
    auto *menu = m_ui.controller<MenuManagementPageController>(u"menuManagementController"_s);
    QTRY_COMPARE_WITH_TIMEOUT(menu->state(), PageState::Ready, 10000);
    QVERIFY(menu->canWrite());
    const auto idOf = [](RowListModel *model, const QString &name) {
        for (int row = 0; row < model->count(); ++row) {
            if (model->data(model->index(row), model->roleNames().key("name")).toString() == name)
                return model->data(model->index(row), Qt::UserRole).toString();
        }
        return QString();
    };
    const auto dishOnServer = [this](const QString &name) {
        const QJsonArray rows = awaited(
            m_restaurant->owner().select(RestQuery(u"menu_items"_s, u"price, available, active, preparation_time"_s)
                                             .eq(u"restaurant_id"_s, m_restaurant->restaurantId())
                                             .eq(u"name"_s, name)));
        return rows.isEmpty() ? QJsonObject() : rows.first().toObject();
    };

    // A category needs a name; a sort order that is not a number counts as none.
    m_ui.click(u"newCategoryButton"_s);
    QTRY_VERIFY(m_ui.findShown(u"categoryNameField"_s));
    m_ui.click(m_ui.findShown(u"dialogConfirm"_s));
    QCOMPARE(m_ui.findShown(u"categoryNameField"_s)->property("error").toString(), u"Inserisci un nome"_s);
    m_ui.findShown(u"categoryNameField"_s)->setProperty("text", u"Dolci"_s);
    m_ui.findShown(u"sortOrderField"_s)->setProperty("text", u"primo"_s);
    m_ui.click(m_ui.findShown(u"dialogConfirm"_s));
    QTRY_COMPARE_WITH_TIMEOUT(menu->categories()->count(), 2, 10000);
    QTRY_VERIFY(!m_ui.findShown(u"categoryNameField"_s));

    // A new dish: the price with a decimal comma, letters for minutes save none.
    m_ui.click(u"newDishButton"_s);
    QTRY_VERIFY(m_ui.findShown(u"dishNameField"_s));
    m_ui.findShown(u"dishNameField"_s)->setProperty("text", u"Tiramisù"_s);
    m_ui.findShown(u"dishPriceField"_s)->setProperty("text", u"sette"_s);
    m_ui.click(m_ui.findShown(u"dialogConfirm"_s));
    QCOMPARE(m_ui.findShown(u"dishPriceField"_s)->property("error").toString(), u"Prezzo non valido"_s);
    m_ui.findShown(u"dishPriceField"_s)->setProperty("text", u"7,5"_s);
    m_ui.findShown(u"dishPreparationField"_s)->setProperty("text", u"dieci"_s);
    m_ui.screenshot(u"kitchen-menu-dish"_s);
    m_ui.click(m_ui.findShown(u"dialogConfirm"_s));
    QTRY_COMPARE_WITH_TIMEOUT(menu->dishes()->count(), 2, 10000);
    QTRY_VERIFY(!m_ui.findShown(u"dishNameField"_s));
    QCOMPARE(dishOnServer(u"Tiramisù"_s).value(u"price"_s).toDouble(), 7.5);
    QVERIFY(dishOnServer(u"Tiramisù"_s).value(u"preparation_time"_s).isNull());
    // An existing price is shown with its comma.
    QCOMPARE(menu->dishForm(idOf(menu->dishes(), u"Carbonara"_s)).value(u"price"_s).toString(), u"12,50"_s);

    // A category with dishes stays; the switch and the archive reach the server.
    menu->deleteCategory(idOf(menu->categories(), u"Primi"_s));
    QTRY_COMPARE_WITH_TIMEOUT(
        m_ui.program().messages().text(), u"Categoria non eliminabile: contiene piatti o non hai i permessi."_s, 10000);
    m_ui.click(visualFind(
        m_ui.find(u"dish-Carbonara"_s), [](QQuickItem *item) { return item->objectName() == u"availabilitySwitch"; }));
    QTRY_COMPARE_WITH_TIMEOUT(dishOnServer(u"Carbonara"_s).value(u"available"_s).toBool(), false, 10000);
    menu->archive(idOf(menu->dishes(), u"Tiramisù"_s));
    QTRY_COMPARE_WITH_TIMEOUT(dishOnServer(u"Tiramisù"_s).value(u"active"_s).toBool(), false, 10000);
    m_ui.screenshot(u"kitchen-menu"_s);
}

void TestKitchenScreens::diningRoomStaffStayOut()
{
    const QString waiter = m_restaurant->join(u"dining_room"_s, u"Cassa"_s, u"linux"_s).currentUser()->email;
    m_ui.signInHere(waiter);
    openKitchen();
    QTRY_VERIFY_WITH_TIMEOUT(m_ui.find(u"kitchenLocked"_s) && m_ui.find(u"kitchenLocked"_s)->isVisible(), 10000);
    QVERIFY(!m_ui.find(u"kitchenTabs"_s)->isVisible());
    // No board stands behind the lock, following the orders and reading them aloud.
    QVERIFY(!m_ui.find(u"kitchenOrdersPage"_s));
    QVERIFY(!m_ui.controller<QObject>(u"boardController"_s));
    m_ui.screenshot(u"kitchen-locked"_s);
}

QTEST_MAIN(TestKitchenScreens)
#include "tst_kitchen_screens.moc"
