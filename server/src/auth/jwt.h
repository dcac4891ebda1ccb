#pragma once

#include <QByteArray>
#include <QJsonObject>

#include <optional>

namespace orvenna::server {

// HS256 JSON Web Tokens signed with the server's secret.
class JwtCodec {
public:
    explicit JwtCodec(QByteArray secret);

    QByteArray sign(const QJsonObject &claims) const;
    // The claims of a token signed by us with HS256, for the "authenticated"
    // audience, not expired at `nowSeconds`; none otherwise.
    std::optional<QJsonObject> verify(QByteArrayView token, qint64 nowSeconds) const;

private:
    QByteArray m_secret;
};

} // namespace orvenna::server
