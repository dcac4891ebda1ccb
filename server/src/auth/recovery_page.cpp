#include "auth/recovery_page.h"

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

QString page(const QString &title, const QString &content)
{
    return uR"(<!DOCTYPE html>
<html lang="it"><head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">
<title>%1</title>
<style>body{font-family:system-ui,sans-serif;max-width:26rem;margin:3rem auto;padding:0 1rem;color:#222}
label{display:block;margin:.8rem 0 .3rem}input{width:100%;padding:.5rem;box-sizing:border-box}
button{margin-top:1rem;padding:.6rem 1.2rem}.problem{color:#b00020}</style></head>
<body><h1>%1</h1>%2</body></html>
)"_s.arg(title.toHtmlEscaped(), content);
}

HttpResponse htmlResponse(int status, const QString &html)
{
    HttpResponse response{.status = status, .body = html.toUtf8(), .contentType = "text/html; charset=utf-8"};
    // The link carries a secret: keep it out of caches, referrers and frames.
    response.withHeader("Cache-Control", "no-store")
        .withHeader("Referrer-Policy", "no-referrer")
        .withHeader("X-Frame-Options", "DENY")
        .withHeader("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'");
    return response;
}

} // namespace

HttpResponse recoveryPage(RecoveryPageState state, const QString &token, const QString &problem)
{
    switch (state) {
    case RecoveryPageState::invalidLink:
        return htmlResponse(403,
            page(u"Link non valido"_s,
                u"<p>Il link per reimpostare la password non è valido, è scaduto oppure è già stato usato. "
                "Richiedine uno nuovo dall'app.</p>"_s));
    case RecoveryPageState::done:
        return htmlResponse(200,
            page(u"Password aggiornata."_s,
                u"<p>Password aggiornata. Ora puoi accedere all'app con la nuova password.</p>"_s));
    case RecoveryPageState::form:
        break;
    }
    QString content;
    if (!problem.isEmpty())
        content += u"<p class=\"problem\">%1</p>"_s.arg(problem.toHtmlEscaped());
    content += uR"(<form method="post" action="/auth/v1/recover-page">
<input type="hidden" name="token" value="%1">
<label for="password">Nuova password (almeno 8 caratteri)</label>
<input id="password" name="password" type="password" minlength="8" autocomplete="new-password" required>
<label for="confirm">Ripeti la password</label>
<input id="confirm" name="password_confirm" type="password" minlength="8" autocomplete="new-password" required>
<button type="submit">Salva la password</button>
</form>)"_s.arg(token.toHtmlEscaped());
    return htmlResponse(problem.isEmpty() ? 200 : 422, page(u"Imposta una nuova password"_s, content));
}

HttpResponse messagePage(int status, const QString &title, const QString &text)
{
    return htmlResponse(status, page(title, u"<p>%1</p>"_s.arg(text.toHtmlEscaped())));
}

} // namespace orvenna::server
