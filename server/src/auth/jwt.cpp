#include "auth/jwt.h"

#include <QJsonDocument>
#include <QMessageAuthenticationCode>

#include <sodium.h>

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

constexpr auto kBase64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QByteArray encodePart(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toBase64(kBase64Url);
}

std::optional<QJsonObject> decodePart(QByteArrayView part)
{
    const auto decoded = QByteArray::fromBase64Encoding(part.toByteArray(),
                                                        kBase64Url | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(*decoded);
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

} // namespace

JwtCodec::JwtCodec(QByteArray secret) : m_secret(std::move(secret)) { }

QByteArray JwtCodec::sign(const QJsonObject &claims) const
{
    const QByteArray signingInput =
        encodePart(QJsonObject{{u"alg"_s, u"HS256"_s}, {u"typ"_s, u"JWT"_s}}) + '.' + encodePart(claims);
    const QByteArray signature =
        QMessageAuthenticationCode::hash(signingInput, m_secret, QCryptographicHash::Sha256).toBase64(kBase64Url);
    return signingInput + '.' + signature;
}

std::optional<QJsonObject> JwtCodec::verify(QByteArrayView token, qint64 nowSeconds) const
{
    const QList<QByteArray> parts = token.toByteArray().split('.');
    if (parts.size() != 3)
        return std::nullopt;
    const std::optional<QJsonObject> header = decodePart(parts[0]);
    if (!header || header->value(u"alg"_s).toString() != u"HS256")
        return std::nullopt;
    const QByteArray expected =
        QMessageAuthenticationCode::hash(parts[0] + '.' + parts[1], m_secret, QCryptographicHash::Sha256)
            .toBase64(kBase64Url);
    if (expected.size() != parts[2].size()
        || sodium_memcmp(expected.constData(), parts[2].constData(), size_t(expected.size())) != 0)
        return std::nullopt;
    const std::optional<QJsonObject> claims = decodePart(parts[1]);
    if (!claims || claims->value(u"aud"_s).toString() != u"authenticated")
        return std::nullopt;
    const QJsonValue exp = claims->value(u"exp"_s);
    if (!exp.isDouble() || qint64(exp.toDouble()) <= nowSeconds)
        return std::nullopt;
    return claims;
}

} // namespace orvenna::server
