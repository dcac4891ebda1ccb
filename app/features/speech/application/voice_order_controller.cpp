#include "features/speech/application/voice_order_controller.h"

#include "features/speech/application/final_text.h"
#include "features/speech/application/open_microphone.h"

#include <QHash>
#include <QPointer>

namespace orvenna {

using namespace Qt::StringLiterals;

VoiceOrderState::Phase VoiceOrderState::phase() const
{
    if (listening)
        return preparing ? Phase::preparing : Phase::listening;
    if (processing)
        return Phase::interpreting;
    if (error)
        return Phase::error;
    return result ? Phase::result : Phase::idle;
}

VoiceOrderController::VoiceOrderController(SpeechProviderSource source,
    std::shared_ptr<VoiceOrderInterpreter> interpreter, VoiceOrderTiming timing, QObject *parent)
    : QObject(parent)
    , m_source(std::move(source))
    , m_interpreter(std::move(interpreter))
    , m_timing(timing)
{
}

VoiceOrderController::~VoiceOrderController()
{
    dispose();
}

void VoiceOrderController::setState(VoiceOrderState state)
{
    m_state = std::move(state);
    emit stateChanged();
}

void VoiceOrderController::stopCapture()
{
    m_captureSignals.release();
    // Not waited for: the provider ends its capture on its own time.
    if (const auto provider = std::exchange(m_provider, nullptr))
        provider->stop();
}

QCoro::Task<> VoiceOrderController::record(
    QList<MenuItem> menuItems, QString restaurantId, std::optional<QString> tableId)
{
    if (m_state.listening)
        co_return;
    QPointer<VoiceOrderController> self(this);
    setState({.listening = true, .preparing = true});
    try {
        QCoro::Task<std::shared_ptr<SpeechToTextProvider>> opening = openMicrophone(m_source, {});
        const std::shared_ptr<SpeechToTextProvider> provider = co_await std::move(opening);
        if (!self || m_disposed)
            co_return;
        m_provider = provider;
        m_captureSignals.follow(
            *provider, this,
            [this] {
                if (!m_state.preparing)
                    return;
                VoiceOrderState state = m_state;
                state.preparing = false;
                setState(std::move(state));
            },
            [this](const QString &message) { emit notice(message); });
        const auto finalText = std::make_shared<FinalText>();
        m_finalText = finalText;
        // Callbacks are built, and calls taking them made, outside the co_await
        // expression: GCC 12 mishandles closures that are temporaries of one.
        SpeechToTextProvider::ErrorCallback onError
            = [finalText](const QString &message) { finalText->fail(AppException(u"SPEECH_ERROR"_s, message)); };
        SpeechToTextProvider::ResultCallback onResult = [self, finalText](const QString &text, bool isFinal) {
            if (!self || self->m_disposed || finalText->settled())
                return;
            if (isFinal) {
                finalText->complete(text.trimmed());
            } else {
                VoiceOrderState state = self->m_state;
                state.transcript = text;
                self->setState(std::move(state));
            }
        };
        QCoro::Task<> starting = provider->start(std::move(onError), std::move(onResult), restaurantId);
        co_await std::move(starting);
        if (!self || m_disposed)
            co_return;

        std::optional<QString> text = co_await finalText->wait(m_timing.finalWait);
        // Stopping delivers what the recogniser heard until now, if it had not yet.
        co_await provider->stop();
        if (!self || m_disposed)
            co_return;
        if (!text && finalText->settled())
            text = co_await finalText->wait(std::chrono::milliseconds(0));
        m_captureSignals.release();
        m_provider = nullptr;
        if (!text || text->isEmpty()) {
            VoiceOrderState state = m_state;
            state.listening = false;
            state.preparing = false;
            state.error = AppException(u"EMPTY_TRANSCRIPTION"_s,
                u"Nessun parlato riconosciuto. Riprova o usa l'inserimento manuale."_s,
                QJsonValue(QJsonValue::Undefined), AppErrorAction::retry);
            setState(std::move(state));
            co_return;
        }

        VoiceOrderState interpreting = m_state;
        interpreting.listening = false;
        interpreting.preparing = false;
        interpreting.processing = true;
        interpreting.transcript = *text;
        interpreting.preview = parseOrderIntent(*text, menuItems);
        interpreting.error.reset();
        setState(std::move(interpreting));

        const VoiceOrderResult result = co_await m_interpreter->parse(restaurantId, tableId, *text);
        if (!self || m_disposed)
            co_return;
        VoiceOrderState done = m_state;
        done.processing = false;
        done.result = result;
        setState(std::move(done));
    } catch (...) {
        if (!self || m_disposed)
            co_return;
        stopCapture();
        VoiceOrderState failed = m_state;
        failed.listening = false;
        failed.preparing = false;
        failed.processing = false;
        failed.error = AppException::from(std::current_exception());
        setState(std::move(failed));
    }
}

void VoiceOrderController::updateQuantity(const QString &menuItemId, int quantity)
{
    if (!m_state.result)
        return;
    VoiceOrderState state = m_state;
    for (VoiceOrderLine &line : state.result->items) {
        if (line.menuItemId == menuItemId)
            line.quantity = quantity;
    }
    setState(std::move(state));
}

void VoiceOrderController::reset()
{
    setState({});
}

QList<DraftLine> VoiceOrderController::buildDraftLines(const MenuCatalog &catalog) const
{
    QList<DraftLine> lines;
    if (!m_state.result) {
        if (m_state.preview) {
            for (const ParsedOrderLine &line : m_state.preview->lines()) {
                if (line.menuItem)
                    lines.append({*line.menuItem, line.quantity, QString(), line.modifications});
            }
        }
        return lines;
    }
    QHash<QString, MenuItem> byId;
    for (const MenuItem &item : catalog.items)
        byId.insert(item.id, item);
    for (const VoiceOrderLine &line : m_state.result->items) {
        if (!line.resolved || !line.menuItemId || !byId.contains(*line.menuItemId))
            continue;
        lines.append({byId.value(*line.menuItemId), line.quantity, line.notes, line.modifications});
    }
    return lines;
}

void VoiceOrderController::dispose()
{
    if (std::exchange(m_disposed, true))
        return;
    stopCapture();
    if (const auto finalText = m_finalText.lock())
        finalText->complete({});
}

} // namespace orvenna
