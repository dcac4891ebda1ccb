#include "features/auth/application/auth_providers.h"

#include "core/supabase/supabase_providers.h"

namespace orvenna {

const Provider<std::shared_ptr<AuthRepository>> authRepositoryProvider([](Ref ref) {
    return std::make_shared<AuthRepository>(*ref.watch(supabaseClientProvider), ref.watch(urlLauncherProvider));
});

} // namespace orvenna
