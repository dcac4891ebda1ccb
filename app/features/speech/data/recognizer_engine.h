#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>

namespace orvenna {

// How one listening runs.
struct ListenOptions {
    // Words as they come, before the final text.
    bool partialResults = true;
    // The capture ends by itself after this long without new words...
    std::chrono::milliseconds pauseFor{3000};
    // ...and after this long in all.
    std::chrono::milliseconds listenFor{300000};
    // The only phrases to listen for, when the engine can be told them; empty: any.
    QStringList expectedWords;
};

// The machine's speech recogniser as the device provider drives it. The statuses it
// reports are "listening" (its audio is arriving), "notListening" (it stopped hearing) and "done" (the capture
// is over); its error codes are "network", "not-allowed", "service-not-allowed",
// "no-speech", "audio-capture", "language-not-supported" or its own.
class RecognizerEngine : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Readies the engine; false when it cannot be used, `unavailableReason` then says
    // why when it is something the user can fix.
    virtual QCoro::Task<bool> initialize() = 0;
    virtual QString unavailableReason() const = 0;
    virtual bool isListening() const = 0;
    virtual void listen(const ListenOptions &options) = 0;
    // Stops hearing; the words so far still come as a final result.
    virtual void stop() = 0;
    // Stops hearing and drops the words so far.
    virtual void cancel() = 0;

signals:
    void result(const QString &words, bool isFinal);
    void status(const QString &status);
    void error(const QString &code);
};

} // namespace orvenna
