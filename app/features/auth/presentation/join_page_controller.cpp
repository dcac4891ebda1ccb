#include "features/auth/presentation/join_page_controller.h"

#include "core/supabase/supabase_providers.h"
#include "features/auth/application/auth_actions.h"
#include "features/auth/domain/form_rules.h"
#include "shared/ui/app_context.h"

namespace orvenna {

using namespace Qt::StringLiterals;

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
    JoinRequest request{.deviceName = deviceName,
        .invitationCode = invitationCode,
        .joinCode = restaurantCode,
        .platform = u"windows"_s};
    if (!signedIn) {
        request.email = email;
        request.password = password;
    }
    if (co_await attempt(AuthActions::joinRestaurant(m_app.state, request, signedIn)))
        m_app.router.goTo(Page::Home);
}

} // namespace orvenna
