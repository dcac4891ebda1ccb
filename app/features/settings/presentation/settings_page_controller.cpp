#include "features/settings/presentation/settings_page_controller.h"

#include "core/preferences/preference_providers.h"
#include "core/router/routes.h"
#include "core/supabase/supabase_providers.h"
#include "features/auth/application/auth_actions.h"
#include "features/restaurant/application/restaurant_actions.h"
#include "features/restaurant/application/restaurant_providers.h"
#include "features/restaurant/domain/legal_details.h"
#include "features/restaurant/domain/outgoing_thresholds.h"
#include "features/speech/application/speech_providers.h"
#include "shared/ui/app_context.h"
#include "shared/ui/message_bar.h"
#include "shared/ui/property_update.h"
#include "shared/ui/run_action.h"

#include <QClipboard>
#include <QGuiApplication>

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

// The thresholds as stored, or the usual ones when another writer stored something
// that is not a number: the page still opens.
OutgoingThresholds shownThresholds(const Restaurant &restaurant)
{
    try {
        return {.warningMinutes = restaurant.warningMinutes(), .dangerMinutes = restaurant.dangerMinutes()};
    } catch (...) {
        return {};
    }
}

} // namespace

QString SettingsPageController::version()
{
    return QStringLiteral(ORVENNA_VERSION);
}

SettingsPageController::SettingsPageController(AppContext &app, QObject *parent)
    : PageController(app, parent)
{
    m_session = m_app.state.watch(restaurantSessionProvider, [this] { showSession(); });
    m_speechSource = m_app.state.watch(speechProviderPreferenceProvider, [this] { showSpeechProvider(); });
    m_themeSource = m_app.state.watch(themeModeProvider, [this] { showThemeMode(); });
    showSession();
    showSpeechProvider();
    showThemeMode();
}

SettingsPageController::~SettingsPageController() = default;

bool SettingsPageController::confirmsDeletion(const QString &typed)
{
    return typed.trimmed().toUpper() == u"ELIMINA";
}

void SettingsPageController::showSession()
{
    const auto read = m_app.state.read(restaurantSessionProvider);
    const auto session = knownRestaurantSession(m_app.state);
    PageState::State state = PageState::Ready;
    if (session)
        showRestaurant(*session);
    else
        state = read.isLoading() && !read.value() ? PageState::Loading : PageState::NoSession;
    setState(state);
}

void SettingsPageController::showRestaurant(const RestaurantSession &session)
{
    const Restaurant &restaurant = session.restaurant;
    const OutgoingThresholds thresholds = shownThresholds(restaurant);
    updateProperty(this, m_restaurantName, restaurant.name, &SettingsPageController::restaurantNameChanged);
    updateProperty(this, m_timezone, restaurant.timezone, &SettingsPageController::timezoneChanged);
    updateProperty(this, m_joinCode, restaurant.joinCode, &SettingsPageController::joinCodeChanged);
    updateProperty(this, m_warningMinutes, thresholds.warningMinutes, &SettingsPageController::warningMinutesChanged);
    updateProperty(this, m_dangerMinutes, thresholds.dangerMinutes, &SettingsPageController::dangerMinutesChanged);
    const LegalDetails legal = LegalDetails::of(restaurant);
    updateProperty(this, m_legalDetails,
        QVariantMap{{u"companyName"_s, legal.companyName}, {u"vatNumber"_s, legal.vatNumber},
            {u"address"_s, legal.address}, {u"pec"_s, legal.pec}},
        &SettingsPageController::legalDetailsChanged);
    updateProperty(this, m_canManage, session.member.canManageSettings(), &SettingsPageController::canManageChanged);
    updateProperty(this, m_isOwner, session.member.role == MemberRole::owner, &SettingsPageController::isOwnerChanged);
}

void SettingsPageController::showSpeechProvider()
{
    const auto stored = m_app.state.read(speechProviderPreferenceProvider);
    const bool cloud = stored.value() && *stored.value() == u"cloud";
    updateProperty(this, m_speechProvider, cloud ? SpeechChoice::Cloud : SpeechChoice::Device,
        &SettingsPageController::speechProviderChanged);
}

void SettingsPageController::showThemeMode()
{
    const ThemeMode mode = m_app.state.read(themeModeProvider);
    const ThemeChoice choice = mode == ThemeMode::dark ? ThemeChoice::Dark
        : mode == ThemeMode::system                    ? ThemeChoice::System
                                                       : ThemeChoice::Light;
    updateProperty(this, m_themeMode, choice, &SettingsPageController::themeModeChanged);
}

