#include "features/speech/application/kitchen_listen_controller.h"

#include "features/orders/data/orders_repository.h"
#include "features/speech/application/open_microphone.h"
#include "features/speech/application/tts_service.h"
#include "features/speech/domain/italian_numbers.h"

#include <QJsonObject>
#include <QPointer>

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

struct KitchenReply {
    bool executed = false;
    QString message;
};

// "executed" and "message" of the backend's answer; anything but a boolean or a text
// there makes the answer unusable.
KitchenReply readReply(const QJsonObject &reply)
{
    const QJsonValue executed = reply.value(u"executed"_s);
    const QJsonValue message = reply.value(u"message"_s);
    const auto absent = [](const QJsonValue &value) { return value.isNull() || value.isUndefined(); };
    if ((!absent(executed) && !executed.isBool()) || (!absent(message) && !message.isString()))
        throw AppException(u"KITCHEN_COMMAND_FAILED"_s, u"Risposta server non valida."_s, reply);
    const bool done = executed.toBool(false);
    if (!absent(message))
        return {done, message.toString()};
    return {done, done ? u"Comando eseguito."_s : u"Comando non eseguito."_s};
}

// What a kitchen command is made of, as the backend reads it: «tavolo 14 in uscita»,
// «l'ordine 112 è in preparazione», «tavolo 5 carbonara pronta», «annulla ordine 3»,
// «finita la carbonara», «di nuovo disponibile la carbonara», «ripeti il tavolo 5»,
// «richiama l'ordine 12».
QStringList commandWords()
{
    return QStringList{u"tavolo"_s, u"il"_s, u"ordine"_s, u"l"_s, u"l'ordine"_s, u"in"_s, u"uscita"_s,
               u"preparazione"_s, u"pronto"_s, u"pronta"_s, u"pronti"_s, u"pronte"_s, u"e"_s, u"è"_s, u"sono"_s,
               u"annulla"_s, u"finita"_s, u"finito"_s, u"finiti"_s, u"finite"_s, u"esaurita"_s, u"esaurito"_s,
               u"esauriti"_s, u"esaurite"_s, u"la"_s, u"lo"_s, u"i"_s, u"gli"_s, u"le"_s, u"di"_s, u"nuovo"_s,
               u"ancora"_s, u"torna"_s, u"disponibile"_s, u"disponibili"_s, u"ripeti"_s, u"rileggi"_s, u"richiama"_s}
    + italianNumberWords();
}

} // namespace

KitchenListenController::KitchenListenController(SpeechProviderSource source, std::shared_ptr<OrdersRepository> orders,
    std::shared_ptr<TtsService> voice, QString restaurantId, DishNameSource dishNames, QObject *parent)
    : QObject(parent)
    , m_source(std::move(source))
    , m_orders(std::move(orders))
    , m_voice(std::move(voice))
    , m_restaurantId(std::move(restaurantId))
    , m_dishNames(std::move(dishNames))
{
}

KitchenListenController::~KitchenListenController()
{
    dispose();
}

void KitchenListenController::setState(KitchenListenState state)
{
    m_state = std::move(state);
    emit stateChanged();
}

bool KitchenListenController::stillWanted(quint64 capture) const
{
    return !m_disposed && capture == m_capture && m_state.listening;
}

QCoro::Task<QStringList> KitchenListenController::expectedWords()
{
    QStringList dishes;
    try {
        if (m_dishNames)
            dishes = co_await m_dishNames();
    } catch (...) {
        // Without the menu the commands that name no dish are still heard.
        qInfo("Ascolto cucina: menu non disponibile, i piatti non sono tra le parole attese.");
    }
    co_return commandWords() + dishes;
}

