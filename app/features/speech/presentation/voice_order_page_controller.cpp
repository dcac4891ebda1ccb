#include "features/speech/presentation/voice_order_page_controller.h"

#include "core/router/router.h"
#include "features/menu/application/menu_providers.h"
#include "features/orders/application/order_draft_controller.h"
#include "features/orders/application/orders_providers.h"
#include "shared/ui/app_context.h"
#include "shared/ui/message_bar.h"

namespace orvenna {

using namespace Qt::StringLiterals;

VoiceOrderPageController::VoiceOrderPageController(AppContext &app, QObject *parent)
    : PageController(app, parent)
    , m_draft(m_app.state.read(orderDraftControllerProvider))
    , m_previewLines({
          {"position", [](const Placed<ParsedOrderLine> &row) { return row.position; }},
          {"quantity", [](const Placed<ParsedOrderLine> &row) { return QString::number(row.line.quantity) + u'×'; }},
          {"title",
              [](const Placed<ParsedOrderLine> &row) {
                  return row.line.menuItem ? row.line.menuItem->name : row.line.spokenName;
              }},
          {"details",
              [](const Placed<ParsedOrderLine> &row) { return labelsOf(row.line.modifications).join(u" · "_s); }},
          {"recognised", [](const Placed<ParsedOrderLine> &row) { return row.line.menuItem.has_value(); }},
      })
    , m_resultLines({
          {"position", [](const Placed<VoiceOrderLine> &row) { return row.position; }},
          {"quantity", [](const Placed<VoiceOrderLine> &row) { return row.line.quantity; }},
          {"adjustable",
              [](const Placed<VoiceOrderLine> &row) { return row.line.resolved && row.line.menuItemId.has_value(); }},
          {"title",
              [](const Placed<VoiceOrderLine> &row) { return row.line.matchedName.value_or(row.line.spokenName); }},
          {"details",
              [](const Placed<VoiceOrderLine> &row) { return labelsOf(row.line.modifications).join(u" · "_s); }},
          {"note",
              [](const Placed<VoiceOrderLine> &row) {
                  if (row.line.resolved)
                      return QString();
                  return row.line.reason == u"PIATTO_NON_DISPONIBILE"_s ? u"Piatto non disponibile"_s
                                                                        : u"Piatto non riconosciuto nel menu"_s;
              }},
      })
    // An empty menu is a menu: the order heard is matched against nothing.
    , m_catalogSource(
          m_app.state, menuCatalogProvider, [this] { follow(); }, {}, [](const MenuCatalog &) { return false; })
{
    connect(m_draft.get(), &OrderDraftController::draftChanged, this, &VoiceOrderPageController::follow);
    follow();
}

VoiceOrderPageController::~VoiceOrderPageController() = default;

const VoiceOrderState &VoiceOrderPageController::voice() const
{
    static const VoiceOrderState none;
    return m_voice ? m_voice->state() : none;
}

void VoiceOrderPageController::followVoice()
{
    const QString restaurant = m_catalogSource.restaurantId();
    if (restaurant == m_voiceRestaurant)
        return;
    m_voiceRestaurant = restaurant;
    disconnect(m_voiceConnection);
    disconnect(m_noticeConnection);
    m_voice.reset();
    m_voiceWatch = Subscription();
    if (!restaurant.isEmpty()) {
        m_voiceWatch = m_app.state.watch(voiceOrderControllerProvider, restaurant);
        m_voice = m_app.state.read(voiceOrderControllerProvider, restaurant);
        m_voiceConnection
            = connect(m_voice.get(), &VoiceOrderController::stateChanged, this, &VoiceOrderPageController::showVoice);
        m_noticeConnection = connect(m_voice.get(), &VoiceOrderController::notice, this,
            [this](const QString &message) { m_app.messages.showMessage(message); });
    }
    showVoice();
}

void VoiceOrderPageController::follow()
{
    followVoice();
    m_catalog = m_catalogSource.data();
    // The voice order is for the draft's table: without one the page is not open.
    if (m_catalogSource.state() != PageState::NoSession && m_voice && !m_draft->draft().tableId)
        setState(PageState::NotAllowed);
    else
        showFollowed(m_catalogSource);
    // Also when the state stays: the draft's table, which the hint names, may have changed.
    emit stateChanged();
}

void VoiceOrderPageController::showVoice()
{
    const VoiceOrderState &now = voice();
    m_previewLines.setRecords(placed(now.preview ? now.preview->lines() : QList<ParsedOrderLine>()));
    m_resultLines.setRecords(placed(now.result ? now.result->items : QList<VoiceOrderLine>()));
    emit voiceChanged();
}

QString VoiceOrderPageController::hint() const
{
    return u"Parla normalmente in italiano. Esempio: «Al tavolo "_s
        + QString::number(m_draft->draft().tableNumber.value_or(0)) + u" una carbonara senza pepe e due margherite»."_s;
}

VoiceOrderPageController::Phase VoiceOrderPageController::phase() const
{
    switch (voice().phase()) {
    case VoiceOrderState::Phase::preparing:
        return Phase::Preparing;
    case VoiceOrderState::Phase::listening:
        return Phase::Listening;
    case VoiceOrderState::Phase::interpreting:
        return Phase::Interpreting;
    case VoiceOrderState::Phase::result:
        return Phase::Result;
    case VoiceOrderState::Phase::error:
        return Phase::Failed;
    case VoiceOrderState::Phase::idle:
        break;
    }
    return Phase::Idle;
}

QString VoiceOrderPageController::statusText() const
{
    if (voice().preparing)
        return u"Preparazione del microfono…"_s;
    if (voice().listening)
        return u"In ascolto..."_s;
    if (voice().processing)
        return u"Interpretazione in corso..."_s;
    return u"Tocca per parlare"_s;
}

QString VoiceOrderPageController::errorMessage() const
{
    return voice().error ? voice().error->message() : QString();
}

QString VoiceOrderPageController::errorActionLabel() const
{
    const auto &error = voice().error;
    return error && error->action() ? appErrorActionLabel(*error->action()) : QString();
}

bool VoiceOrderPageController::showsPreview() const
{
    return !voice().result && voice().processing && voice().preview.has_value();
}

QString VoiceOrderPageController::parserLabel() const
{
    return voice().result && voice().result->parser == u"llm"_s ? u"IA"_s : u"Parser locale"_s;
}

QStringList VoiceOrderPageController::corrections() const
{
    QStringList lines;
    if (voice().result) {
        for (const QString &correction : voice().result->corrections)
            lines.append(u"• "_s + correction);
    }
    return lines;
}

QString VoiceOrderPageController::unresolvedText() const
{
    if (!voice().result || voice().result->unresolved.isEmpty())
        return {};
    return u"Non riconosciuti: "_s + voice().result->unresolved.join(u", "_s) + u". Correggi manualmente o riprova."_s;
}

void VoiceOrderPageController::record()
{
    if (state() != PageState::Ready || !idle() || !m_catalog)
        return;
    m_voice->record(m_catalog->items, m_catalogSource.restaurantId(), m_draft->draft().tableId);
}

void VoiceOrderPageController::retry()
{
    m_catalogSource.reload();
}

void VoiceOrderPageController::errorAction()
{
    const auto &error = voice().error;
    if (!error || !error->action())
        return;
    if (*error->action() == AppErrorAction::retry)
        record();
    else
        m_app.messages.handleAppErrorAction(*error->action());
}

void VoiceOrderPageController::changeQuantity(int position, int delta)
{
    if (!m_voice || !voice().result || position < 0 || position >= voice().result->items.size())
        return;
    const VoiceOrderLine line = voice().result->items.at(position);
    if (line.menuItemId && line.quantity + delta >= 1)
        m_voice->updateQuantity(*line.menuItemId, line.quantity + delta);
}

void VoiceOrderPageController::addToOrder()
{
    if (state() != PageState::Ready || !idle() || !m_catalog)
        return;
    const QList<DraftLine> lines = m_voice->buildDraftLines(*m_catalog);
    if (lines.isEmpty()) {
        m_app.messages.showMessage(u"Nessun piatto valido da aggiungere."_s, MessageBar::usualDuration);
        return;
    }
    for (const DraftLine &line : lines)
        m_draft->addLine(line);
    m_voice->reset();
    m_app.router.back();
}

} // namespace orvenna
