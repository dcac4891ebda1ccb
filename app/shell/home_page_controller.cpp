#include "shell/home_page_controller.h"

#include "core/errors/app_exception.h"
#include "core/preferences/preference_providers.h"
#include "core/supabase/supabase_providers.h"
#include "features/auth/application/auth_providers.h"
#include "features/employees/application/employees_providers.h"
#include "features/menu/application/menu_providers.h"
#include "features/orders/application/orders_providers.h"
#include "features/restaurant/application/restaurant_session_provider.h"
#include "features/tables/application/tables_providers.h"
#include "shared/ui/app_context.h"
#include "features/auth/domain/form_rules.h"
#include "shared/ui/message_bar.h"

#include <QClipboard>
#include <QGuiApplication>

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

QString roleLabelOf(MemberRole role)
{
    switch (role) {
    case MemberRole::owner:
        return u"Proprietario"_s;
    case MemberRole::admin:
        return u"Amministratore"_s;
    case MemberRole::diningRoom:
        return u"Sala"_s;
    case MemberRole::kitchen:
        return u"Cucina"_s;
    }
    return {};
}

QVariantMap entry(const QString &label, const QString &location)
{
    return {{u"label"_s, label}, {u"location"_s, location}};
}

QVariantMap step(const QString &title, const QString &subtitle, bool done, const QString &location)
{
    return {{u"title"_s, title}, {u"subtitle"_s, subtitle}, {u"done"_s, done}, {u"location"_s, location}};
}

