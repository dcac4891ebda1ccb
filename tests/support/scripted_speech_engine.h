#pragma once

#include "features/speech/application/speech_engine.h"

#include <QStringList>

#include <utility>

// Says nothing aloud: remembers what it was asked, and ends a text when told to, or when
// stopped while saying one.
class ScriptedEngine : public orvenna::SpeechEngine {
public:
    bool hasItalian = true;
    bool canSpeak = true;
    int configurations = 0;
    QLocale locale;
    double rate = -2, pitch = -2, volume = -2;
    QStringList said;

    bool configure(const QLocale &wanted, double r, double p, double v) override
    {
        ++configurations;
        locale = hasItalian ? wanted : QLocale::c();
        rate = r;
        pitch = p;
        volume = v;
        return hasItalian;
    }
    bool usable() const override { return canSpeak; }
    void say(const QString &text) override
    {
        said.append(text);
        m_saying = true;
    }
    void stop() override { endText(); }

    void endText()
    {
        if (std::exchange(m_saying, false))
            emit finished();
    }

private:
    bool m_saying = false;
};
