#include "features/auth/presentation/auth_page_controller.h"

#include "core/supabase/supabase_providers.h"
#include "features/auth/application/auth_actions.h"
#include "features/auth/domain/form_rules.h"
#include "features/auth/domain/password_strength.h"
#include "shared/ui/app_context.h"
#include "shared/ui/message_bar.h"

#include <QPointer>

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

constexpr int kCooldownSeconds = 60;

// Signs in, or registers a restaurant; `codeSent` tells whether the new account waits
// for its e-mailed code.
QCoro::Task<> sendCredentials(ProviderContainer &state, bool registering, QString restaurantName, QString ownerName,
    QString email, QString password, QString phone, bool &codeSent)
{
    if (registering)
        codeSent = co_await AuthActions::registerRestaurant(state, email, ownerName, password, phone, restaurantName);
    else
        co_await AuthActions::signIn(state, email, password);
}

} // namespace

AuthPageController::AuthPageController(QObject *parent)
    : FormController(parent)
{
    if (const SupabaseClient *client = AppContext::current().state.read(supabaseClientProvider))
        m_encryptedConnection = client->baseUrl().scheme().compare(u"https"_s, Qt::CaseInsensitive) == 0;
    m_ticker.setInterval(1000);
    connect(&m_ticker, &QTimer::timeout, this, &AuthPageController::tick);
}

void AuthPageController::setView(View view)
{
    if (view == m_view)
        return;
    m_view = view;
    setError({});
    emit viewChanged();
}

void AuthPageController::submitCredentials(const QString &restaurantName, const QString &ownerName,
    const QString &email, const QString &password, const QString &confirmation, const QString &phone,
    bool termsAccepted)
{
    if (busy())
        return;
    const bool registering = m_view == View::Register;
    QVariantMap errors;
    const auto check = [&errors](const QString &field, const QString &message) {
        if (!message.isEmpty())
            errors.insert(field, message);
    };
    if (registering) {
        check(u"restaurantName"_s, formRules::name(restaurantName, u"Inserisci il nome del ristorante"_s));
        check(u"ownerName"_s, formRules::name(ownerName, u"Inserisci il tuo nome"_s));
    }
    check(u"email"_s, formRules::email(email));
    check(u"password"_s, formRules::password(password));
    if (registering && confirmation != password)
        check(u"confirmation"_s, u"Le password non coincidono"_s);
    if (!acceptFields(errors))
        return;
    if (registering && !termsAccepted) {
        setError(u"Per creare un ristorante devi accettare i Termini d'uso e l'Informativa privacy."_s);
        return;
    }
    runCredentials(registering ? restaurantName : QString(), ownerName, email, password, phone);
}

QCoro::Task<> AuthPageController::runCredentials(
    QString restaurantName, QString ownerName, QString email, QString password, QString phone)
{
    bool codeSent = false;
    if (!co_await attempt(sendCredentials(
            m_app.state, m_view == View::Register, restaurantName, ownerName, email, password, phone, codeSent)))
        co_return;
    if (!codeSent)
        co_return; // the sign-in event itself moves the router on to home
    m_pendingEmail = email.trimmed().toLower();
    emit pendingEmailChanged();
    startCooldown();
    setView(View::VerifyOtp);
    setBusy(false);
}

void AuthPageController::verifyCode(const QString &code, const QString &emailInput)
{
    if (busy())
        return;
    if (code.trimmed().size() != 6) {
        setError(u"Inserisci il codice di 6 cifre ricevuto via email."_s);
        return;
    }
    runVerify(code.trimmed(), m_pendingEmail.isEmpty() ? emailInput : m_pendingEmail);
}

QCoro::Task<> AuthPageController::runVerify(QString code, QString email)
{
    // Signed in: the sign-in event moves the router on to home.
    co_await attempt(AuthActions::verifySignupCode(m_app.state, code, email));
}

void AuthPageController::resendCode(const QString &emailInput)
{
    if (busy() || m_cooldown >= 1)
        return;
    runResend(m_pendingEmail.isEmpty() ? emailInput : m_pendingEmail);
}

QCoro::Task<> AuthPageController::runResend(QString email)
{
    if (!co_await attempt(AuthActions::resendSignupCode(m_app.state, email)))
        co_return;
    startCooldown();
    m_app.messages.showMessage(u"Codice reinviato. Controlla la tua email."_s);
    setBusy(false);
}

void AuthPageController::recoverPassword(const QString &email)
{
    if (!email.trimmed().isEmpty())
        runRecover(email.trimmed());
}

QCoro::Task<> AuthPageController::runRecover(QString email)
{
    // Asked from a dialog: the form stays usable meanwhile, so this is no attempt of it.
    const QPointer<AuthPageController> self(this);
    try {
        co_await AuthActions::sendPasswordReset(m_app.state, email);
        if (self)
            m_app.messages.showMessage(u"Se l'account esiste, riceverai un'email per reimpostare la password."_s);
    } catch (...) {
        if (self)
            showCurrentFailure();
    }
}

void AuthPageController::signInWithGoogle()
{
    if (!busy())
        runGoogle();
}

QCoro::Task<> AuthPageController::runGoogle()
{
    // The browser finishes the sign-in; the page only waits for it to open.
    if (co_await attempt(AuthActions::signInWithGoogle(m_app.state)))
        setBusy(false);
}

QVariantMap AuthPageController::passwordStrength(const QString &password) const
{
    const PasswordStrength strength = PasswordStrength::evaluate(password);
    // "Troppo corta" of an empty field would scold before anything was typed.
    return {{u"score"_s, strength.score}, {u"label"_s, password.isEmpty() ? QString() : strength.label}};
}

void AuthPageController::startCooldown()
{
    m_ticker.stop();
    m_cooldown = kCooldownSeconds;
    emit cooldownChanged();
    if (m_automaticTicks)
        m_ticker.start();
}

void AuthPageController::setAutomaticTicks(bool automatic)
{
    m_automaticTicks = automatic;
    if (!automatic)
        m_ticker.stop();
}

void AuthPageController::tick()
{
    if (m_cooldown <= 0)
        return;
    --m_cooldown;
    emit cooldownChanged();
    if (m_cooldown == 0)
        m_ticker.stop();
}

} // namespace orvenna
