#include "features/printing/presentation/kitchen_printer_controller.h"

#include "features/orders/application/orders_providers.h"
#include "features/printing/application/printing_providers.h"
#include "features/printing/domain/printer_state.h"
#include "features/restaurant/application/restaurant_providers.h"
#include "shared/ui/app_context.h"
#include "shared/ui/message_bar.h"
#include "shared/ui/property_update.h"
#include "shared/ui/run_action.h"

#include <algorithm>

namespace orvenna {

using namespace Qt::StringLiterals;

KitchenPrinterController::KitchenPrinterController(QObject *parent)
    : QObject(parent)
    , m_app(AppContext::current())
{
    m_session = m_app.state.watch(restaurantSessionProvider, [this] { followSession(); });
    followSession();
}

KitchenPrinterController::~KitchenPrinterController() = default;

void KitchenPrinterController::followSession()
{
    const auto session = knownRestaurantSession(m_app.state);
    updateProperty(
        this, m_canManage, session && session->member.canManageSettings(), &KitchenPrinterController::canManageChanged);
    const QString restaurant = session ? session->restaurant.id : QString();
    if (restaurant == m_restaurantId)
        return;
    m_restaurantId = restaurant;
    if (m_station)
        disconnect(m_station.get(), nullptr, this, nullptr);
    m_stationValue = restaurant.isEmpty() ? Subscription() : m_app.state.watch(printStationProvider, restaurant);
    m_station = restaurant.isEmpty() ? nullptr : m_app.state.read(printStationProvider, restaurant);
    if (m_station) {
        connect(m_station.get(), &PrintStation::stationChanged, this, &KitchenPrinterController::stationChanged);
        connect(m_station.get(), &PrintStation::printerStateChanged, this, &KitchenPrinterController::printerChanged);
        connect(m_station.get(), &PrintStation::waitingChanged, this, &KitchenPrinterController::printerChanged);
    }
    emit stationChanged();
    emit printerChanged();
}

QString KitchenPrinterController::problem() const
{
    if (!m_station || m_station->printerState() == PrinterState::ready)
        return {};
    const int waiting = m_station->waiting();
    const QString tickets = waiting == 1 ? u"1 comanda in attesa"_s : u"%1 comande in attesa"_s.arg(waiting);
    return printerStateText(m_station->printerState()) + (waiting > 0 ? u" · "_s + tickets : QString());
}

bool KitchenPrinterController::canReprint() const
{
    return m_station && m_station->station().has_value();
}

QString KitchenPrinterController::address() const
{
    return canReprint() ? m_station->station()->printerAddress : QString();
}

bool KitchenPrinterController::printsHere() const
{
    return m_station && m_station->printsHere();
}

QString KitchenPrinterController::stationLine() const
{
    if (!canReprint())
        return u"Nessun computer stampa le comande"_s;
    return (printsHere() ? u"Questo computer stampa le comande su "_s : u"Un altro computer stampa le comande su "_s)
        + address();
}

void KitchenPrinterController::reload()
{
    if (m_station)
        m_station->reload();
}

void KitchenPrinterController::choose(const QString &address)
{
    if (m_station && m_canManage && !m_busy)
        runShowing(chosen(m_station, address));
}

void KitchenPrinterController::testPrint(const QString &address)
{
    const auto session = knownRestaurantSession(m_app.state);
    if (m_station && session && !m_busy)
        runShowing(testPrinted(m_station, address, session->restaurant.name));
}

void KitchenPrinterController::reprint(const QString &orderId)
{
    if (!canReprint())
        return;
    const auto orders = m_app.state.read(activeOrdersProvider, m_restaurantId);
    if (!orders.value())
        return;
    const QList<Order> &items = orders.value()->items;
    const auto found
        = std::find_if(items.cbegin(), items.cend(), [&](const Order &order) { return order.id == orderId; });
    if (found == items.cend())
        return;
    m_station->reprint(*found);
    m_app.messages.showMessage(
        u"Copia dell'ordine #"_s + QString::number(found->orderNumber) + u" inviata alla stampante."_s);
}

void KitchenPrinterController::runShowing(QCoro::Task<QString> work)
{
    const auto setBusy
        = [this](bool busy) { updateProperty(this, m_busy, busy, &KitchenPrinterController::busyChanged); };
    runAction(this, m_app.messages, thenTell(m_app.messages, std::move(work)),
        {.started = [setBusy] { setBusy(true); }, .ended = [setBusy] { setBusy(false); }});
}

QCoro::Task<QString> KitchenPrinterController::chosen(std::shared_ptr<PrintStation> station, QString address)
{
    co_await station->choose(address);
    co_return u"Questo computer ora stampa le comande della cucina."_s;
}

QCoro::Task<QString> KitchenPrinterController::testPrinted(
    std::shared_ptr<PrintStation> station, QString address, QString restaurantName)
{
    const PrinterState state = co_await station->testPrint(address, restaurantName);
    co_return state == PrinterState::ready ? u"Stampa di prova inviata."_s : printerStateText(state);
}

} // namespace orvenna
