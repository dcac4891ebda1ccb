#include "features/settings/presentation/legal_fields.h"

#include "core/supabase/supabase_providers.h"
#include "features/restaurant/application/restaurant_providers.h"
#include "features/restaurant/domain/legal_details.h"
#include "shared/ui/app_context.h"
#include "shared/ui/property_update.h"

namespace orvenna {

LegalFields::LegalFields(QObject *parent)
    : QObject(parent)
    , m_app(AppContext::current())
{
    m_session = m_app.state.watch(restaurantSessionProvider, [this] { show(); });
    show();
}

LegalFields::~LegalFields() = default;

void LegalFields::show()
{
    QVariantMap values;
    if (const auto session = knownRestaurantSession(m_app.state)) {
        // The owner's own address answers for the restaurant until another is stored.
        const std::optional<AuthUser> user = m_app.state.read(currentUserProvider);
        const QString ownerEmail = session->member.role == MemberRole::owner && user ? user->email : QString();
        const auto known = legalPlaceholderValues(
            LegalDetails::of(session->restaurant), session->restaurant.name, ownerEmail);
        for (auto it = known.begin(); it != known.end(); ++it)
            values.insert(it.key(), it.value());
    }
    updateProperty(this, m_values, values, &LegalFields::valuesChanged);
}

} // namespace orvenna
