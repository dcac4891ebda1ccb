#pragma once

#include "core/errors/app_exception.h"
#include "features/menu/domain/menu_catalog.h"
#include "features/orders/domain/order_draft.h"
#include "features/speech/application/capture_signals.h"
#include "features/speech/data/speech_provider_source.h"
#include "features/speech/data/voice_order_repository.h"
#include "features/speech/domain/order_intent_parser.h"
#include "features/speech/domain/voice_order_result.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace orvenna {

class FinalText;

// Where one spoken order stands. Phases, as the screen reads them: idle (nothing yet),
// preparing (the microphone or the model is opening: words said now are not heard),
// listening, interpreting (the backend reads the transcript; `preview` is the device's
// own reading), result, error (`transcript` and `preview` as far as they got).
struct VoiceOrderState {
    enum class Phase { idle, preparing, listening, interpreting, result, error };

    bool listening = false; // a capture runs, from the press on
    bool preparing = false; // ...and its audio does not flow yet
    bool processing = false;
    QString transcript;
    std::optional<ParsedOrder> preview;
    std::optional<VoiceOrderResult> result;
    std::optional<AppException> error;

    Phase phase() const;
};

// The wait of a capture.
struct VoiceOrderTiming {
    // How long a capture may go without a final text; it is then stopped, and what was
    // heard until then still counts. Both recognisers end a capture by themselves after
    // speech followed by silence; this is for one that never does.
    std::chrono::milliseconds finalWait{30000};
};

// One recording and interpretation cycle of a spoken order, for the voice order screen.
// Failures never leave it: they end in the state's `error`. Once disposed, late
// callbacks and replies change nothing.
class VoiceOrderController : public QObject {
    Q_OBJECT

public:
    VoiceOrderController(SpeechProviderSource source, std::shared_ptr<VoiceOrderInterpreter> interpreter,
        VoiceOrderTiming timing = {}, QObject *parent = nullptr);
    ~VoiceOrderController() override;

    const VoiceOrderState &state() const { return m_state; }

    // Listens for one order, reads it on the device at once, then asks the backend.
    // `menuItems` are the restaurant's dishes in catalog order. Ignored while listening.
    // The recogniser is told no words to expect: the order is dictated freely, so every
    // word said («senza cipolla») reaches the matcher and the parser.
    QCoro::Task<> record(QList<MenuItem> menuItems, QString restaurantId, std::optional<QString> tableId);
    // Every result line of that dish takes the new quantity.
    void updateQuantity(const QString &menuItemId, int quantity);
    void reset();
    // The dishes to append to the draft: from the backend's result when there is one
    // (resolved lines of dishes in `catalog`), else the preview's recognised lines.
    QList<DraftLine> buildDraftLines(const MenuCatalog &catalog) const;
    void dispose();

signals:
    void stateChanged();
    // Something the waiter should know about the capture that is no failure.
    void notice(const QString &message);

private:
    void setState(VoiceOrderState state);
    void stopCapture();

    SpeechProviderSource m_source;
    std::shared_ptr<VoiceOrderInterpreter> m_interpreter;
    VoiceOrderTiming m_timing;
    VoiceOrderState m_state;
    std::shared_ptr<SpeechToTextProvider> m_provider;
    CaptureSignals m_captureSignals;
    // The final text the capture in progress waits for; disposal ends the wait.
    std::weak_ptr<FinalText> m_finalText;
    bool m_disposed = false;
};

} // namespace orvenna
