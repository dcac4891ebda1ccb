#pragma once

#include "core/errors/app_exception.h"
#include "features/speech/application/capture_signals.h"
#include "features/speech/data/speech_provider_source.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace orvenna {

class OrdersRepository;
class TtsService;

// One command the kitchen gave and the backend's answer (or the failure's message).
struct KitchenLogEntry {
    quint64 serial = 0; // tells entries apart, newer ones higher
    QString command;
    QString message;
    bool executed = false;
    QDateTime at;
};

struct KitchenListenState {
    bool listening = false; // from the press on
    bool preparing = false; // ...while the microphone or the model opens: nothing is heard yet
    bool processing = false;
    QString partialTranscript;
    std::optional<AppException> error;
    QList<KitchenLogEntry> log; // newest first
};

// The kitchen's spoken (or typed) commands: one command per activation of listening,
// carried out by the backend, confirmed aloud when it was carried out, and kept in a
// short log. Commands run strictly one at a time: one that arrives while another is in
// flight is dropped. Failures never leave it; they end in the state's `error`.
// The recogniser is told every word a command can hold: the command words, the numbers
// from 1 to 999 and the restaurant's dishes.
class KitchenListenController : public QObject {
    Q_OBJECT

public:
    static constexpr int logLimit = 30;

    // The names of the restaurant's dishes, read when listening starts.
    using DishNameSource = std::function<QCoro::Task<QStringList>()>;

    KitchenListenController(SpeechProviderSource source, std::shared_ptr<OrdersRepository> orders,
        std::shared_ptr<TtsService> voice, QString restaurantId, DishNameSource dishNames, QObject *parent = nullptr);
    ~KitchenListenController() override;

    const KitchenListenState &state() const { return m_state; }

    // Listens for one command; does nothing while listening (or still preparing to).
    QCoro::Task<> start();
    QCoro::Task<> stop();
    // Sends the command (trimmed) unless it is blank or another is in flight.
    QCoro::Task<> handleCommand(QString text);
    void dispose();

signals:
    void stateChanged();
    // Something the cook should know about the capture that is no failure.
    void notice(const QString &message);

private:
    void setState(KitchenListenState state);
    void addLog(const QString &command, const QString &message, bool executed);
    void heard(const QString &text, bool isFinal);
    QCoro::Task<> handleAndStop(QString text);
    QCoro::Task<QStringList> expectedWords();
    // Whether `capture` is still the one wanted: not stopped, replaced or disposed.
    bool stillWanted(quint64 capture) const;

    SpeechProviderSource m_source;
    std::shared_ptr<OrdersRepository> m_orders;
    std::shared_ptr<TtsService> m_voice;
    QString m_restaurantId;
    KitchenListenState m_state;
    DishNameSource m_dishNames;
    std::shared_ptr<SpeechToTextProvider> m_provider;
    CaptureSignals m_captureSignals;
    quint64 m_capture = 0; // the latest capture started
    quint64 m_serial = 0;
    bool m_disposed = false;
    bool m_busy = false;
};

} // namespace orvenna
