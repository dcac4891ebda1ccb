#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

namespace orvenna::server {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;
using QueryList = QList<QPair<QString, QString>>;

struct HttpRequest {
    QByteArray method; // "GET", "POST", …
    QString path; // decoded, without the query
    QueryList query; // decoded ("+" is a space), in the order sent
    HeaderList headers;
    QByteArray body;
    QHostAddress peer;

    // Case-insensitive; empty when absent.
    QByteArray header(QByteArrayView name) const;
    // The first value of a query parameter, or a null string.
    QString queryValue(QStringView name) const;
    // The bearer token of the Authorization header, or empty.
    QByteArray bearerToken() const;
};

struct HttpResponse {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    HeaderList headers;

    static HttpResponse json(int status, const QJsonValue &value);
    static HttpResponse noContent(int status = 204);
    HttpResponse &withHeader(QByteArray name, QByteArray value);
};

// Splits a raw query string into decoded pairs.
QueryList parseQuery(QByteArrayView raw);

// The platform's error body for failures outside any service's own form.
HttpResponse plainError(int status, const QString &message);

} // namespace orvenna::server