template <typename V> bool hasData(const V &value, const auto &test)
{
    return value.value() && test(*value.value());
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

HomePageController::HomePageController(QObject *parent)
    : QObject(parent)
    , m_app(AppContext::current())
{
    m_session = m_app.state.watch(restaurantSessionProvider, [this] { refresh(); });
    refresh();
}

HomePageController::~HomePageController()
{
    *m_alive = false;
}

void HomePageController::refresh()
{
    const auto session = m_app.state.read(restaurantSessionProvider);
    // Shown on the error page without data, and beside the data when there is some.
    m_errorMessage = session.error() ? session.error()->message() : QString();
    if (session.error() && !(session.value() && *session.value())) {
        m_state = u"error"_s;
    } else if (!session.value()) {
        m_state = u"loading"_s;
    } else if (!*session.value()) {
        m_state = u"none"_s;
    } else {
        m_state = u"session"_s;
        const RestaurantSession &current = **session.value();
        const MemberRole role = current.member.role;
        m_restaurantName = current.restaurant.name;
        m_joinCode = current.restaurant.joinCode;
        m_roleLabel = roleLabelOf(role);
        m_isOwner = role == MemberRole::owner;
        m_canEnterSala = role != MemberRole::kitchen;
        m_canEnterKitchen = role != MemberRole::diningRoom;
        m_shortcuts.clear();
        if (current.member.hasPermission(u"tables.manage"_s))
            m_shortcuts.append(entry(u"Tavoli"_s, u"/sala?tab=3"_s));
        if (current.member.canManageMenu())
            m_shortcuts.append(entry(u"Menu"_s, m_canEnterSala ? u"/sala?tab=0"_s : u"/kitchen"_s));
        if (current.member.canCreateOrders())
            m_shortcuts.append(entry(u"Nuovo ordine"_s, u"/sala?tab=1"_s));
        if (m_isOwner)
            watchFirstSteps(current.restaurant.id);
    }
    if (m_state != u"session" || !m_isOwner) {
        m_stepSources.clear();
        m_stepsRestaurant.clear();
        m_firstSteps.clear();
    }
    emit changed();
}

void HomePageController::watchFirstSteps(const QString &restaurantId)
{
    ProviderContainer &state = m_app.state;
    if (m_stepsRestaurant != restaurantId) {
        m_stepsRestaurant = restaurantId;
        m_stepSources.clear();
        const auto update = [this] {
            watchFirstSteps(m_stepsRestaurant);
            emit changed();
        };
        m_stepSources.push_back(state.watch(tablesProvider, restaurantId, update));
        m_stepSources.push_back(state.watch(menuCatalogProvider, restaurantId, update));
        m_stepSources.push_back(state.watch(membersProvider, restaurantId, update));
        m_stepSources.push_back(state.watch(orderHistoryProvider, restaurantId, update));
    }
    const std::optional<AuthUser> user = state.read(currentUserProvider);
    const QString me = user ? user->id : QString();
    const bool tables
        = hasData(state.read(tablesProvider, restaurantId), [](const auto &list) { return !list.isEmpty(); });
    const bool dishes = hasData(
        state.read(menuCatalogProvider, restaurantId), [](const MenuCatalog &c) { return !c.items.isEmpty(); });
    const bool staff = hasData(state.read(membersProvider, restaurantId), [&](const QList<RestaurantMember> &members) {
        return std::any_of(members.begin(), members.end(),
            [&](const RestaurantMember &member) { return member.userId != me && member.isActive(); });
    });
    const bool orders
        = hasData(state.read(orderHistoryProvider, restaurantId), [](const auto &list) { return !list.isEmpty(); });
    const QVariantList steps{
        step(u"Crea i tavoli"_s, u"Aggiungi i tavoli del ristorante"_s, tables, u"/sala?tab=3"_s),
        step(u"Prepara il menu"_s, u"Categorie e piatti con i prezzi"_s, dishes, u"/sala?tab=0"_s),
        step(u"Invita il personale"_s, u"Sala e cucina con i loro ruoli"_s, staff, u"/employees"_s),
        step(u"Invia il primo ordine"_s, u"Prova il flusso completo sala → cucina"_s, orders, u"/sala?tab=1"_s),
    };
    m_stepsDone = int(tables) + int(dishes) + int(staff) + int(orders);
    m_firstSteps = m_stepsDone == steps.size() ? QVariantList() : steps;
}

void HomePageController::retry()
{
    m_app.state.invalidate(restaurantSessionProvider);
}

void HomePageController::openDepartment(const QString &department, int tab)
{
    m_app.state.read(preferencesProvider)->setText(u"last_department"_s, department);
    QString location = department == u"kitchen" ? u"/kitchen"_s : u"/sala"_s;
    if (tab >= 0)
        location += u"?tab="_s + QString::number(tab);
    m_app.router.push(location);
}

void HomePageController::open(const QString &location)
{
    if (location.startsWith(u"/sala"))
        openDepartment(u"sala"_s, location.contains(u"tab=") ? location.section(u'=', 1).toInt() : -1);
    else if (location == u"/kitchen")
        openDepartment(u"kitchen"_s);
    else
        m_app.router.push(location);
}

void HomePageController::copyJoinCode()
{
    QGuiApplication::clipboard()->setText(m_joinCode);
    m_app.messages.showMessage(u"Codice copiato"_s);
}

void HomePageController::signOut()
{
    runSignOut();
}

QCoro::Task<> HomePageController::runSignOut()
{
    // The sign-out event moves the router to the sign-in page; the page may be gone
    // when the call returns, so a failure is told through the application's bar.
    AppContext &app = m_app;
    try {
        co_await app.state.read(authRepositoryProvider)->signOut();
    } catch (...) {
        app.messages.showAppError(std::current_exception());
    }
}

QString HomePageController::nameError(const QString &name) const
{
    return formRules::name(name, u"Nome troppo corto"_s);
}

bool HomePageController::createRestaurant(const QString &restaurantName, const QString &ownerName)
{
    if (!nameError(restaurantName).isEmpty() || !nameError(ownerName).isEmpty())
        return false;
    runCreate(restaurantName, ownerName);
    return true;
}

QCoro::Task<> HomePageController::runCreate(QString restaurantName, QString ownerName)
{
    const std::shared_ptr<bool> alive = m_alive;
    AppContext &app = m_app;
    m_busy = true;
    emit changed();
    try {
        co_await app.state.read(authRepositoryProvider)->createRestaurantForCurrentUser(ownerName, restaurantName);
        app.state.invalidate(restaurantSessionProvider);
    } catch (...) {
        app.messages.showAppError(std::current_exception());
    }
    if (!*alive)
        co_return;
    m_busy = false;
    emit changed();
}

} // namespace orvenna
