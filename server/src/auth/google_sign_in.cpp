#include "auth/google_sign_in.h"

#include "settings/server_settings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>

#include <curl/curl.h>

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

constexpr long kTimeoutSeconds = 10;

size_t collect(char *data, size_t size, size_t count, void *user)
{
    static_cast<QByteArray *>(user)->append(data, qsizetype(size * count));
    return size * count;
}

// One HTTP request; the reply body when the status is 2xx.
std::optional<QByteArray> fetch(
    const QString &url, const QByteArray &formBody, const QByteArray &bearer, QString *error)
{
    CURL *curl = curl_easy_init();
    if (!curl) {
        *error = u"cannot start an HTTP request"_s;
        return std::nullopt;
    }
    const QByteArray urlBytes = url.toUtf8();
    QByteArray reply;
    curl_slist *headers = curl_slist_append(nullptr, "Accept: application/json");
    QByteArray authorization;
    if (!bearer.isEmpty()) {
        authorization = "Authorization: Bearer " + bearer;
        headers = curl_slist_append(headers, authorization.constData());
    }
    curl_easy_setopt(curl, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    if (!formBody.isNull()) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, formBody.constData());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(formBody.size()));
    }
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (code != CURLE_OK) {
        *error = QString::fromUtf8(curl_easy_strerror(code));
        return std::nullopt;
    }
    if (status < 200 || status > 299) {
        *error = u"provider answered HTTP %1"_s.arg(status);
        return std::nullopt;
    }
    return reply;
}

} // namespace

bool googleEnabled(const ServerSettings &settings)
{
    return !settings.googleAuthorizeUrl.isEmpty() && !settings.googleTokenUrl.isEmpty()
        && !settings.googleUserInfoUrl.isEmpty() && !settings.googleClientId.isEmpty()
        && !settings.googleClientSecret.isEmpty();
}

QString googleAuthorizeUrl(const ServerSettings &settings, const QString &state, const QString &callbackUrl)
{
    QUrl url(settings.googleAuthorizeUrl);
    QUrlQuery query(url);
    query.addQueryItem(u"client_id"_s, settings.googleClientId);
    query.addQueryItem(u"redirect_uri"_s, QString::fromLatin1(QUrl::toPercentEncoding(callbackUrl)));
    query.addQueryItem(u"response_type"_s, u"code"_s);
    query.addQueryItem(u"scope"_s, u"openid%20email%20profile"_s);
    query.addQueryItem(u"state"_s, state);
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

std::optional<GoogleProfile> fetchGoogleProfile(
    const ServerSettings &settings, const QString &code, const QString &callbackUrl, QString *error)
{
    QUrlQuery form;
    const auto add = [&form](const QString &name, const QString &value) {
        form.addQueryItem(name, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    };
    add(u"grant_type"_s, u"authorization_code"_s);
    add(u"code"_s, code);
    add(u"client_id"_s, settings.googleClientId);
    add(u"client_secret"_s, QString::fromUtf8(settings.googleClientSecret));
    add(u"redirect_uri"_s, callbackUrl);
    const std::optional<QByteArray> tokenReply
        = fetch(settings.googleTokenUrl, form.toString(QUrl::FullyEncoded).toLatin1(), {}, error);
    if (!tokenReply)
        return std::nullopt;
    const QString accessToken = QJsonDocument::fromJson(*tokenReply).object().value(u"access_token"_s).toString();
    if (accessToken.isEmpty()) {
        *error = u"the provider gave no access token"_s;
        return std::nullopt;
    }
    const std::optional<QByteArray> userReply
        = fetch(settings.googleUserInfoUrl, QByteArray(), accessToken.toUtf8(), error);
    if (!userReply)
        return std::nullopt;
    const QJsonObject info = QJsonDocument::fromJson(*userReply).object();
    const QJsonValue verified = info.value(u"email_verified"_s);
    GoogleProfile profile{
        .subject = info.value(u"sub"_s).toString(),
        .email = info.value(u"email"_s).toString(),
        .emailVerified = verified.isBool() ? verified.toBool() : verified.toString() == u"true",
        .name = info.value(u"name"_s).toString(),
        .picture = info.value(u"picture"_s).toString(),
    };
    if (profile.subject.isEmpty() || profile.email.isEmpty()) {
        *error = u"the provider gave no user id or e-mail"_s;
        return std::nullopt;
    }
    return profile;
}

} // namespace orvenna::server
