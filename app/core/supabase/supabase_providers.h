#pragma once

#include "core/platform/url_launcher.h"
#include "core/state/provider_container.h"
#include "core/supabase/realtime_client.h"
#include "core/supabase/supabase_client.h"

#include <memory>
#include <optional>

namespace orvenna {

// The process's backend client. It is made once at start and handed to the container
// with overrideWith; there is nothing to build it from here.
extern const Provider<SupabaseClient *> supabaseClientProvider;
// The change feeds' connection, one per backend client.
extern const Provider<std::shared_ptr<RealtimeClient>> realtimeClientProvider;
// Every authentication event; a browser sign-in that failed arrives as an error.
extern const FeedProvider<AuthEvent> authStateProvider;
// The signed-in user, or none.
extern const Provider<std::optional<AuthUser>> currentUserProvider;
// Opens addresses in the browser; the desktop host hands in its own.
extern const Provider<std::shared_ptr<UrlLauncher>> urlLauncherProvider;

} // namespace orvenna
