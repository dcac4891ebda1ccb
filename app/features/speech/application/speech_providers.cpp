#include "features/speech/application/speech_providers.h"

#include "core/supabase/supabase_providers.h"
#include "features/orders/application/orders_providers.h"
#include "features/speech/application/tts_service.h"
#include "features/speech/data/speech_recognition_service.h"

namespace orvenna {

namespace {

QCoro::Task<QStringList> dishNamesOf(std::shared_ptr<MenuRepository> menu, QString restaurantId)
{
    const MenuCatalog catalog = co_await menu->fetchCatalog(restaurantId);
    QStringList names;
    for (const MenuItem &item : catalog.items)
        names.append(item.name);
    co_return names;
}

} // namespace

KitchenListenController::DishNameSource menuDishNames(std::shared_ptr<MenuRepository> menu, QString restaurantId)
{
    return [menu, restaurantId] { return dishNamesOf(menu, restaurantId); };
}

const Provider<SpeechProviderSource> speechProviderSourceProvider([](Ref ref) {
    const std::shared_ptr<SpeechRecognitionService> service = ref.read(speechRecognitionServiceProvider);
    return SpeechProviderSource([service] { return service->resolveProvider(); });
});

const Provider<std::shared_ptr<VoiceOrderInterpreter>> voiceOrderRepositoryProvider(
    [](Ref ref) { return std::make_shared<VoiceOrderRepository>(*ref.watch(supabaseClientProvider)); });

const FamilyProvider<std::shared_ptr<VoiceOrderController>> voiceOrderControllerProvider([](Ref ref, QString) {
    auto controller = std::make_shared<VoiceOrderController>(
        ref.read(speechProviderSourceProvider), ref.read(voiceOrderRepositoryProvider));
    ref.onDispose([controller] { controller->dispose(); });
    return controller;
});

const FamilyProvider<std::shared_ptr<KitchenListenController>> kitchenListenControllerProvider(
    [](Ref ref, QString restaurantId) {
        auto controller = std::make_shared<KitchenListenController>(ref.read(speechProviderSourceProvider),
            ref.read(ordersRepositoryProvider), ref.read(ttsServiceProvider), restaurantId,
            menuDishNames(ref.read(menuRepositoryProvider), restaurantId));
        ref.onDispose([controller] { controller->dispose(); });
        return controller;
    });

} // namespace orvenna
