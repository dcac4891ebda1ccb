#pragma once

#include <QString>

#include <memory>

namespace orvenna::server {

struct ServerSettings;
class SmtpQueue;

struct MailMessage {
    QString to;
    QString subject;
    QString textBody;
};

// Sends e-mail through SMTP when an SMTP address is set, otherwise writes each
// message as an .eml file into the data folder's outbox. SMTP delivery happens on a
// queue of its own (SmtpQueue): send() never waits for the mail server.
class Mailer {
public:
    explicit Mailer(const ServerSettings &settings);
    ~Mailer();
    // False when the message could not be taken: the outbox cannot be written, or too
    // many messages already wait for the mail server.
    bool send(const MailMessage &message);

private:
    const ServerSettings &m_settings;
    std::unique_ptr<SmtpQueue> m_smtp;
};

} // namespace orvenna::server
