#include "core/errors/auth_messages.h"

#include <QRegularExpression>

#include <array>

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

struct KnownMessage {
    QStringView marker;
    QStringView italian;
};

const QString sessionOver = u"Sessione scaduta o non valida. Accedi di nuovo."_s;

// Matched as parts of the service's message, first match wins.
constexpr std::array knownMessages{
    KnownMessage{u"Invalid login credentials", u"Email o password non corretti."},
    KnownMessage{u"Email not confirmed", u"Conferma la tua email prima di accedere."},
    KnownMessage{u"User already registered", u"Esiste già un account con questa email."},
    KnownMessage{u"Token has expired or is invalid",
        u"Il codice è scaduto o non è corretto. Controllalo o richiedine uno nuovo."},
    KnownMessage{u"Email link is invalid or has expired", u"Il link è scaduto o non è valido. Richiedine uno nuovo."},
    KnownMessage{
        u"Email rate limit exceeded", u"Troppe email inviate a questo indirizzo: attendi qualche minuto e riprova."},
    KnownMessage{u"Request rate limit reached", u"Troppe richieste: attendi un minuto e riprova."},
    KnownMessage{u"Invalid Refresh Token", u""},
    KnownMessage{u"Auth session missing", u""},
    KnownMessage{u"claim in JWT does not exist", u""},
    KnownMessage{u"requires a valid Bearer token", u""},
    KnownMessage{u"Unable to validate email address", u"Indirizzo email non valido."},
    KnownMessage{u"Unsupported provider", u"Questo tipo di accesso non è abilitato sul server."},
    KnownMessage{u"was cancelled or refused", u"Accesso annullato o rifiutato."},
    KnownMessage{u"email address is not verified", u"L'indirizzo email dell'account non è verificato."},
    KnownMessage{u"Error sending", u"Invio dell'email non riuscito. Riprova tra poco."},
    KnownMessage{u"User not found", u"Account non trovato."},
    KnownMessage{u"The account could not be created", u"Non è stato possibile creare l'account. Riprova tra poco."},
};

// "For security purposes, you can only request this after 42 seconds."
std::optional<QString> waitSentence(const QString &message)
{
    static const QRegularExpression wait(u"only request this after (\\d+) seconds?"_s);
    const QRegularExpressionMatch match = wait.match(message);
    if (!match.hasMatch())
        return std::nullopt;
    const int seconds = match.captured(1).toInt();
    return u"Per sicurezza puoi richiederlo di nuovo tra %1 %2."_s.arg(seconds).arg(
        seconds == 1 ? u"secondo"_s : u"secondi"_s);
}

// "Password should be at least 8 characters."
std::optional<QString> passwordSentence(const QString &message)
{
    static const QRegularExpression length(u"Password should be at least (\\d+) characters"_s);
    const QRegularExpressionMatch match = length.match(message);
    if (match.hasMatch())
        return u"La password deve avere almeno %1 caratteri."_s.arg(match.captured(1));
    if (message.contains(u"Password should"))
        return u"La password è troppo debole: scegline una più lunga e varia."_s;
    return std::nullopt;
}

} // namespace

std::optional<QString> italianAuthMessage(const QString &serviceMessage)
{
    if (const std::optional<QString> wait = waitSentence(serviceMessage))
        return wait;
    if (const std::optional<QString> password = passwordSentence(serviceMessage))
        return password;
    for (const KnownMessage &known : knownMessages) {
        if (serviceMessage.contains(known.marker))
            return known.italian.isEmpty() ? sessionOver : known.italian.toString();
    }
    return std::nullopt;
}

} // namespace orvenna
