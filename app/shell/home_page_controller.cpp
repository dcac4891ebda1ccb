#include "shell/home_page_controller.h"

#include "core/router/router.h"
#include "core/supabase/supabase_providers.h"
#include "features/auth/application/auth_actions.h"
#include "features/auth/application/auth_providers.h"
#include "features/auth/domain/form_rules.h"
#include "features/employees/application/employees_providers.h"
#include "features/menu/application/menu_providers.h"
#include "features/orders/application/orders_providers.h"
#include "features/restaurant/application/restaurant_providers.h"
#include "features/restaurant/domain/first_steps.h"
#include "features/tables/application/tables_providers.h"
#include "shared/ui/app_context.h"
#include "shared/ui/message_bar.h"
#include "shared/ui/property_update.h"
#include "shared/ui/run_action.h"

#include <QClipboard>
#include <QGuiApplication>

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

// True when the value holds data that passes `test`.
template <typename V> bool hasData(const V &value, const auto &test)
{
    return value.value() && test(*value.value());
}

// Where dishes are made and changed: the kitchen's menu. A dining-room member, who may
// not enter the kitchen, browses the dining room's.
QString menuWorkshop(MemberRole role)
{
    return locationOf(entersKitchen(role) ? Tab::kitchenMenu : Tab::salaMenu);
}

} // namespace

QString greetingAt(QTime time)
{
    if (time.hour() < 12)
        return u"Buongiorno"_s;
    if (time.hour() < 18)
        return u"Buon pomeriggio"_s;
    return u"Buonasera"_s;
}

HomePageController::HomePageController(AppContext &app, QObject *parent)
    : PageController(app, parent)
    , m_clock([] { return QTime::currentTime(); })
    , m_greeting(greetingAt(m_clock()))
    , m_shortcuts({"label", "iconName", "location"})
    , m_firstSteps({"title", "subtitle", "iconName", "done", "location"})
{
    m_session = m_app.state.watch(restaurantSessionProvider, [this] { refresh(); });
    refresh();
    // A page kept under others through the afternoon greets the evening when it comes back.
    m_ticker.setInterval(std::chrono::minutes(1));
    connect(&m_ticker, &QTimer::timeout, this, &HomePageController::tick);
    m_ticker.start();
}

void HomePageController::setClock(std::function<QTime()> clock)
{
    m_clock = std::move(clock);
    tick();
}

void HomePageController::tick()
{
    updateProperty(this, m_greeting, greetingAt(m_clock()), &HomePageController::greetingChanged);
}

HomePageController::~HomePageController() = default;

void HomePageController::refresh()
{
    const auto session = m_app.state.read(restaurantSessionProvider);
    // Shown on the error page without data, and beside the data when there is some.
    setErrorMessage(session.error() ? session.error()->message() : QString());
    PageState::State state = PageState::Ready;
    if (session.error() && !(session.value() && *session.value()))
        state = PageState::Error;
    else if (!session.value())
        state = PageState::Loading;
    else if (!*session.value())
        state = PageState::NoSession;
    else
        showSession(**session.value());
    if (state != PageState::Ready || !m_isOwner)
        stopFirstSteps();
    setRefreshing(state == PageState::Ready && session.isLoading());
    setState(state);
}

void HomePageController::showSession(const RestaurantSession &session)
{
    const RestaurantMember &member = session.member;
    updateProperty(this, m_restaurantName, session.restaurant.name, &HomePageController::restaurantNameChanged);
    updateProperty(this, m_joinCode, session.restaurant.joinCode, &HomePageController::joinCodeChanged);
    updateProperty(this, m_roleLabel, memberRoleLabel(member.role), &HomePageController::roleLabelChanged);
    updateProperty(this, m_isOwner, member.role == MemberRole::owner, &HomePageController::isOwnerChanged);
    updateProperty(this, m_canEnterSala, entersDiningRoom(member.role), &HomePageController::canEnterSalaChanged);
    updateProperty(this, m_canEnterKitchen, entersKitchen(member.role), &HomePageController::canEnterKitchenChanged);
    QList<RowListModel::Row> shortcuts;
    if (member.canManageTables())
        shortcuts.append({u"Tavoli"_s, u"table_restaurant"_s, locationOf(Tab::salaTables)});
    if (member.canManageMenu())
        shortcuts.append({u"Menu"_s, u"restaurant_menu"_s, menuWorkshop(member.role)});
    if (member.canCreateOrders())
        shortcuts.append({u"Nuovo ordine"_s, u"add_shopping_cart"_s, locationOf(Tab::salaOrder)});
    if (member.role == MemberRole::owner)
        shortcuts.append({u"Statistiche"_s, u"bar_chart"_s, locationOf(Page::Statistics)});
    m_shortcuts.setRows(std::move(shortcuts));
    if (m_isOwner)
        watchFirstSteps(session.restaurant.id);
}

