#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvenna {

// One way of turning the microphone into words: the device's own recogniser or the
// backend's transcription. The voice order and the kitchen's commands depend on this
// alone. A provider serves one capture at a time; a new `start` replaces the callbacks
// of the capture before.
class SpeechToTextProvider : public QObject {
    Q_OBJECT

public:
    // A message for people, already in Italian.
    using ErrorCallback = std::function<void(const QString &message)>;
    // The words heard so far; `isFinal` is true for the capture's final text.
    using ResultCallback = std::function<void(const QString &text, bool isFinal)>;

    using QObject::QObject;

    // "device" or "cloud".
    virtual QString id() const = 0;
    // False when the provider cannot be used now; asking again may succeed later.
    virtual QCoro::Task<bool> initialize() = 0;
    // Why the last `initialize` answered false, in Italian, when the provider knows
    // better than "the microphone is not available"; empty otherwise.
    virtual QString unavailableReason() const { return {}; }
    // The words the capture should expect (dish names, numbers, command words), for
    // an engine that can be told them; the others ignore it.
    virtual void expectWords(const QStringList &words) { Q_UNUSED(words) }
    // Begins one capture; only the cloud provider needs the restaurant. `hearing` follows
    // once the audio flows; the capture ends by itself after speech followed by silence.
    virtual QCoro::Task<> start(ErrorCallback onError, ResultCallback onResult, std::optional<QString> restaurantId)
        = 0;
    // Ends the capture; harmless when none is running.
    virtual QCoro::Task<> stop() = 0;
    virtual QCoro::Task<> dispose() = 0;

signals:
    // The current capture's microphone is open and its audio arriving: opening a device
    // or loading a model takes a moment, and what is said before this is not heard.
    void hearing();
    // What the user should know about the current capture that is no failure, in Italian.
    void notice(const QString &message);
};

} // namespace orvenna
