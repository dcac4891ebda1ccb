#pragma once

#include <QLocale>
#include <QObject>
#include <QString>

#include <memory>

namespace orvenna {

// A voice that says one text at a time, as the platform offers it; tests hand in a
// scripted one. `say` replaces whatever is being said; `finished` tells, once per text,
// that it was said out, stopped or could not be said.
class SpeechEngine : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Chooses the voice: `locale` when the platform has it (false when it does not and
    // the default voice stays), and rate, pitch and volume on Qt's scales.
    virtual bool configure(const QLocale &locale, double rate, double pitch, double volume) = 0;
    // False when nothing can be said at all: no engine installed, or none running.
    virtual bool usable() const = 0;
    virtual void say(const QString &text) = 0;
    virtual void stop() = 0;

signals:
    void finished();
};

// The platform's own engine, through Qt's text-to-speech.
std::unique_ptr<SpeechEngine> makePlatformSpeechEngine();

} // namespace orvenna
