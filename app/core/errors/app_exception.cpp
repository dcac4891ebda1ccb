#include "core/errors/app_exception.h"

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

AppException fromDataApiError(const DataApiError &error)
{
    const QJsonValue details
        = error.details().isEmpty() ? QJsonValue(QJsonValue::Undefined) : QJsonValue(error.details());
    if (error.code() == u"42501")
        return AppException::fromCode(QStringLiteral("FORBIDDEN"), {.details = details});
    if (error.code() == u"PGRST116")
        return AppException::fromCode(QStringLiteral("NOT_FOUND"), {.details = details});
    const QString message = error.message().isEmpty() ? QStringLiteral("Errore del database.") : error.message();
    return AppException(error.code(), message, details, AppErrorAction::retry);
}

// The Italian words for the authentication service's own messages that users meet.
std::optional<QString> italianAuthMessage(const QString &text)
{
    if (text.contains(u"Invalid login credentials"))
        return QStringLiteral("Email o password non corretti.");
    if (text.contains(u"Email not confirmed"))
        return QStringLiteral("Conferma la tua email prima di accedere.");
    if (text.contains(u"User already registered"))
        return QStringLiteral("Esiste già un account con questa email.");
    return std::nullopt;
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
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const AppException &exception) {
        return exception;
    } catch (const FunctionError &exception) {
        return fromFunctionError(exception);
    } catch (const DataApiError &exception) {
        return fromDataApiError(exception);
    } catch (const AuthError &exception) {
        // The service speaks English; the known messages are shown in Italian.
        return AppException(QStringLiteral("AUTH"),
            italianAuthMessage(exception.message()).value_or(exception.message()), QJsonValue(QJsonValue::Undefined),
            AppErrorAction::signIn);
    } catch (const TransportError &exception) {
        return fromCode(QStringLiteral("NETWORK"), {.details = exception.reason()});
    } catch (const std::exception &exception) {
        return fromText(QString::fromUtf8(exception.what()));
    } catch (...) {
    }
    return fromText(QStringLiteral("Errore sconosciuto."));
}

} // namespace orvenna