void HomePageController::watchFirstSteps(const QString &restaurantId)
{
    if (m_stepsRestaurant != restaurantId) {
        m_stepsRestaurant = restaurantId;
        m_stepSources.clear();
        const auto update = [this] { showFirstSteps(); };
        ProviderContainer &state = m_app.state;
        m_stepSources.push_back(state.watch(tablesProvider, restaurantId, update));
        m_stepSources.push_back(state.watch(menuCatalogProvider, restaurantId, update));
        m_stepSources.push_back(state.watch(membersProvider, restaurantId, update));
        m_stepSources.push_back(state.watch(orderHistoryProvider, restaurantId, update));
    }
    showFirstSteps();
}

void HomePageController::showFirstSteps()
{
    ProviderContainer &state = m_app.state;
    const QString &restaurant = m_stepsRestaurant;
    const std::optional<AuthUser> user = state.read(currentUserProvider);
    const auto notEmpty = [](const auto &list) { return !list.isEmpty(); };
    FirstSteps steps;
    steps.tables = hasData(state.read(tablesProvider, restaurant), notEmpty);
    steps.dishes
        = hasData(state.read(menuCatalogProvider, restaurant), [](const MenuCatalog &c) { return !c.items.isEmpty(); });
    steps.staff = hasData(state.read(membersProvider, restaurant), [&](const QList<RestaurantMember> &members) {
        return hasOtherActiveStaff(members, user ? user->id : QString());
    });
    steps.orders = hasData(state.read(orderHistoryProvider, restaurant), notEmpty);
    updateProperty(this, m_stepsDone, steps.done(), &HomePageController::stepsDoneChanged);
    if (steps.complete()) {
        m_firstSteps.setRows({});
        return;
    }
    m_firstSteps.setRows({
        {u"Crea i tavoli"_s, u"Aggiungi i tavoli del ristorante"_s, u"table_restaurant"_s, steps.tables,
            locationOf(Tab::salaTables)},
        {u"Prepara il menu"_s, u"Categorie e piatti con i prezzi"_s, u"restaurant_menu"_s, steps.dishes,
            locationOf(Tab::kitchenMenu)},
        {u"Invita il personale"_s, u"Sala e cucina con i loro ruoli"_s, u"group_add"_s, steps.staff,
            locationOf(Page::Employees)},
        {u"Invia il primo ordine"_s, u"Prova il flusso completo sala → cucina"_s, u"send"_s, steps.orders,
            locationOf(Tab::salaOrder)},
    });
}

void HomePageController::stopFirstSteps()
{
    m_stepSources.clear();
    m_stepsRestaurant.clear();
    m_firstSteps.setRows({});
}

void HomePageController::retry()
{
    m_app.state.invalidate(restaurantSessionProvider);
}

void HomePageController::returned()
{
    if (!m_stepsRestaurant.isEmpty())
        m_app.state.invalidate(orderHistoryProvider, m_stepsRestaurant);
}

void HomePageController::openDepartment(Page department)
{
    open(locationOf(department == Page::Kitchen ? Page::Kitchen : Page::Sala));
}

void HomePageController::open(const QString &location)
{
    m_app.router.push(location);
}

void HomePageController::copyJoinCode()
{
    QGuiApplication::clipboard()->setText(m_joinCode);
    m_app.messages.showMessage(u"Codice copiato"_s);
}

void HomePageController::signOut()
{
    // The sign-out event moves the router to the sign-in page; the page may be gone
    // when the call returns, and a failure is told through the application's bar.
    runAction(this, m_app.messages, AuthActions::signOut(m_app.state));
}

QString HomePageController::nameError(const QString &name) const
{
    return formRules::name(name, u"Nome troppo corto"_s);
}

bool HomePageController::createRestaurant(const QString &restaurantName, const QString &ownerName)
{
    if (!nameError(restaurantName).isEmpty() || !nameError(ownerName).isEmpty())
        return false;
    run(AuthActions::createRestaurant(m_app.state, ownerName, restaurantName));
    return true;
}

} // namespace orvenna
