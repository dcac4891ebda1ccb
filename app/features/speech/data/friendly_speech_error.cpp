#include "features/speech/data/friendly_speech_error.h"

#include <QHash>

namespace orvenna {

using namespace Qt::StringLiterals;

QString friendlySpeechError(const QString &code)
{
    static const QHash<QString, QString> messages{
        {u"network"_s,
            u"Il browser non riesce a raggiungere il servizio vocale. Su Brave è bloccato: usa Chrome/Edge oppure il "
            u"comando manuale."_s},
        {u"not-allowed"_s, u"Permesso microfono negato dal browser."_s},
        {u"service-not-allowed"_s, u"Permesso microfono negato dal browser."_s},
        {u"no-speech"_s, u"Nessun parlato rilevato. Riprova."_s},
        {u"audio-capture"_s, u"Microfono non disponibile."_s},
        {u"language-not-supported"_s, u"Lingua italiana non supportata dal riconoscimento vocale."_s},
    };
    return messages.value(code, u"Errore riconoscimento vocale: "_s + code);
}

} // namespace orvenna
