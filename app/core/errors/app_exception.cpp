#include "core/errors/app_exception.h"

#include "core/errors/auth_messages.h"
#include "core/errors/backend_errors.h"
#include "core/errors/error_catalogue.h"
#include "core/errors/error_details.h"

namespace orvenna {

namespace {

AppException fromCatalogue(const QString &code, const QJsonValue &details)
{
    const CatalogueEntry *entry = findCatalogueEntry(code);
    Q_ASSERT(entry); // every code of the status table is in the catalogue
    return AppException(code, entry->message, details, entry->action);
}

AppException fromFunctionError(const FunctionError &error)
{
    const QString text = error.text();
    if (error.status() == 0 || text.contains(u"SocketException") || text.contains(u"ClientException")
        || text.contains(u"Failed host lookup"))
        return AppException::fromCode(QStringLiteral("NETWORK"), {.details = error.body()});
    const ErrorDetails parsed = parseErrorDetails(error.body());
    if (parsed.code)
        return AppException::fromCode(parsed.code, {.details = error.body(), .serverMessage = parsed.message});
    return AppException::fromCode(codeForStatus(error.status()),
        {.details = error.body(), .serverMessage = parsed.message, .status = error.status()});
}

AppException conflict(const QString &message, const QJsonValue &details)
{
    return AppException(QStringLiteral("CONFLICT"), message, details, AppErrorAction::retry);
}

// The data API's messages are the engine's, in English: the user reads a sentence
// chosen by the code, in the words of the table written when the caller gave them.
AppException fromDataApiError(const DataApiError &error, const ConstraintMessages &constraints)
{
    const QJsonValue details
        = error.details().isEmpty() ? QJsonValue(QJsonValue::Undefined) : QJsonValue(error.details());
    const QString &code = error.code();
    if (code == u"42501")
        return AppException::fromCode(QStringLiteral("FORBIDDEN"), {.details = details});
    if (code == u"PGRST116")
        return AppException::fromCode(QStringLiteral("NOT_FOUND"), {.details = details});
    if (code == u"23505")
        return conflict(
            constraints.unique.value_or(QStringLiteral("Esiste già un elemento con questi dati.")), details);
    if (code == u"23503")
        return conflict(constraints.foreignKey.value_or(
                            QStringLiteral("Operazione non possibile: l'elemento è collegato ad altri dati.")),
            details);
    if (code == u"23502" || code == u"23514" || code.startsWith(u"22"))
        return AppException::fromCode(QStringLiteral("VALIDATION_ERROR"), {.details = details});
    // Said by the client itself, in Italian: a reply that was not the data API's.
    if (code == u"INVALID_REPLY")
        return AppException(code, error.message(), details, AppErrorAction::retry);
    return AppException(code, QStringLiteral("Errore del database. Riprova tra poco."), details, AppErrorAction::retry);
}

AppException fromText(const QString &text)
{
    if (text.contains(u"SocketException") || text.contains(u"ClientException"))
        return AppException::fromCode(QStringLiteral("NETWORK"));
    if (const std::optional<QString> message = italianAuthMessage(text))
        return AppException(QStringLiteral("AUTH"), *message);
    if (text.contains(u"RATE_LIMITED"))
        return AppException::fromCode(QStringLiteral("RATE_LIMITED"));
    QString message = text;
    const qsizetype prefix = message.indexOf(u"Exception: ");
    if (prefix >= 0)
        message.remove(prefix, qsizetype(sizeof("Exception: ") - 1));
    return AppException(QStringLiteral("UNKNOWN"), message, QJsonValue(QJsonValue::Undefined), AppErrorAction::retry);
}

} // namespace

AppException::AppException(QString code, QString message, QJsonValue details, std::optional<AppErrorAction> action)
    : m_code(std::move(code))
    , m_message(std::move(message))
    , m_details(std::move(details))
    , m_action(action)
    , m_text(toString().toUtf8())
{
}

QString AppException::toString() const
{
    return QStringLiteral("AppException(%1): %2").arg(m_code, m_message);
}

AppException AppException::fromCode(const std::optional<QString> &rawCode, const AppErrorContext &context)
{
    const QString code = rawCode.value_or(QString()).trimmed();
    const QString serverMessage = context.serverMessage.value_or(QString()).trimmed();
    const CatalogueEntry *entry = code.isEmpty() ? nullptr : findCatalogueEntry(code);

    if (!code.isEmpty() && !serverMessage.isEmpty() && serverMessageWins(code))
        return AppException(code, serverMessage, context.details, entry ? entry->action : AppErrorAction::retry);
    if (entry)
        return AppException(code, entry->message, context.details, entry->action);
    if (!code.isEmpty() && code != u"UNKNOWN" && !serverMessage.isEmpty())
        return AppException(code, serverMessage, context.details, AppErrorAction::retry);
    return fromCatalogue(codeForStatus(context.status), context.details);
}

AppException AppException::fromData(const QJsonValue &body, int status)
{
    const ErrorDetails parsed = parseErrorDetails(body);
    return fromCode(parsed.code, {.details = body, .serverMessage = parsed.message, .status = status});
}

AppException AppException::from(std::exception_ptr error)
{
    return from(std::move(error), ConstraintMessages{});
}

AppException AppException::from(std::exception_ptr error, const ConstraintMessages &constraints)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const AppException &exception) {
        return exception;
    } catch (const FunctionError &exception) {
        return fromFunctionError(exception);
    } catch (const DataApiError &exception) {
        return fromDataApiError(exception, constraints);
    } catch (const AuthError &exception) {
        // The service speaks English; the known messages are shown in Italian.
        const std::optional<QString> italian = italianAuthMessage(exception.message());
        if (exception.status() == 429)
            return italian ? AppException(QStringLiteral("RATE_LIMITED"), *italian, QJsonValue(QJsonValue::Undefined),
                       AppErrorAction::retry)
                           : fromCode(QStringLiteral("RATE_LIMITED"));
        return AppException(QStringLiteral("AUTH"), italian.value_or(exception.message()),
            QJsonValue(QJsonValue::Undefined), AppErrorAction::signIn);
    } catch (const TransportError &exception) {
        return fromCode(QStringLiteral("NETWORK"), {.details = exception.reason()});
    } catch (const std::exception &exception) {
        return fromText(QString::fromUtf8(exception.what()));
    } catch (...) {
    }
    return fromText(QStringLiteral("Errore sconosciuto."));
}

} // namespace orvenna
