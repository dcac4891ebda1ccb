#include "shell/connect_page_controller.h"

#include "core/connection/connection_providers.h"
#include "core/connection/server_address.h"
#include "core/connection/server_check.h"
#include "core/errors/app_exception.h"
#include "core/preferences/preference_providers.h"
#include "shared/ui/app_context.h"
#include "shared/ui/property_update.h"

#include <QPointer>

namespace orvenna {

using namespace Qt::StringLiterals;

ConnectPageController::ConnectPageController(QObject *parent)
    : QObject(parent)
    , m_app(AppContext::current())
    , m_found({{"address", [](const FoundServer &s) { return QVariant(s.url.toString()); }},
          {"name", [](const FoundServer &s) { return QVariant(s.name); }}})
{
    const OfferedServer offered = m_app.state.read(offeredServerProvider);
    m_offeredAddress = offered.url.toString();
    if (offered.checkAtOnce && !m_offeredAddress.isEmpty())
        connectTo(m_offeredAddress);
}

ConnectPageController::~ConnectPageController() = default;

void ConnectPageController::connectTo(const QString &address)
{
    if (!m_connecting)
        runConnect(address);
}

QCoro::Task<> ConnectPageController::runConnect(QString address)
{
    QPointer<ConnectPageController> self(this);
    updateProperty(this, m_connecting, true, &ConnectPageController::connectingChanged);
    updateProperty(this, m_errorMessage, QString(), &ConnectPageController::errorMessageChanged);
    QString refusal;
    std::optional<ServerDescription> server;
    try {
        server = co_await checkServer(m_network, typedServerAddress(address));
    } catch (...) {
        refusal = AppException::from(std::current_exception()).message();
    }
    if (!self)
        co_return;
    updateProperty(this, m_connecting, false, &ConnectPageController::connectingChanged);
    updateProperty(this, m_errorMessage, refusal, &ConnectPageController::errorMessageChanged);
    if (!server)
        co_return;
    const ServerChoice chosen{server->url, server->publishableKey};
    storeServer(*m_app.state.read(preferencesProvider), chosen);
    m_app.state.read(serverConnectedProvider)(chosen);
}

void ConnectPageController::search()
{
    if (!m_searching)
        runSearch();
}

QCoro::Task<> ConnectPageController::runSearch()
{
    QPointer<ConnectPageController> self(this);
    updateProperty(this, m_searching, true, &ConnectPageController::searchingChanged);
    updateProperty(this, m_searchMessage, QString(), &ConnectPageController::searchMessageChanged);
    QList<FoundServer> found;
    QString message;
    try {
        found = co_await searchLocalNetwork();
        if (found.isEmpty())
            message = u"Nessun server Orvenna annunciato nella rete locale: scrivi il suo indirizzo."_s;
    } catch (...) {
        message = AppException::from(std::current_exception()).message();
    }
    if (!self)
        co_return;
    m_found.setRecords(found);
    updateProperty(this, m_searching, false, &ConnectPageController::searchingChanged);
    updateProperty(this, m_searchMessage, message, &ConnectPageController::searchMessageChanged);
}

} // namespace orvenna
