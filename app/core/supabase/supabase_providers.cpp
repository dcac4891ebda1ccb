#include "core/supabase/supabase_providers.h"

#include "core/errors/backend_errors.h"

#include <stdexcept>

namespace orvenna {

const Provider<SupabaseClient *> supabaseClientProvider([](Ref) -> SupabaseClient * {
    throw std::logic_error("supabaseClientProvider: the client made at start was not handed to the container");
});

const Provider<std::shared_ptr<RealtimeClient>> realtimeClientProvider(
    [](Ref ref) { return std::make_shared<RealtimeClient>(*ref.watch(supabaseClientProvider)); });

const FeedProvider<AuthEvent> authStateProvider([](FeedRef<AuthEvent> feed) {
    SupabaseClient *client = feed.watch(supabaseClientProvider);
    // The client has already told its first event when the feed opens.
    feed.setData(AuthEvent::initialSession);
    const auto changed = QObject::connect(
        client, &SupabaseClient::authStateChanged, client, [feed](AuthEvent event) { feed.setData(event); });
    const auto failed
        = QObject::connect(client, &SupabaseClient::authFailed, client, [feed](const QString &message, int status) {
              feed.setError(AppException::from(std::make_exception_ptr(AuthError(message, status))));
          });
    feed.onDispose([changed, failed] {
        QObject::disconnect(changed);
        QObject::disconnect(failed);
    });
});

const Provider<std::optional<AuthUser>> currentUserProvider([](Ref ref) {
    ref.watch(authStateProvider);
    return ref.watch(supabaseClientProvider)->currentUser();
});

const Provider<std::shared_ptr<UrlLauncher>> urlLauncherProvider([](Ref) -> std::shared_ptr<UrlLauncher> {
    throw std::logic_error("urlLauncherProvider: the desktop host hands in its launcher");
});

} // namespace orvenna