void SettingsPageController::rename(const QString &name)
{
    const auto session = knownRestaurantSession(m_app.state);
    if (session && m_canManage && !name.trimmed().isEmpty())
        runAction(this, m_app.messages, RestaurantActions::rename(m_app.state, session->restaurant.id, name));
}

void SettingsPageController::saveThresholds(const QString &warning, const QString &danger)
{
    const auto session = knownRestaurantSession(m_app.state);
    if (!session || !m_canManage)
        return;
    try {
        const OutgoingThresholds typed = OutgoingThresholds::typed(session->restaurant, warning, danger);
        if (const auto refusal = typed.refusal()) {
            m_app.messages.showMessage(*refusal);
            return;
        }
        runAction(this, m_app.messages,
            RestaurantActions::updateSettings(
                m_app.state, session->restaurant.id, typed.writtenInto(session->restaurant.settings)));
    } catch (...) {
        // The stored thresholds are not numbers: a field left as it was has nothing to keep.
        m_app.messages.showAppError(std::current_exception());
    }
}

void SettingsPageController::saveLegalDetails(
    const QString &companyName, const QString &vatNumber, const QString &address, const QString &pec)
{
    const auto session = knownRestaurantSession(m_app.state);
    if (!session || !m_canManage)
        return;
    // The privacy contact stays as stored; the first owner to save gives their own.
    QString email = LegalDetails::of(session->restaurant).email;
    const std::optional<AuthUser> user = m_app.state.read(currentUserProvider);
    if (email.isEmpty() && m_isOwner && user)
        email = user->email;
    const LegalDetails typed = LegalDetails::typed(companyName, vatNumber, address, pec, email);
    if (const auto refusal = typed.refusal()) {
        m_app.messages.showMessage(*refusal);
        return;
    }
    runAction(this, m_app.messages,
        RestaurantActions::updateSettings(
            m_app.state, session->restaurant.id, typed.writtenInto(session->restaurant.settings)));
}

void SettingsPageController::copyJoinCode()
{
    QGuiApplication::clipboard()->setText(m_joinCode);
    m_app.messages.showMessage(u"Codice copiato"_s);
}

void SettingsPageController::chooseSpeechProvider(SpeechChoice choice)
{
    m_app.state.read(preferencesProvider)
        ->setText(speechProviderKey, choice == SpeechChoice::Cloud ? u"cloud"_s : u"device"_s);
    m_app.state.invalidate(speechProviderPreferenceProvider);
}

void SettingsPageController::chooseTheme(ThemeChoice choice)
{
    const ThemeMode mode = choice == ThemeChoice::Dark ? ThemeMode::dark
        : choice == ThemeChoice::System                ? ThemeMode::system
                                                       : ThemeMode::light;
    m_app.state.set(themeModeProvider, mode);
}

void SettingsPageController::speakTestPhrase()
{
    runSpeakTestPhrase();
}

QCoro::Task<> SettingsPageController::runSpeakTestPhrase()
{
    const std::shared_ptr<TtsService> voice = m_app.state.read(ttsServiceProvider);
    co_await voice->speak(u"Confermato, tavolo 5 in uscita."_s);
}

void SettingsPageController::deleteAccount(const QString &typed)
{
    if (confirmsDeletion(typed))
        runDeleteAccount();
}

QCoro::Task<> SettingsPageController::runDeleteAccount()
{
    // The page goes with the account: only the program's own objects are used after the wait.
    Router &router = m_app.router;
    MessageBar &messages = m_app.messages;
    try {
        co_await AuthActions::deleteAccount(m_app.state);
    } catch (...) {
        messages.showAppError(std::current_exception());
        co_return;
    }
    router.goTo(Page::Auth);
}

void SettingsPageController::signOut()
{
    runSignOut();
}

QCoro::Task<> SettingsPageController::runSignOut()
{
    // The local session ends before the server is told, so a failure to tell it still
    // leaves this machine signed out; the guard keeps a user still signed in at home.
    Router &router = m_app.router;
    co_await runAction(this, m_app.messages, AuthActions::signOut(m_app.state));
    router.goTo(Page::Auth);
}

void SettingsPageController::openDevices()
{
    m_app.router.open(Page::Devices);
}

void SettingsPageController::openStatistics()
{
    m_app.router.open(Page::Statistics);
}

void SettingsPageController::openPrivacy()
{
    m_app.router.open(Page::LegalPrivacy);
}

void SettingsPageController::openTerms()
{
    m_app.router.open(Page::LegalTerms);
}

} // namespace orvenna
