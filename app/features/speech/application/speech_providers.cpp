#include "features/speech/application/speech_providers.h"

#include "core/preferences/preference_providers.h"
#include "core/supabase/supabase_providers.h"
#include "features/orders/application/orders_providers.h"
#include "features/speech/data/cloud_speech_to_text_provider.h"
#include "features/speech/data/device_speech_to_text_provider.h"
#include "features/speech/data/vosk_recognizer_engine.h"

namespace orvenna {

namespace {

// Releases the recogniser with the container.
std::shared_ptr<SpeechToTextProvider> disposedWith(const Ref &ref, std::shared_ptr<SpeechToTextProvider> provider)
{
    ref.onDispose([provider] { provider->dispose(); });
    return provider;
}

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

const Provider<std::shared_ptr<TtsService>> ttsServiceProvider([](Ref ref) {
    auto service = std::make_shared<TtsService>(makePlatformSpeechEngine());
    ref.onDispose([service] { service->stop(); });
    return service;
});

const Provider<std::shared_ptr<SpeechToTextProvider>> deviceSpeechProvider([](Ref ref) {
    return disposedWith(ref, std::make_shared<DeviceSpeechToTextProvider>(makeVoskRecognizerEngine()));
});

const Provider<std::shared_ptr<SpeechToTextProvider>> cloudSpeechProvider([](Ref ref) {
    SupabaseClient *client = ref.watch(supabaseClientProvider);
    return disposedWith(ref,
        std::make_shared<CloudSpeechToTextProvider>(
            *client, std::make_unique<AudioCaptureService>(makeMicrophoneRecorder())));
});

const Provider<std::shared_ptr<SpeechRecognitionService>> speechRecognitionServiceProvider([](Ref ref) {
    return std::make_shared<SpeechRecognitionService>(
        ref.watch(preferencesProvider), ref.watch(deviceSpeechProvider), ref.watch(cloudSpeechProvider));
});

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
