#include "auth/google_sign_in.h"

#include "http/outside_calls.h"
#include "settings/server_settings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

constexpr std::chrono::seconds kProviderDeadline(10);

// The reply body when the status is 2xx.
std::optional<QByteArray> bodyOf(const OutsideReply &reply, QString *error)
{
    if (reply.status == 0) {
        *error = u"the provider did not answer in time"_s;
        return std::nullopt;
    }
    if (!reply.succeeded()) {
        *error = u"provider answered HTTP %1"_s.arg(reply.status);
        return std::nullopt;
    }
    return reply.body;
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

QCoro::Task<std::optional<GoogleProfile>> fetchGoogleProfile(
    OutsideCalls &outside, const ServerSettings &settings, QString code, QString callbackUrl, QString *error)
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
    QNetworkRequest tokenRequest{QUrl(settings.googleTokenUrl)};
    tokenRequest.setRawHeader("Accept", "application/json");
    tokenRequest.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    const OutsideReply tokenReply
        = co_await outside.post(tokenRequest, form.toString(QUrl::FullyEncoded).toLatin1(), kProviderDeadline);
    const std::optional<QByteArray> tokenBody = bodyOf(tokenReply, error);
    if (!tokenBody)
        co_return std::nullopt;
    const QString accessToken = QJsonDocument::fromJson(*tokenBody).object().value(u"access_token"_s).toString();
    if (accessToken.isEmpty()) {
        *error = u"the provider gave no access token"_s;
        co_return std::nullopt;
    }
    QNetworkRequest userRequest{QUrl(settings.googleUserInfoUrl)};
    userRequest.setRawHeader("Accept", "application/json");
    userRequest.setRawHeader("Authorization", "Bearer " + accessToken.toUtf8());
    const OutsideReply userReply = co_await outside.get(userRequest, kProviderDeadline);
    const std::optional<QByteArray> userBody = bodyOf(userReply, error);
    if (!userBody)
        co_return std::nullopt;
    const QJsonObject info = QJsonDocument::fromJson(*userBody).object();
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
        co_return std::nullopt;
    }
    co_return profile;
}

} // namespace orvenna::server
