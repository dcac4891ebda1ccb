#pragma once

#include "http/http_message.h"

#include <QString>

namespace orvenna::server {

// The small Italian pages the browser sees: setting a new password from the
// recovery link, and the outcome of an e-mail confirmation link.
enum class RecoveryPageState { form, invalidLink, done };

// `token` fills the form's hidden field; `problem` is shown above the form.
HttpResponse recoveryPage(RecoveryPageState state, const QString &token = {}, const QString &problem = {});
HttpResponse messagePage(int status, const QString &title, const QString &text);

} // namespace orvenna::server
