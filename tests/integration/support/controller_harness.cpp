#include "controller_harness.h"

#include "core/supabase/supabase_providers.h"

using namespace orvenna;

ControllerHarness::ControllerHarness(SupabaseClient &client)
{
    m_state.overrideWith(supabaseClientProvider, Provider<SupabaseClient *>([&client](Ref) { return &client; }));
    m_theme = std::make_unique<ThemePalette>(m_state);
    m_router = std::make_unique<Router>([&client] { return client.currentUser().has_value(); });
    m_messages = std::make_unique<MessageBar>(*m_router);
    m_context = std::make_unique<AppContext>(m_state, *m_theme, *m_router, *m_messages);
}

ControllerHarness::~ControllerHarness() = default;