QCoro::Task<> KitchenListenController::start()
{
    if (m_state.listening)
        co_return;
    QPointer<KitchenListenController> self(this);
    const quint64 capture = ++m_capture;
    KitchenListenState preparing = m_state;
    preparing.listening = true;
    preparing.preparing = true;
    preparing.error.reset();
    setState(std::move(preparing));
    try {
        const QStringList words = co_await expectedWords();
        if (!self || !stillWanted(capture))
            co_return;
        // Calls taking callbacks are made outside the co_await expression: GCC 12
        // mishandles closures that are temporaries of one.
        QCoro::Task<std::shared_ptr<SpeechToTextProvider>> opening = openMicrophone(m_source, words);
        const std::shared_ptr<SpeechToTextProvider> provider = co_await std::move(opening);
        if (!self || !stillWanted(capture))
            co_return;
        m_provider = provider;
        m_captureSignals.follow(
            *provider, this,
            [this, capture] {
                if (!stillWanted(capture) || !m_state.preparing)
                    return;
                KitchenListenState hearing = m_state;
                hearing.preparing = false;
                setState(std::move(hearing));
            },
            [this](const QString &message) { emit notice(message); });
        SpeechToTextProvider::ErrorCallback onError = [self](const QString &message) {
            if (!self || self->m_disposed)
                return;
            KitchenListenState state = self->m_state;
            state.listening = false;
            state.preparing = false;
            state.partialTranscript.clear();
            state.error
                = AppException(u"SPEECH_ERROR"_s, message, QJsonValue(QJsonValue::Undefined), AppErrorAction::retry);
            self->setState(std::move(state));
        };
        SpeechToTextProvider::ResultCallback onResult = [self](const QString &text, bool isFinal) {
            if (self && !self->m_disposed)
                self->heard(text, isFinal);
        };
        QCoro::Task<> starting = provider->start(std::move(onError), std::move(onResult), m_restaurantId);
        co_await std::move(starting);
    } catch (...) {
        if (!self || m_disposed || capture != m_capture)
            co_return;
        KitchenListenState failed = m_state;
        failed.listening = false;
        failed.preparing = false;
        failed.error = AppException::from(std::current_exception());
        setState(std::move(failed));
    }
}

void KitchenListenController::heard(const QString &text, bool isFinal)
{
    KitchenListenState state = m_state;
    state.partialTranscript = isFinal ? QString() : text;
    setState(std::move(state));
    if (isFinal)
        handleAndStop(text);
}

QCoro::Task<> KitchenListenController::handleAndStop(QString text)
{
    QPointer<KitchenListenController> self(this);
    co_await handleCommand(text);
    if (!self || m_disposed)
        co_return;
    KitchenListenState idle = m_state;
    idle.listening = false;
    idle.preparing = false;
    setState(std::move(idle));
    m_captureSignals.release();
    if (const auto provider = m_provider)
        co_await provider->stop();
}

QCoro::Task<> KitchenListenController::stop()
{
    KitchenListenState idle = m_state;
    idle.listening = false;
    idle.preparing = false;
    idle.partialTranscript.clear();
    setState(std::move(idle));
    m_captureSignals.release();
    if (const auto provider = m_provider)
        co_await provider->stop();
}

QCoro::Task<> KitchenListenController::handleCommand(QString text)
{
    const QString command = text.trimmed();
    if (command.isEmpty() || m_busy)
        co_return;
    QPointer<KitchenListenController> self(this);
    m_busy = true;
    KitchenListenState busy = m_state;
    busy.processing = true;
    // The last command's failure is over once another is on its way.
    busy.error.reset();
    setState(std::move(busy));
    // Kept here: the voice finishes its sentence even if the kitchen is left meanwhile.
    const std::shared_ptr<TtsService> voice = m_voice;
    try {
        const QJsonObject answer = co_await m_orders->sendKitchenCommand(m_restaurantId, command);
        const KitchenReply reply = readReply(answer);
        if (!self || m_disposed)
            co_return;
        if (reply.executed)
            co_await voice->speak(reply.message);
        if (!self || m_disposed)
            co_return;
        addLog(command, reply.message, reply.executed);
    } catch (...) {
        if (!self || m_disposed)
            co_return;
        const AppException failure = AppException::from(std::current_exception());
        addLog(command, failure.message(), false);
        KitchenListenState failed = m_state;
        failed.error = failure;
        setState(std::move(failed));
    }
    m_busy = false;
    KitchenListenState done = m_state;
    done.processing = false;
    setState(std::move(done));
}

void KitchenListenController::addLog(const QString &command, const QString &message, bool executed)
{
    KitchenListenState state = m_state;
    state.log.prepend({++m_serial, command, message, executed, QDateTime::currentDateTime()});
    if (state.log.size() > logLimit)
        state.log.resize(logLimit);
    setState(std::move(state));
}

void KitchenListenController::dispose()
{
    if (std::exchange(m_disposed, true))
        return;
    m_captureSignals.release();
    if (const auto provider = std::exchange(m_provider, nullptr))
        provider->stop();
}

} // namespace orvenna
