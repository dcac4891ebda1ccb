#include "core/errors/app_exception.h"
#include "core/errors/backend_errors.h"
#include "core/errors/error_catalogue.h"
#include "core/errors/error_details.h"
#include "core/json/record_format_error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace orvenna;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(std::optional<AppErrorAction>)
Q_DECLARE_METATYPE(orvenna::ConstraintMessages)

namespace {

using OptionalAction = std::optional<AppErrorAction>;

// A reply body as the backend client hands it over: decoded JSON when it is JSON, else text.
QJsonValue body(const QByteArray &raw)
{
    const QJsonDocument document = QJsonDocument::fromJson(raw);
    if (document.isObject())
        return document.object();
    if (document.isArray())
        return document.array();
    return QString::fromUtf8(raw);
}

const QString kServer = u"Errore del server. Riprova tra poco."_s;
const QString kNetwork = u"Connessione assente o instabile. Riprova quando torni online."_s;

} // namespace

class TestAppException : public QObject {
    Q_OBJECT

private slots:
    void actionLabels();
    void catalogueLookup_data();
    void catalogueLookup();
    void validCode_data();
    void validCode();
    void fromCode_data();
    void fromCode();
    void functionError_data();
    void functionError();
    void fromDataUsesStatusWhenBodyHasNoCode();
    void plainTextMessageLength_data();
    void plainTextMessageLength();
    void dataApiError_data();
    void dataApiError();
    void authErrorSpeaksItalian_data();
    void authErrorSpeaksItalian();
    void transportErrorIsNetwork();
    void otherErrors_data();
    void otherErrors();
    void appExceptionPassesUnchanged();
    void textForm();
};

void TestAppException::actionLabels()
{
    QCOMPARE(static_cast<int>(AppErrorAction::signIn), 6);
    QCOMPARE(appErrorActionLabel(AppErrorAction::retry), u"Riprova"_s);
    QCOMPARE(appErrorActionLabel(AppErrorAction::chooseTable), u"Scegli tavolo"_s);
    QCOMPARE(appErrorActionLabel(AppErrorAction::signIn), u"Accedi"_s);
}

void TestAppException::catalogueLookup_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("found");
    QTest::addColumn<OptionalAction>("action");

    QTest::newRow("table") << u"TABLE_NOT_FOUND"_s << true << OptionalAction(AppErrorAction::chooseTable);
    QTest::newRow("owner") << u"OWNER_HAS_MEMBERS"_s << true << OptionalAction(AppErrorAction::manageStaff);
    QTest::newRow("no action") << u"MIC_UNAVAILABLE"_s << true << OptionalAction();
    QTest::newRow("exact case only") << u"table_not_found"_s << false << OptionalAction();
    QTest::newRow("raised elsewhere") << u"JOIN_FAILED"_s << false << OptionalAction();
}

void TestAppException::catalogueLookup()
{
    QFETCH(QString, code);
    QFETCH(bool, found);
    QFETCH(OptionalAction, action);
    const CatalogueEntry *entry = findCatalogueEntry(code);
    QCOMPARE(entry != nullptr, found);
    if (entry) {
        QCOMPARE(entry->action, action);
        QVERIFY(!entry->message.isEmpty());
    }
}

void TestAppException::validCode_data()
{
    QTest::addColumn<QJsonValue>("candidate");
    QTest::addColumn<QString>("code");

    QTest::newRow("plain") << QJsonValue(u"ORDER_NOT_ACTIVE"_s) << u"ORDER_NOT_ACTIVE"_s;
    QTest::newRow("trimmed") << QJsonValue(u"  CONFLICT \n"_s) << u"CONFLICT"_s;
    QTest::newRow("digits") << QJsonValue(u"E42"_s) << u"E42"_s;
    QTest::newRow("lower case") << QJsonValue(u"conflict"_s) << QString();
    QTest::newRow("one letter") << QJsonValue(u"E"_s) << QString();
    QTest::newRow("leading digit") << QJsonValue(u"42501"_s) << QString();
    QTest::newRow("number") << QJsonValue(42501) << QString();
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << QString();
    QTest::newRow("inner space") << QJsonValue(u"NOT FOUND"_s) << QString();
}

void TestAppException::validCode()
{
    QFETCH(QJsonValue, candidate);
    QFETCH(QString, code);
    QCOMPARE(validErrorCode(candidate).value_or(QString()), code);
}

