#pragma once

#include "server_process.h"

#include <QString>

// The e-mails a server with no SMTP settings writes to its outbox folder.

// Text of the newest e-mail, empty when there is none.
QString latestMail(const ServerProcess &server);
int mailCount(const ServerProcess &server);
// The six-digit code of the newest sign-up confirmation e-mail.
QString signupCode(const ServerProcess &server);
// The sign-up code of the newest mail to `email`, waiting for it to be written; empty when none came.
QString signupCodeFor(const ServerProcess &server, const QString &email);
// The first group `pattern` captures in `text`.
QString captured(const QString &text, const QString &pattern);
