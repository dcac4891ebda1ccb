#pragma once

#include "core/router/router.h"
#include "core/state/provider_container.h"
#include "core/supabase/supabase_client.h"
#include "shared/ui/app_context.h"
#include "shared/ui/message_bar.h"
#include "shared/ui/theme_palette.h"

#include <memory>

// What a page controller is built on, without a window: a container over one real
// client (a member signed in to a real server), the colours, a router and a message bar,
// handed to the controller as its context.
class ControllerHarness {
public:
    explicit ControllerHarness(orvenna::SupabaseClient &client);
    ~ControllerHarness();

    orvenna::AppContext &context() { return *m_context; }
    orvenna::ProviderContainer &state() { return m_state; }
    orvenna::MessageBar &messages() { return *m_messages; }

private:
    orvenna::ProviderContainer m_state;
    std::unique_ptr<orvenna::ThemePalette> m_theme;
    std::unique_ptr<orvenna::Router> m_router;
    std::unique_ptr<orvenna::MessageBar> m_messages;
    std::unique_ptr<orvenna::AppContext> m_context;
};