void TestAppException::fromCode_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("serverMessage");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("expectedCode");
    QTest::addColumn<QString>("expectedMessage");
    QTest::addColumn<OptionalAction>("expectedAction");

    const auto retry = OptionalAction(AppErrorAction::retry);
    QTest::newRow("catalogue drops server message")
        << u"ORDER_NOT_ACTIVE"_s << u"gone"_s << 409 << u"ORDER_NOT_ACTIVE"_s
        << u"L'ordine non è più attivo: forse è appena stato chiuso da qualcun altro."_s
        << OptionalAction(AppErrorAction::openOrders);
    QTest::newRow("server message wins for validation") << u"VALIDATION_ERROR"_s << u"  Quantità non valida  "_s << 422
                                                        << u"VALIDATION_ERROR"_s << u"Quantità non valida"_s << retry;
    QTest::newRow("validation without message") << u"VALIDATION_ERROR"_s << u"   "_s << 400 << u"VALIDATION_ERROR"_s
                                                << u"Dati non validi: controlla i campi e riprova."_s << retry;
    QTest::newRow("join failed with message")
        << u"JOIN_FAILED"_s << u"Codice scaduto"_s << 400 << u"JOIN_FAILED"_s << u"Codice scaduto"_s << retry;
    QTest::newRow("unknown code with message keeps both")
        << u"INVITE_FAILED"_s << u"Invito non creato"_s << 500 << u"INVITE_FAILED"_s << u"Invito non creato"_s << retry;
    QTest::newRow("unknown code without message uses status")
        << u"INVITE_FAILED"_s << QString() << 403 << u"FORBIDDEN"_s
        << u"Non hai i permessi per questa operazione. Chiedili al titolare."_s
        << OptionalAction(AppErrorAction::contactOwner);
    QTest::newRow("UNKNOWN falls through to status") << u"UNKNOWN"_s << u"qualcosa"_s << 429 << u"RATE_LIMITED"_s
                                                     << u"Troppe richieste: attendi un minuto e riprova."_s << retry;
    QTest::newRow("no code, no status") << QString() << QString() << -1 << u"SERVER"_s << kServer << retry;
    QTest::newRow("code trimmed") << u" NETWORK "_s << QString() << -1 << u"NETWORK"_s << kNetwork << retry;
    QTest::newRow("401") << QString() << QString() << 401 << u"UNAUTHORIZED"_s
                         << u"Sessione scaduta o non valida. Accedi di nuovo."_s
                         << OptionalAction(AppErrorAction::signIn);
    QTest::newRow("404")
        << QString() << QString() << 404 << u"NOT_FOUND"_s
        << u"La funzione o la risorsa richiesta non è disponibile sul server. Se il problema persiste, aggiorna l'app."_s
        << retry;
    QTest::newRow("405") << QString() << QString() << 405 << u"METHOD_NOT_ALLOWED"_s
                         << u"Operazione non supportata dal server."_s << retry;
    QTest::newRow("409") << QString() << QString() << 409 << u"CONFLICT"_s
                         << u"L'ordine è stato modificato da un altro utente: ricarica e riprova."_s << retry;
    QTest::newRow("418") << QString() << QString() << 418 << u"SERVER"_s << kServer << retry;
}

void TestAppException::fromCode()
{
    QFETCH(QString, code);
    QFETCH(QString, serverMessage);
    QFETCH(int, status);
    QFETCH(QString, expectedCode);
    QFETCH(QString, expectedMessage);
    QFETCH(OptionalAction, expectedAction);

    const AppException e = AppException::fromCode(code.isNull() ? std::nullopt : std::optional(code),
        {.details = QJsonValue(u"raw"_s),
            .serverMessage = serverMessage.isNull() ? std::nullopt : std::optional(serverMessage),
            .status = status < 0 ? std::nullopt : std::optional(status)});
    QCOMPARE(e.code(), expectedCode);
    QCOMPARE(e.message(), expectedMessage);
    QCOMPARE(e.action(), expectedAction);
    QCOMPARE(e.details(), QJsonValue(u"raw"_s));
}

