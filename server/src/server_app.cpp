#include "server_app.h"

#include "discovery/server_description.h"
#include "store/migrations.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QThread>

#include <algorithm>

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

std::unique_ptr<Database> openMigrated(const ServerSettings &settings)
{
    std::unique_ptr<Database> db = Database::open(settings.databaseUrl, settings.dataDir);
    migrate(*db);
    return db;
}

} // namespace

ServerApp::ServerApp(const ServerSettings &settings)
    : m_settings(settings)
    , m_db(openMigrated(settings))
    , m_schema(SchemaCatalog::load(*m_db))
    , m_jwt(settings.jwtSecret)
    , m_relay(*m_db, m_bus)
    // A thread per core that one caller's reads may fill, and one more always left to the others.
    , m_readers(*m_db, std::clamp(QThread::idealThreadCount(), 2, 8) + 1)
    // Its announcements go through the bus's thread, which is this one.
    , m_writes(*m_db, m_bus)
    , m_context{settings, *m_db, m_writes, m_schema, m_jwt, m_bus, m_outside}
    , m_mailer(settings)
    , m_http(settings.http)
    , m_auth(m_context, m_mailer)
    , m_rest(m_context, m_readers)
    , m_functions(m_context, m_mailer, m_readers)
    , m_realtime(m_context, m_http)
{
    m_http.route(u"/auth/v1"_s, [this](HttpRequest request) { return m_auth.handle(std::move(request)); });
    m_http.route(u"/rest/v1"_s, [this](HttpRequest request) { return m_rest.handle(std::move(request)); });
    m_http.route(kServerDescriptionPath.toString(),
        [this](HttpRequest request) -> QCoro::Task<HttpResponse> { co_return describeServer(request, m_settings); });
    m_http.route(u"/functions/v1"_s, [this](HttpRequest request) { return m_functions.handle(std::move(request)); });
}

ServerApp::~ServerApp()
{
    // Requests still waiting for an outside service end now, while the services they
    // run in still exist; so do the writes and reads under way on their threads.
    m_outside.abortAll();
    m_writes.stop();
    m_readers.stop();
}

bool ServerApp::listen(QString *error)
{
    if (!m_settings.tlsCert.isEmpty()) {
        QFile certFile(m_settings.tlsCert);
        QFile keyFile(m_settings.tlsKey);
        if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
            *error = u"cannot read the TLS certificate or key"_s;
            return false;
        }
        // The server's certificate first, then any intermediates it needs.
        const QList<QSslCertificate> chain = QSslCertificate::fromData(certFile.readAll(), QSsl::Pem);
        const QByteArray keyPem = keyFile.readAll();
        QSslKey key(keyPem, QSsl::Rsa, QSsl::Pem);
        if (key.isNull())
            key = QSslKey(keyPem, QSsl::Ec, QSsl::Pem);
        if (chain.isEmpty() || chain.first().isNull() || key.isNull()) {
            *error = u"the TLS certificate or key is not valid PEM"_s;
            return false;
        }
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificateChain(chain);
        tls.setPrivateKey(key);
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_http.useTls(tls);
    }
    if (!m_http.listen(m_settings.host, m_settings.port)) {
        *error = u"cannot listen on %1"_s.arg(m_settings.listenText());
        return false;
    }
    m_port = m_http.serverPort();
    return true;
}

} // namespace orvenna::server
