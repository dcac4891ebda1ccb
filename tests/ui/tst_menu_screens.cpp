#include "model_rows.h"
#include "screen_harness.h"
#include "server_process.h"
#include "staffed_restaurant.h"
#include "task_failure.h"

#include "core/router/router.h"
#include "core/supabase/rest_query.h"
#include "features/menu/application/menu_providers.h"
#include "features/menu/presentation/menu_page_controller.h"
#include "features/orders/application/orders_providers.h"
#include "shared/ui/message_bar.h"

#include <QHash>
#include <QQuickItem>
#include <QTest>

using namespace orvenna;
using namespace Qt::StringLiterals;

namespace {

QString insertRow(SupabaseClient &client, const QString &table, const QJsonObject &row)
{
    return awaited(client.insertSingle(table, row)).value(u"id"_s).toString();
}

// Two active categories and an inactive one; dishes found by their ingredients, one
// not available now and one archived. Returns each dish's id by name.
QHash<QString, QString> seedMenu(StaffedRestaurant &restaurant)
{
    SupabaseClient &owner = restaurant.owner();
    const QString restaurantId = restaurant.restaurantId();
    const auto category = [&](const QString &name, int sortOrder, bool active) {
        return insertRow(owner, u"categories"_s,
            {{u"restaurant_id"_s, restaurantId}, {u"name"_s, name}, {u"sort_order"_s, sortOrder},
                {u"active"_s, active}});
    };
    const QString primi = category(u"Primi"_s, 1, true);
    const QString dolci = category(u"Dolci"_s, 2, true);
    category(u"Stagionali"_s, 3, false);

    QHash<QString, QString> ingredients;
    for (const QString &name : {u"Guanciale"_s, u"Uova"_s, u"Mascarpone"_s})
        ingredients.insert(
            name, insertRow(owner, u"ingredients"_s, {{u"restaurant_id"_s, restaurantId}, {u"name"_s, name}}));

    QHash<QString, QString> dishes;
    const auto dish
        = [&](const QString &name, const QString &categoryId, QJsonObject row, const QStringList &contents) {
              row.insert(u"restaurant_id"_s, restaurantId);
              row.insert(u"category_id"_s, categoryId);
              row.insert(u"name"_s, name);
              const QString id = insertRow(owner, u"menu_items"_s, row);
              for (const QString &ingredient : contents)
                  insertRow(owner, u"menu_item_ingredients"_s,
                      {{u"menu_item_id"_s, id}, {u"ingredient_id"_s, ingredients.value(ingredient)}});
              dishes.insert(name, id);
          };
    dish(u"Amatriciana"_s, primi, {{u"price"_s, 11}, {u"available"_s, false}}, {u"Guanciale"_s});
    dish(u"Carbonara"_s, primi, {{u"price"_s, 12.5}, {u"description"_s, u"La ricetta romana"_s}},
        {u"Guanciale"_s, u"Uova"_s});
    dish(u"Panna cotta"_s, dolci, {{u"price"_s, 5}}, {});
    dish(u"Tiramisù"_s, dolci, {{u"price"_s, 6}, {u"active"_s, false}}, {u"Uova"_s, u"Mascarpone"_s});

    const QJsonArray eggs = awaited(owner.select(RestQuery(u"allergens"_s, u"id"_s).eq(u"code"_s, u"uova"_s)));
    insertRow(owner, u"menu_item_allergens"_s,
        {{u"menu_item_id"_s, dishes.value(u"Carbonara"_s)},
            {u"allergen_id"_s, eggs.first().toObject().value(u"id"_s)}});
    return dishes;
}

} // namespace

// The dining room's menu tab with a real server: narrowing by text and category, what
// each dish card says, and adding to the order being composed.
class TestMenuScreens : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void searchAndCategoryNarrow_data();
    void searchAndCategoryNarrow();
    void dishCards_data();
    void dishCards();
    void addingPutsTheDishInTheDraft();
    void findShortcutReachesTheSearchOnlyOnThisTab();
    void emptyAndUnreachableMenu();

private:
    bool openMenuAs(const QString &email);
    QStringList shownDishes() const;
    QVariant shown(const QString &dish, const QByteArray &role) const;

    ScreenHarness m_ui;
    std::unique_ptr<StaffedRestaurant> m_restaurant;
    QHash<QString, QString> m_dishes;
    MenuPageController *m_page = nullptr;
};

