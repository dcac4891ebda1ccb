#pragma once

#include "core/state/provider_container.h"
#include "features/menu/application/menu_providers.h"
#include "features/speech/application/kitchen_listen_controller.h"
#include "features/speech/application/tts_service.h"
#include "features/speech/application/voice_order_controller.h"
#include "features/speech/data/speech_provider_source.h"
#include "features/speech/data/speech_recognition_service.h"
#include "features/speech/data/voice_order_repository.h"

#include <memory>

namespace orvenna {

// The program's one speaking voice; silenced when the state container closes.
extern const Provider<std::shared_ptr<TtsService>> ttsServiceProvider;
// The two recognisers, one each for the program, disposed when the state container closes.
extern const Provider<std::shared_ptr<SpeechToTextProvider>> deviceSpeechProvider;
extern const Provider<std::shared_ptr<SpeechToTextProvider>> cloudSpeechProvider;
extern const Provider<std::shared_ptr<SpeechRecognitionService>> speechRecognitionServiceProvider;
// Where every capture gets its recogniser: the one chosen in the settings at that moment.
extern const Provider<SpeechProviderSource> speechProviderSourceProvider;
extern const Provider<std::shared_ptr<VoiceOrderInterpreter>> voiceOrderRepositoryProvider;
// Per restaurant, while the voice order screen is open: every visit starts afresh.
extern const FamilyProvider<std::shared_ptr<VoiceOrderController>> voiceOrderControllerProvider;
// The names of the restaurant's dishes, read afresh from the menu at every start of the
// kitchen's listening: a dish added meanwhile is heard at the next command.
KitchenListenController::DishNameSource menuDishNames(std::shared_ptr<MenuRepository> menu, QString restaurantId);
// Per restaurant, while the kitchen's listening tab lives; its log goes with it.
extern const FamilyProvider<std::shared_ptr<KitchenListenController>> kitchenListenControllerProvider;

} // namespace orvenna