void TestAppException::functionError_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("expectedCode");
    QTest::addColumn<QString>("expectedMessage");

    QTest::newRow("nested error object, catalogue code")
        << 409 << QByteArray(R"({"error":{"code":"ORDER_NOT_ACTIVE","message":"Order closed"}})")
        << u"ORDER_NOT_ACTIVE"_s << u"L'ordine non è più attivo: forse è appena stato chiuso da qualcun altro."_s;
    QTest::newRow("join failed keeps server message")
        << 400 << QByteArray(R"({"error":{"code":"JOIN_FAILED","message":"Il codice non è più valido"}})")
        << u"JOIN_FAILED"_s << u"Il codice non è più valido"_s;
    QTest::newRow("lower-case flat code is ignored")
        << 400 << QByteArray(R"({"code":"bad_request","message":"nope"})") << u"SERVER"_s << kServer;
    QTest::newRow("plain text 418") << 418 << QByteArray("I'm a teapot") << u"SERVER"_s << kServer;
    QTest::newRow("empty 422") << 422 << QByteArray() << u"VALIDATION_ERROR"_s
                               << u"Dati non validi: controlla i campi e riprova."_s;
    QTest::newRow("reason preferred over code")
        << 400 << QByteArray(R"({"reason":"TABLE_NOT_FOUND","code":"CONFLICT"})") << u"TABLE_NOT_FOUND"_s
        << u"Il tavolo indicato non esiste. Controlla il numero e riprova."_s;
    QTest::newRow("invalid reason falls back to code")
        << 400 << QByteArray(R"({"reason":"no","code":"CONFLICT"})") << u"CONFLICT"_s
        << u"L'ordine è stato modificato da un altro utente: ricarica e riprova."_s;
    QTest::newRow("JSON array body") << 500 << QByteArray(R"(["ORDER_NOT_FOUND"])") << u"SERVER"_s << kServer;
    QTest::newRow("empty 403") << 403 << QByteArray() << u"FORBIDDEN"_s
                               << u"Non hai i permessi per questa operazione. Chiedili al titolare."_s;
    QTest::newRow("JSON scalar carries no message")
        << 422 << QByteArray("42") << u"VALIDATION_ERROR"_s << u"Dati non validi: controlla i campi e riprova."_s;
    QTest::newRow("no reply") << 0 << QByteArray("Connection refused") << u"NETWORK"_s << kNetwork;
    QTest::newRow("socket text in body") << 502 << QByteArray("SocketException: reset") << u"NETWORK"_s << kNetwork;
    QTest::newRow("host lookup in body") << 503 << QByteArray("Failed host lookup: 'x'") << u"NETWORK"_s << kNetwork;
}

void TestAppException::functionError()
{
    QFETCH(int, status);
    QFETCH(QByteArray, raw);
    QFETCH(QString, expectedCode);
    QFETCH(QString, expectedMessage);

    const AppException e = AppException::from(std::make_exception_ptr(FunctionError(status, body(raw), u"Reason"_s)));
    QCOMPARE(e.code(), expectedCode);
    QCOMPARE(e.message(), expectedMessage);
}

void TestAppException::fromDataUsesStatusWhenBodyHasNoCode()
{
    // A 2xx reply the caller refuses: an empty 204 ends on the status table's default.
    const AppException empty = AppException::fromData(QJsonValue(QString()), 204);
    QCOMPARE(empty.code(), u"SERVER"_s);
    QCOMPARE(empty.message(), kServer);

    // A body given as JSON text is decoded before reading it.
    const AppException text = AppException::fromData(QJsonValue(uR"({"error":{"code":"MENU_EMPTY"}})"_s), 202);
    QCOMPARE(text.code(), u"MENU_EMPTY"_s);
    QCOMPARE(text.action(), OptionalAction(AppErrorAction::openMenu));
}

void TestAppException::plainTextMessageLength_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("messageKept");

    QTest::newRow("300 characters") << 300 << true;
    QTest::newRow("301 characters") << 301 << false;
}

void TestAppException::plainTextMessageLength()
{
    QFETCH(int, length);
    QFETCH(bool, messageKept);
    const QString text(length, u'x');
    QCOMPARE(parseErrorDetails(text).message.has_value(), messageKept);
    // A 422 reply becomes a validation failure, whose server message is shown only when short.
    const AppException e = AppException::from(std::make_exception_ptr(FunctionError(422, text, {})));
    QCOMPARE(e.code(), u"VALIDATION_ERROR"_s);
    QCOMPARE(e.message() == text, messageKept);
}

