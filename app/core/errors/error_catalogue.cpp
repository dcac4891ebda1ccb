#include "core/errors/error_catalogue.h"

#include "core/json/record_reader.h"

#include <QHash>
#include <QRegularExpression>

namespace orvenna {

namespace {

using A = AppErrorAction;

const QHash<QString, CatalogueEntry> &catalogue()
{
    static const QHash<QString, CatalogueEntry> entries = {
        {QStringLiteral("NO_ACTIVE_ORDERS"),
            {QStringLiteral("Nessun ordine attivo sul tavolo indicato."), A::openOrders}},
        {QStringLiteral("TABLE_NOT_FOUND"),
            {QStringLiteral("Il tavolo indicato non esiste. Controlla il numero e riprova."), A::chooseTable}},
        {QStringLiteral("AMBIGUOUS_ORDER"),
            {QStringLiteral("Ci sono più ordini attivi su questo tavolo: specifica la portata o il numero d'ordine."),
                A::retry}},
        {QStringLiteral("AMBIGUOUS_ITEM"),
            {QStringLiteral("Più portate corrispondono: nomina il piatto in modo più preciso."), A::retry}},
        {QStringLiteral("ITEM_NOT_FOUND"),
            {QStringLiteral("La portata indicata non è tra gli ordini attivi."), A::retry}},
        {QStringLiteral("ORDER_NOT_FOUND"),
            {QStringLiteral("L'ordine non esiste più: forse è stato annullato o consegnato."), A::openOrders}},
        {QStringLiteral("ORDER_NOT_ACTIVE"),
            {QStringLiteral("L'ordine non è più attivo: forse è appena stato chiuso da qualcun altro."),
                A::openOrders}},
        {QStringLiteral("ORDER_ALREADY_DELIVERED"),
            {QStringLiteral("Questo ordine è già stato consegnato."), A::openOrders}},
        {QStringLiteral("ALREADY_DELIVERED"), {QStringLiteral("Questa uscita è già stata consegnata."), A::openOrders}},
        {QStringLiteral("DEPARTURE_NOT_FOUND"),
            {QStringLiteral("L'uscita non esiste più: potrebbe essere stata consegnata o pulita."), A::openOrders}},
        {QStringLiteral("ORDER_CREATE_FAILED"), {QStringLiteral("Invio ordine non riuscito. Riprova."), A::retry}},
        {QStringLiteral("ORDER_UPDATE_FAILED"),
            {QStringLiteral("Aggiornamento dell'ordine non riuscito. Riprova."), A::retry}},
        {QStringLiteral("MARK_OUTGOING_FAILED"),
            {QStringLiteral("Registrazione dell'uscita non riuscita. Riprova."), A::retry}},
        {QStringLiteral("ACK_FAILED"), {QStringLiteral("Presa in carico non riuscita. Riprova."), A::retry}},
        {QStringLiteral("DELIVER_FAILED"), {QStringLiteral("Conferma consegna non riuscita. Riprova."), A::retry}},
        {QStringLiteral("CANCEL_FAILED"), {QStringLiteral("Annullamento non riuscito. Riprova."), A::retry}},
        {QStringLiteral("CONFLICT"),
            {QStringLiteral("L'ordine è stato modificato da un altro utente: ricarica e riprova."), A::retry}},
        {QStringLiteral("INVALID_STATUS"),
            {QStringLiteral("Stato non riconosciuto. Ricarica la pagina e riprova."), A::retry}},
        {QStringLiteral("INVALID_TRANSITION"),
            {QStringLiteral("Questa transizione di stato non è ammessa."), A::openOrders}},
        {QStringLiteral("MENU_ITEM_UNAVAILABLE"),
            {QStringLiteral("Uno o più piatti non sono più disponibili: aggiorna il menu e riprova."), A::openMenu}},
        {QStringLiteral("MENU_EMPTY"),
            {QStringLiteral("Il menu è vuoto: aggiungi almeno un piatto prima di usare la voce."), A::openMenu}},
        {QStringLiteral("INVITATION_REQUIRED"),
            {QStringLiteral("Per unirti a questo ristorante serve un codice invito. Chiedilo al titolare."),
                A::contactOwner}},
        {QStringLiteral("INVITATION_INVALID"),
            {QStringLiteral("Invito non valido o scaduto. Chiedine uno nuovo al titolare."), A::contactOwner}},
        {QStringLiteral("RESTAURANT_NOT_FOUND"),
            {QStringLiteral("Codice ristorante non valido: controllalo e riprova."), A::retry}},
        {QStringLiteral("ALREADY_MEMBER"), {QStringLiteral("Appartieni già a un ristorante."), A::openOrders}},
        {QStringLiteral("OWNER_HAS_MEMBERS"),
            {QStringLiteral("Ci sono ancora dipendenti attivi: revoca il loro accesso prima di eliminare l'account."),
                A::manageStaff}},
        {QStringLiteral("UNAUTHORIZED"),
            {QStringLiteral("Sessione scaduta o non valida. Accedi di nuovo."), A::signIn}},
        {QStringLiteral("FORBIDDEN"),
            {QStringLiteral("Non hai i permessi per questa operazione. Chiedili al titolare."), A::contactOwner}},
        {QStringLiteral("RATE_LIMITED"), {QStringLiteral("Troppe richieste: attendi un minuto e riprova."), A::retry}},
        {QStringLiteral("NETWORK"),
            {QStringLiteral("Connessione assente o instabile. Riprova quando torni online."), A::retry}},
        {QStringLiteral("SERVER"), {QStringLiteral("Errore del server. Riprova tra poco."), A::retry}},
        {QStringLiteral("INTERNAL_ERROR"), {QStringLiteral("Errore interno del server. Riprova tra poco."), A::retry}},
        {QStringLiteral("DB_ERROR"), {QStringLiteral("Errore del database. Riprova tra poco."), A::retry}},
        {QStringLiteral("NOT_FOUND"),
            {QStringLiteral("La funzione o la risorsa richiesta non è disponibile sul server. Se il problema persiste, "
                            "aggiorna l'app."),
                A::retry}},
        {QStringLiteral("METHOD_NOT_ALLOWED"), {QStringLiteral("Operazione non supportata dal server."), A::retry}},
        {QStringLiteral("VALIDATION_ERROR"),
            {QStringLiteral("Dati non validi: controlla i campi e riprova."), A::retry}},
        {QStringLiteral("STT_NOT_CONFIGURED"),
            {QStringLiteral("Riconoscimento vocale non configurato su questo server."), std::nullopt}},
        {QStringLiteral("EMPTY_TRANSCRIPTION"),
            {QStringLiteral("Nessun parlato riconosciuto. Riprova parlando più vicino al microfono."), A::retry}},
        {QStringLiteral("MIC_UNAVAILABLE"),
            {QStringLiteral("Microfono non disponibile. Controlla i permessi di sistema."), std::nullopt}},
        {QStringLiteral("SPEECH_ERROR"), {QStringLiteral("Riconoscimento vocale non riuscito. Riprova."), A::retry}},
    };
    return entries;
}

} // namespace

const CatalogueEntry *findCatalogueEntry(const QString &code)
{
    const auto &entries = catalogue();
    const auto found = entries.constFind(code);
    return found == entries.cend() ? nullptr : &found.value();
}

bool serverMessageWins(const QString &code)
{
    return code == u"VALIDATION_ERROR" || code == u"JOIN_FAILED" || code == u"REGISTRATION_FAILED"
        || code == u"AUTH_ERROR";
}

QString codeForStatus(std::optional<int> status)
{
    switch (status.value_or(-1)) {
    case 401:
        return QStringLiteral("UNAUTHORIZED");
    case 403:
        return QStringLiteral("FORBIDDEN");
    case 404:
        return QStringLiteral("NOT_FOUND");
    case 405:
        return QStringLiteral("METHOD_NOT_ALLOWED");
    case 409:
        return QStringLiteral("CONFLICT");
    case 422:
        return QStringLiteral("VALIDATION_ERROR");
    case 429:
        return QStringLiteral("RATE_LIMITED");
    default:
        return QStringLiteral("SERVER");
    }
}

std::optional<QString> validErrorCode(const QJsonValue &candidate)
{
    if (candidate.isUndefined() || candidate.isNull())
        return std::nullopt;
    static const QRegularExpression pattern(QStringLiteral("^[A-Z][A-Z0-9_]+$"));
    const QString code = jsonValueText(candidate).trimmed();
    if (!pattern.match(code).hasMatch())
        return std::nullopt;
    return code;
}

} // namespace orvenna