void TestMenuScreens::initTestCase()
{
    // A fixed address, so the server can come back where the program looks for it.
    QVERIFY(m_ui.start({u"--email-confirmation"_s, u"off"_s, u"--listen"_s, u"127.0.0.1:%1"_s.arg(freePort())}));
    QVERIFY(m_ui.waitForPage(u"authPage"_s));
    m_restaurant = std::make_unique<StaffedRestaurant>(m_ui.server());
    m_dishes = seedMenu(*m_restaurant);
    QVERIFY(openMenuAs(m_restaurant->ownerEmail()));
    QTRY_COMPARE_WITH_TIMEOUT(m_page->state(), PageState::Ready, 10000);
}

void TestMenuScreens::cleanupTestCase()
{
    m_ui.stop();
}

bool TestMenuScreens::openMenuAs(const QString &email)
{
    m_ui.signInHere(email);
    m_ui.program().router().go(u"/sala?tab=0"_s);
    if (!m_ui.waitForPage(u"salaShell"_s))
        return false;
    m_page = m_ui.controller<MenuPageController>(u"menuController"_s);
    return m_page != nullptr;
}

QStringList TestMenuScreens::shownDishes() const
{
    QStringList names;
    for (const QVariant &name : columnOf(*m_page->dishes(), "name"))
        names.append(name.toString());
    return names;
}

QVariant TestMenuScreens::shown(const QString &dish, const QByteArray &role) const
{
    return roleOf(*m_page->dishes(), "name", dish, role);
}

void TestMenuScreens::searchAndCategoryNarrow_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("category"); // a chip's name; empty for "Tutti"
    QTest::addColumn<QStringList>("dishes");

    // The catalog's order: by name, from the end of the alphabet.
    const QStringList all{u"Tiramisù"_s, u"Panna cotta"_s, u"Carbonara"_s, u"Amatriciana"_s};
    QTest::newRow("everything") << QString() << QString() << all;
    QTest::newRow("blanks") << u"   "_s << QString() << all;
    QTest::newRow("ingredient") << u"guanciale"_s << QString() << QStringList{u"Carbonara"_s, u"Amatriciana"_s};
    QTest::newRow("ingredient and category") << u"UOVA"_s << u"Dolci"_s << QStringList{u"Tiramisù"_s};
    QTest::newRow("category alone") << QString() << u"Primi"_s << QStringList{u"Carbonara"_s, u"Amatriciana"_s};
    QTest::newRow("description") << u"romana"_s << QString() << QStringList{u"Carbonara"_s};
    QTest::newRow("nothing left") << u"guanciale"_s << u"Dolci"_s << QStringList();
}

void TestMenuScreens::searchAndCategoryNarrow()
{
    QFETCH(QString, query);
    QFETCH(QString, category);
    QFETCH(QStringList, dishes);
    m_ui.click(u"allChip"_s);
    m_ui.setText(u"searchField"_s, query);
    if (!category.isEmpty())
        m_ui.click(u"categoryChip-"_s + category);
    QCOMPARE(shownDishes(), dishes);
    QCOMPARE(m_ui.find(u"noDishFound"_s)->isVisible(), dishes.isEmpty());
    // An inactive category has no chip.
    QVERIFY(m_ui.find(u"categoryChip-Primi"_s));
    QVERIFY(!m_ui.find(u"categoryChip-Stagionali"_s));
    QString tag = QString::fromLatin1(QTest::currentDataTag());
    if (tag == u"everything" || tag == u"ingredient and category" || dishes.isEmpty())
        m_ui.screenshot(u"menu-"_s + tag.replace(u' ', u'-'));
}

void TestMenuScreens::dishCards_data()
{
    QTest::addColumn<QString>("dish");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("canAdd");

    QTest::newRow("available") << u"Carbonara"_s << u"Primi"_s << u"12,50\u00A0€"_s << u"Disponibile"_s << true;
    QTest::newRow("not available") << u"Amatriciana"_s << u"Primi"_s << u"11,00\u00A0€"_s << u"Non disponibile"_s
                                   << false;
    QTest::newRow("archived") << u"Tiramisù"_s << u"Dolci"_s << u"6,00\u00A0€"_s << u"Disattivato"_s << false;
}

