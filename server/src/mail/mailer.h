#pragma once

#include <QString>

namespace orvenna::server {

struct ServerSettings;

struct MailMessage {
    QString to;
    QString subject;
    QString textBody;
};

// Sends e-mail through SMTP (libcurl) when an SMTP address is set, otherwise
// writes each message as an .eml file into the data folder's outbox.
class Mailer {
public:
    explicit Mailer(const ServerSettings &settings);
    // False when the message could not be handed over.
    bool send(const MailMessage &message);

private:
    const ServerSettings &m_settings;
};

} // namespace orvenna::server
