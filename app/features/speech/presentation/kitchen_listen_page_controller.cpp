#include "features/speech/presentation/kitchen_listen_page_controller.h"

#include "shared/ui/app_context.h"
#include "shared/ui/formatters.h"
#include "shared/ui/message_bar.h"

namespace orvenna {

using namespace Qt::StringLiterals;

KitchenListenPageController::KitchenListenPageController(AppContext &app, QObject *parent)
    : PageController(app, parent)
    , m_log({
          {"serial", [](const KitchenLogEntry &entry) { return entry.serial; }},
          {"command", [](const KitchenLogEntry &entry) { return u"«"_s + entry.command + u"»"_s; }},
          {"message", [](const KitchenLogEntry &entry) { return entry.message; }},
          {"executed", [](const KitchenLogEntry &entry) { return entry.executed; }},
          {"time", [](const KitchenLogEntry &entry) { return formatTime(entry.at); }},
      })
    , m_source(m_app.state, kitchenListenControllerProvider, [this] { follow(); })
{
    follow();
}

KitchenListenPageController::~KitchenListenPageController() = default;

const KitchenListenState &KitchenListenPageController::listenState() const
{
    static const KitchenListenState none;
    return m_listen ? m_listen->state() : none;
}

void KitchenListenPageController::follow()
{
    setState(m_source.state());
    const std::shared_ptr<KitchenListenController> controller = m_source.data().value_or(nullptr);
    if (controller == m_listen)
        return;
    disconnect(m_listenConnection);
    m_listen = controller;
    disconnect(m_noticeConnection);
    if (m_listen) {
        m_listenConnection
            = connect(m_listen.get(), &KitchenListenController::stateChanged, this, &KitchenListenPageController::show);
        m_noticeConnection = connect(m_listen.get(), &KitchenListenController::notice, this,
            [this](const QString &message) { m_app.messages.showMessage(message); });
    }
    emit sessionChanged();
    show();
}

void KitchenListenPageController::show()
{
    m_log.setRecords(listenState().log);
    emit listenChanged();
}

QString KitchenListenPageController::title() const
{
    if (listenState().preparing)
        return u"Preparazione del microfono…"_s;
    return listenState().listening ? u"MODALITÀ ASCOLTO ATTIVA"_s : u"Ascolto disattivato"_s;
}

bool KitchenListenPageController::canRetry() const
{
    return listenState().error && listenState().error->action() == AppErrorAction::retry;
}

bool KitchenListenPageController::retrySends() const
{
    return canRetry() && !m_typed.isEmpty();
}

void KitchenListenPageController::start()
{
    if (!m_listen)
        return;
    m_typed.clear();
    m_listen->start();
}

void KitchenListenPageController::stop()
{
    if (m_listen)
        m_listen->stop();
}

bool KitchenListenPageController::send(const QString &text)
{
    if (!m_listen || text.trimmed().isEmpty())
        return false;
    // One sent while another is in flight is dropped; the one in flight keeps its retry.
    if (!processing())
        m_typed = text;
    m_listen->handleCommand(text);
    return true;
}

void KitchenListenPageController::retry()
{
    if (retrySends())
        send(m_typed);
    else
        start();
}

} // namespace orvenna
