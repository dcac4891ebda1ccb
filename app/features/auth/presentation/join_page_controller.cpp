#include "features/auth/presentation/join_page_controller.h"

#include "core/supabase/supabase_providers.h"
#include "features/auth/application/auth_providers.h"
#include "features/auth/domain/form_rules.h"
#include "features/restaurant/application/restaurant_providers.h"
#include "shared/ui/app_context.h"

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

// Joins, and signs in with the account the join created when nobody was signed in.
QCoro::Task<> joinAndSignIn(std::shared_ptr<AuthRepository> repository, JoinRequest request, bool signedIn)
{
    co_await repository->joinRestaurant(request);
    if (!signedIn)
        co_await repository->signIn(request.email.value_or(QString()), request.password.value_or(QString()));
}

} // namespace

JoinPageController::JoinPageController(QObject *parent)
    : FormController(parent)
{
    m_user = m_app.state.watch(currentUserProvider, [this] { emit signedInChanged(); });
}

bool JoinPageController::signedIn() const
{
    return m_app.state.read(currentUserProvider).has_value();
}

void JoinPageController::join(const QString &restaurantCode, const QString &invitationCode, const QString &email,
    const QString &password, const QString &deviceName)
{
    if (busy())
        return;
    const bool withAccount = !signedIn();
    QVariantMap errors;
    if (const QString message = formRules::restaurantCode(restaurantCode); !message.isEmpty())
        errors.insert(u"restaurantCode"_s, message);
    if (withAccount) {
        if (const QString message = formRules::email(email); !message.isEmpty())
            errors.insert(u"email"_s, message);
        if (const QString message = formRules::password(password); !message.isEmpty())
            errors.insert(u"password"_s, message);
    }
    if (acceptFields(errors))
        run(restaurantCode, invitationCode, email, password, deviceName, !withAccount);
}

QCoro::Task<> JoinPageController::run(
    QString restaurantCode, QString invitationCode, QString email, QString password, QString deviceName, bool signedIn)
{
    const auto repository = m_app.state.read(authRepositoryProvider);
    JoinRequest request{.deviceName = deviceName,
        .invitationCode = invitationCode,
        .joinCode = restaurantCode,
        .platform = u"windows"_s};
    if (!signedIn) {
        request.email = email;
        request.password = password;
    }
    if (!co_await attempt(joinAndSignIn(repository, request, signedIn)))
        co_return;
    m_app.state.invalidate(restaurantSessionProvider);
    m_app.router.goTo(Page::Home);
}

} // namespace orvenna