void TestMenuScreens::dishCards()
{
    QFETCH(QString, dish);
    QFETCH(QString, category);
    QFETCH(QString, price);
    QFETCH(QString, status);
    QFETCH(bool, canAdd);
    m_ui.click(u"allChip"_s);
    m_ui.setText(u"searchField"_s, dish);
    QCOMPARE(shown(dish, "categoryName").toString(), category);
    QCOMPARE(shown(dish, "price").toString(), price);
    QCOMPARE(shown(dish, "statusLabel").toString(), status);
    // The card is made on the list's next layout.
    QTRY_VERIFY_WITH_TIMEOUT(m_ui.find(u"add-"_s + dish), 5000);
    QCOMPARE(m_ui.find(u"add-"_s + dish)->isEnabled(), canAdd);
    if (canAdd) {
        const QString ingredients = shown(dish, "ingredients").toString();
        QVERIFY2(ingredients == u"Ingredienti: Guanciale, Uova" || ingredients == u"Ingredienti: Uova, Guanciale",
            qPrintable(ingredients));
        QCOMPARE(shown(dish, "allergens").toStringList(), QStringList{u"Uova"_s});
    }
}

void TestMenuScreens::addingPutsTheDishInTheDraft()
{
    const auto draft = m_ui.program().state().read(orderDraftControllerProvider);
    draft->clear();
    m_ui.setText(u"searchField"_s, u"carbonara"_s);
    QTRY_VERIFY_WITH_TIMEOUT(m_ui.find(u"add-Carbonara"_s), 5000);
    m_ui.click(u"add-Carbonara"_s);
    QCOMPARE(draft->draft().lines.size(), 1);
    QCOMPARE(draft->draft().lines.first().menuItem.id, m_dishes.value(u"Carbonara"_s));
    QCOMPARE(draft->draft().lines.first().quantity, 1);
    const MessageBar &messages = m_ui.program().messages();
    QCOMPARE(messages.text(), u"Carbonara aggiunto all'ordine"_s);
    QCOMPARE(messages.timeout(), 1000);
    m_ui.screenshot(u"menu-added"_s);

    // Dishes that cannot be ordered now stay out, whoever asks.
    m_page->addToOrder(m_dishes.value(u"Tiramisù"_s));
    m_page->addToOrder(m_dishes.value(u"Amatriciana"_s));
    QCOMPARE(draft->draft().lines.size(), 1);
    QCOMPARE(draft->draft().itemCount(), 1);
    draft->clear();
}

void TestMenuScreens::findShortcutReachesTheSearchOnlyOnThisTab()
{
    // Shortcuts reach the window that has the keyboard.
    m_ui.window()->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(m_ui.window()));
    auto *search = m_ui.find(u"searchField"_s);
    auto *shell = m_ui.page()->findChild<QObject *>(u"salaController"_s);
    QVERIFY(shell);
    m_ui.window()->contentItem()->forceActiveFocus();
    QVERIFY(!search->hasActiveFocus());
    shell->setProperty("tab", 3);
    QTest::keyClick(m_ui.window(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(!search->hasActiveFocus());
    shell->setProperty("tab", 0);
    QTest::keyClick(m_ui.window(), Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(search->hasActiveFocus(), 5000);
}

void TestMenuScreens::emptyAndUnreachableMenu()
{
    StaffedRestaurant bare(m_ui.server());
    QVERIFY(openMenuAs(bare.ownerEmail()));
    QTRY_COMPARE_WITH_TIMEOUT(m_page->state(), PageState::Empty, 10000);
    QVERIFY(m_ui.findText(u"Menu vuoto"_s));
    m_ui.screenshot(u"menu-empty"_s);

    // The server goes away: the error view; back again, its retry reads the menu.
    m_ui.server().kill();
    m_ui.program().state().invalidate(menuCatalogProvider, bare.restaurantId());
    QTRY_COMPARE_WITH_TIMEOUT(m_page->state(), PageState::Error, 20000);
    QVERIFY(m_ui.findText(u"Impossibile caricare il menu."_s));
    m_ui.screenshot(u"menu-error"_s);
    QVERIFY(m_ui.server().start());
    m_ui.clickText(u"Riprova"_s);
    QTRY_COMPARE_WITH_TIMEOUT(m_page->state(), PageState::Empty, 20000);
}

QTEST_MAIN(TestMenuScreens)
#include "tst_menu_screens.moc"
