#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <exception>

namespace orvenna {

// The failures the backend client raises, each recognised by type when turned
// into an AppException. Each keeps a text form for logs and diagnostics.
class BackendError : public std::exception {
public:
    const char *what() const noexcept override { return m_text.constData(); }
    QString text() const { return QString::fromUtf8(m_text); }

protected:
    void setText(const QString &text) { m_text = text.toUtf8(); }

private:
    QByteArray m_text;
};

// A server-function reply outside 200–299 (or marked as a relay error); status 0
// when no reply arrived, the transport failure then being the body.
class FunctionError : public BackendError {
public:
    FunctionError(int status, QJsonValue body, QString reasonPhrase);

    int status() const { return m_status; }
    const QJsonValue &body() const { return m_body; }
    const QString &reasonPhrase() const { return m_reasonPhrase; }

private:
    int m_status;
    QJsonValue m_body;
    QString m_reasonPhrase;
};

// An error reply of the data API.
class DataApiError : public BackendError {
public:
    DataApiError(QString code, QString message, QString details = {}, QString hint = {});

    const QString &code() const { return m_code; }
    const QString &message() const { return m_message; }
    const QString &details() const { return m_details; }
    const QString &hint() const { return m_hint; }

private:
    QString m_code;
    QString m_message;
    QString m_details;
    QString m_hint;
};

// An error reply of the authentication service.
class AuthError : public BackendError {
public:
    AuthError(QString message, int status);

    const QString &message() const { return m_message; }
    int status() const { return m_status; }

private:
    QString m_message;
    int m_status;
};

// No reply at all: connection refused, name lookup failed, timeout, TLS failure.
class TransportError : public BackendError {
public:
    explicit TransportError(QString reason);

    const QString &reason() const { return m_reason; }

private:
    QString m_reason;
};

} // namespace orvenna