void TestAppException::dataApiError_data()
{
    QTest::addColumn<QString>("apiCode");
    QTest::addColumn<QString>("apiMessage");
    QTest::addColumn<ConstraintMessages>("constraints");
    QTest::addColumn<QString>("expectedCode");
    QTest::addColumn<QString>("expectedMessage");

    const ConstraintMessages tables{.unique = u"Esiste già un tavolo con il numero 12."_s};
    const ConstraintMessages categories{.foreignKey = u"La categoria contiene ancora dei piatti."_s};
    QTest::newRow("row level security") << u"42501"_s << u"denied"_s << ConstraintMessages() << u"FORBIDDEN"_s
                                        << u"Non hai i permessi per questa operazione. Chiedili al titolare."_s;
    QTest::newRow("not exactly one row")
        << u"PGRST116"_s << u"JSON object requested"_s << ConstraintMessages() << u"NOT_FOUND"_s
        << u"La funzione o la risorsa richiesta non è disponibile sul server. Se il problema persiste, aggiorna l'app."_s;
    QTest::newRow("unique, in the table's words")
        << u"23505"_s << u"duplicate key value violates unique constraint"_s << tables << u"CONFLICT"_s
        << u"Esiste già un tavolo con il numero 12."_s;
    QTest::newRow("unique, no words given")
        << u"23505"_s << u"UNIQUE constraint failed: tables.table_number"_s << categories << u"CONFLICT"_s
        << u"Esiste già un elemento con questi dati."_s;
    QTest::newRow("foreign key, in the table's words")
        << u"23503"_s << u"FOREIGN KEY constraint failed"_s << categories << u"CONFLICT"_s
        << u"La categoria contiene ancora dei piatti."_s;
    QTest::newRow("foreign key, no words given")
        << u"23503"_s << QString() << tables << u"CONFLICT"_s
        << u"Operazione non possibile: l'elemento è collegato ad altri dati."_s;
    QTest::newRow("not null") << u"23502"_s << u"NOT NULL constraint failed: tables.capacity"_s << ConstraintMessages()
                              << u"VALIDATION_ERROR"_s << u"Dati non validi: controlla i campi e riprova."_s;
    QTest::newRow("other code, English message") << u"PGRST100"_s << u"failed to parse filter"_s << ConstraintMessages()
                                                 << u"PGRST100"_s << u"Errore del database. Riprova tra poco."_s;
}

void TestAppException::dataApiError()
{
    QFETCH(QString, apiCode);
    QFETCH(QString, apiMessage);
    QFETCH(ConstraintMessages, constraints);
    QFETCH(QString, expectedCode);
    QFETCH(QString, expectedMessage);

    const auto error = std::make_exception_ptr(DataApiError(apiCode, apiMessage, u"the detail"_s, u"hint"_s));
    const AppException e = AppException::from(error, constraints);
    QCOMPARE(e.code(), expectedCode);
    QCOMPARE(e.message(), expectedMessage);
    QCOMPARE(e.details(), QJsonValue(u"the detail"_s));
}

void TestAppException::authErrorSpeaksItalian_data()
{
    QTest::addColumn<QString>("serviceMessage");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("expectedCode");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<OptionalAction>("action");

    const OptionalAction signIn(AppErrorAction::signIn);
    const OptionalAction retry(AppErrorAction::retry);
    QTest::newRow("wrong credentials") << u"Invalid login credentials"_s << 400 << u"AUTH"_s
                                       << u"Email o password non corretti."_s << signIn;
    QTest::newRow("not confirmed") << u"Email not confirmed"_s << 400 << u"AUTH"_s
                                   << u"Conferma la tua email prima di accedere."_s << signIn;
    QTest::newRow("expired or wrong code")
        << u"Token has expired or is invalid"_s << 403 << u"AUTH"_s
        << u"Il codice è scaduto o non è corretto. Controllalo o richiedine uno nuovo."_s << signIn;
    QTest::newRow("refresh token refused") << u"Invalid Refresh Token: Already Used"_s << 400 << u"AUTH"_s
                                           << u"Sessione scaduta o non valida. Accedi di nuovo."_s << signIn;
    QTest::newRow("weak password") << u"Password should be at least 8 characters."_s << 422 << u"AUTH"_s
                                   << u"La password deve avere almeno 8 caratteri."_s << signIn;
    QTest::newRow("e-mail rate limit")
        << u"Email rate limit exceeded"_s << 429 << u"RATE_LIMITED"_s
        << u"Troppe email inviate a questo indirizzo: attendi qualche minuto e riprova."_s << retry;
    QTest::newRow("wait, seconds") << u"For security purposes, you can only request this after 42 seconds."_s << 429
                                   << u"RATE_LIMITED"_s << u"Per sicurezza puoi richiederlo di nuovo tra 42 secondi."_s
                                   << retry;
    QTest::newRow("wait, one second") << u"For security purposes, you can only request this after 1 second."_s << 429
                                      << u"RATE_LIMITED"_s
                                      << u"Per sicurezza puoi richiederlo di nuovo tra 1 secondo."_s << retry;
    QTest::newRow("other rate limit") << u"Slow down"_s << 429 << u"RATE_LIMITED"_s
                                      << u"Troppe richieste: attendi un minuto e riprova."_s << retry;
    QTest::newRow("our own Italian kept") << u"Collegamento di accesso non valido."_s << 400 << u"AUTH"_s
                                          << u"Collegamento di accesso non valido."_s << signIn;
}

