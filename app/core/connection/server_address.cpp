#include "core/connection/server_address.h"

#include "core/errors/app_exception.h"

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void refuse(const QString &message)
{
    throw AppException(u"SERVER_ADDRESS_INVALID"_s, message);
}

} // namespace

QUrl typedServerAddress(const QString &typed)
{
    QString text = typed.trimmed();
    while (text.endsWith(u'/'))
        text.chop(1);
    if (text.isEmpty())
        refuse(u"Scrivi l'indirizzo del server, per esempio http://192.168.1.10:54321."_s);
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if ((scheme != u"http" && scheme != u"https") || !text.contains(u"://"))
        refuse(u"Scrivi l'indirizzo completo, con http:// o https:// davanti, per esempio http://%1."_s.arg(
            text.section(u"://"_s, -1)));
    if (!url.isValid() || url.host().isEmpty() || url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty())
        refuse(u"«%1» non è un indirizzo valido: scrivilo come http://192.168.1.10:54321."_s.arg(text));
    return url.adjusted(QUrl::NormalizePathSegments);
}

} // namespace orvenna