void TestAppException::authErrorSpeaksItalian()
{
    QFETCH(QString, serviceMessage);
    QFETCH(int, status);
    QFETCH(QString, expectedCode);
    QFETCH(QString, expected);
    QFETCH(OptionalAction, action);
    const AppException e = AppException::from(std::make_exception_ptr(AuthError(serviceMessage, status)));
    QCOMPARE(e.code(), expectedCode);
    QCOMPARE(e.message(), expected);
    QCOMPARE(e.action(), action);
}

void TestAppException::transportErrorIsNetwork()
{
    const AppException e = AppException::from(std::make_exception_ptr(TransportError(u"Host unreachable"_s)));
    QCOMPARE(e.code(), u"NETWORK"_s);
    QCOMPARE(e.message(), kNetwork);
}

void TestAppException::otherErrors_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expectedCode");
    QTest::addColumn<QString>("expectedMessage");
    QTest::addColumn<OptionalAction>("expectedAction");

    QTest::newRow("client exception") << u"ClientException: closed"_s << u"NETWORK"_s << kNetwork
                                      << OptionalAction(AppErrorAction::retry);
    QTest::newRow("wrong credentials") << u"AuthApiException: Invalid login credentials"_s << u"AUTH"_s
                                       << u"Email o password non corretti."_s << OptionalAction();
    QTest::newRow("not confirmed") << u"Email not confirmed"_s << u"AUTH"_s
                                   << u"Conferma la tua email prima di accedere."_s << OptionalAction();
    QTest::newRow("already registered") << u"User already registered"_s << u"AUTH"_s
                                        << u"Esiste già un account con questa email."_s << OptionalAction();
    QTest::newRow("rate limited") << u"RATE_LIMITED by proxy"_s << u"RATE_LIMITED"_s
                                  << u"Troppe richieste: attendi un minuto e riprova."_s
                                  << OptionalAction(AppErrorAction::retry);
    QTest::newRow("first prefix removed") << u"Exception: disk full. Exception: again"_s << u"UNKNOWN"_s
                                          << u"disk full. Exception: again"_s << OptionalAction(AppErrorAction::retry);
}

void TestAppException::otherErrors()
{
    QFETCH(QString, text);
    QFETCH(QString, expectedCode);
    QFETCH(QString, expectedMessage);
    QFETCH(OptionalAction, expectedAction);

    const AppException e = AppException::from(std::make_exception_ptr(std::runtime_error(text.toStdString())));
    QCOMPARE(e.code(), expectedCode);
    QCOMPARE(e.message(), expectedMessage);
    QCOMPARE(e.action(), expectedAction);
}

void TestAppException::appExceptionPassesUnchanged()
{
    const AppException original(u"DRAFT_INCOMPLETE"_s, u"Seleziona un tavolo e almeno un piatto."_s);
    const AppException e = AppException::from(std::make_exception_ptr(original));
    QCOMPARE(e.code(), original.code());
    QCOMPARE(e.message(), original.message());
    QCOMPARE(e.action(), OptionalAction());

    // A record that failed to read names its field in the message.
    const AppException parse
        = AppException::from(std::make_exception_ptr(RecordFormatError(u"Order"_s, u"table_id"_s, u"mancante"_s)));
    QCOMPARE(parse.code(), u"UNKNOWN"_s);
    QVERIFY(parse.message().contains(u"\"table_id\""_s));
}

void TestAppException::textForm()
{
    const AppException e = AppException::fromCode(u"NETWORK"_s);
    QCOMPARE(e.toString(), u"AppException(NETWORK): "_s + kNetwork);
    QCOMPARE(QString::fromUtf8(e.what()), e.toString());
}

QTEST_GUILESS_MAIN(TestAppException)
#include "tst_app_exception.moc"
