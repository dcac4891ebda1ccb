#include "features/orders/presentation/order_create_page_controller.h"

#include "features/menu/application/menu_providers.h"
#include "features/orders/application/order_draft_controller.h"
#include "features/orders/application/orders_providers.h"
#include "features/orders/domain/line_edit.h"
#include "features/tables/application/tables_providers.h"
#include "shared/ui/app_context.h"
#include "shared/ui/formatters.h"
#include "shared/ui/message_bar.h"
#include "shared/ui/property_update.h"
#include "shared/ui/run_action.h"

#include <algorithm>

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

QString quantityAndName(const DraftLine &line)
{
    return QString::number(line.quantity) + u"× "_s + line.menuItem.name;
}

} // namespace

OrderCreatePageController::OrderCreatePageController(AppContext &app, QObject *parent)
    : PageController(app, parent)
    , m_draft(m_app.state.read(orderDraftControllerProvider))
    , m_tables({
          {"tableId", [](const TableTile &tile) { return tile.table.id; }},
          {"number", [](const TableTile &tile) { return tile.table.tableNumber; }},
          {"detail",
              [](const TableTile &tile) {
                  return tile.table.active ? QString::number(tile.table.capacity) + u" coperti"_s : u"non attivo"_s;
              }},
          {"active", [](const TableTile &tile) { return tile.table.active; }},
          {"selected", [](const TableTile &tile) { return tile.selected; }},
      })
    , m_lines({
          {"position", [](const LineRow &row) { return row.position; }},
          {"title", [](const LineRow &row) { return quantityAndName(row.line); }},
          {"details", [](const LineRow &row) { return labelsOf(row.line.modifications).join(u" · "_s); }},
          {"note",
              [](const LineRow &row) { return row.line.notes.isEmpty() ? QString() : u"Note: "_s + row.line.notes; }},
          {"course", [](const LineRow &row) { return courseName(row.course); }},
          {"total", [](const LineRow &row) { return formatCurrency(row.line.total()); }},
      })
    // No tables is not a state of its own here: the selector says so.
    , m_tablesSource(
          m_app.state, tablesProvider, [this] { showTables(); }, {},
          [](const QList<RestaurantTable> &) { return false; })
    , m_catalogSource(m_app.state, menuCatalogProvider, [this] { showDraft(); })
{
    connect(m_draft.get(), &OrderDraftController::draftChanged, this, &OrderCreatePageController::showDraft);
    showDraft();
}

OrderCreatePageController::~OrderCreatePageController() = default;

void OrderCreatePageController::showTables()
{
    QList<TableTile> tiles;
    for (const RestaurantTable &table : m_tablesSource.data().value_or(QList<RestaurantTable>()))
        tiles.append({table, m_draft->draft().tableId == table.id});
    m_tables.setRecords(tiles);
    showFollowed(m_tablesSource);
}

void OrderCreatePageController::showDraft()
{
    QList<LineRow> rows;
    const QList<DraftLine> &lines = m_draft->draft().lines;
    const MenuCatalog catalog = this->catalog();
    for (int position = 0; position < lines.size(); ++position)
        rows.append({position, lines.at(position), lines.at(position).courseIn(catalog)});
    m_lines.setRecords(rows);
    showTables();
    emit draftChanged();
    emit canSendChanged();
}

bool OrderCreatePageController::hasTable() const
{
    return m_draft->draft().tableId.has_value();
}

QString OrderCreatePageController::tableHeading() const
{
    const OrderDraft &draft = m_draft->draft();
    if (!draft.tableId)
        return u"Seleziona un tavolo"_s;
    return u"Tavolo "_s + QString::number(draft.tableNumber.value_or(0)) + u" selezionato"_s;
}

int OrderCreatePageController::covers() const
{
    return m_draft->draft().covers;
}

QString OrderCreatePageController::notes() const
{
    return m_draft->draft().notes;
}

bool OrderCreatePageController::hasLines() const
{
    return !m_draft->draft().lines.isEmpty();
}

QString OrderCreatePageController::linesHeading() const
{
    return u"Piatti ("_s + QString::number(m_draft->draft().itemCount()) + u')';
}

QString OrderCreatePageController::total() const
{
    return formatCurrency(m_draft->draft().total());
}

bool OrderCreatePageController::canSend() const
{
    return !m_submitting && m_draft->draft().isReady();
}

void OrderCreatePageController::retry()
{
    m_tablesSource.reload();
}

void OrderCreatePageController::selectTable(const QString &tableId)
{
    const QList<RestaurantTable> tables = m_tablesSource.data().value_or(QList<RestaurantTable>());
    const auto table
        = std::find_if(tables.cbegin(), tables.cend(), [&](const RestaurantTable &t) { return t.id == tableId; });
    if (table != tables.cend() && table->active)
        m_draft->selectTable(table->id, table->tableNumber, table->capacity);
}

void OrderCreatePageController::clearTable()
{
    m_draft->clearTable();
}

void OrderCreatePageController::changeCovers(int delta)
{
    m_draft->setCovers(m_draft->draft().covers + delta);
}

void OrderCreatePageController::setNotes(const QString &notes)
{
    if (notes != m_draft->draft().notes)
        m_draft->setNotes(notes);
}

void OrderCreatePageController::changeQuantity(int position, int delta)
{
    const QList<DraftLine> &lines = m_draft->draft().lines;
    if (position < 0 || position >= lines.size())
        return;
    const DraftLine &line = lines.at(position);
    if (line.quantity + delta < 1)
        m_draft->removeLine(position);
    else
        m_draft->updateLine(position, line.copyWith(line.quantity + delta));
}

void OrderCreatePageController::removeLine(int position)
{
    m_draft->removeLine(position);
}

QVariantMap OrderCreatePageController::lineEditor(int position) const
{
    const QList<DraftLine> &lines = m_draft->draft().lines;
    if (position < 0 || position >= lines.size())
        return {};
    const LineEdit edit = LineEdit::of(lines.at(position));
    // One field says how the dish is to be made: a note the line already has joins its
    // variants there, so saving keeps it.
    QStringList variants{edit.variants, edit.notes.trimmed()};
    variants.removeAll(QString());
    QStringList courses;
    for (const Course course : allCourses())
        courses.append(courseName(course));
    return {{u"dishName"_s, lines.at(position).menuItem.name}, {u"quantity"_s, edit.quantity},
        {u"removals"_s, edit.removals}, {u"additions"_s, edit.additions}, {u"variants"_s, variants.join(u", "_s)},
        {u"course"_s, int(lines.at(position).courseIn(catalog()))}, {u"courses"_s, courses}};
}

void OrderCreatePageController::saveLine(
    int position, int quantity, const QString &removals, const QString &additions, const QString &variants, int course)
{
    const QList<DraftLine> &lines = m_draft->draft().lines;
    if (position < 0 || position >= lines.size())
        return;
    const LineEdit edit{std::max(quantity, 1), removals, additions, variants, QString()};
    DraftLine line = edit.appliedTo(lines.at(position));
    // A course left as the category gives it stays unchosen, so the line still merges.
    if (course >= 0 && course < allCourses().size() && allCourses().at(course) != line.courseIn(catalog()))
        line.course = allCourses().at(course);
    m_draft->updateLine(position, line);
}

MenuCatalog OrderCreatePageController::catalog() const
{
    return m_catalogSource.data().value_or(MenuCatalog());
}

void OrderCreatePageController::clear()
{
    m_draft->clear();
}

void OrderCreatePageController::send()
{
    const OrderDraft &draft = m_draft->draft();
    if (!draft.isReady()) {
        m_app.messages.showMessage(u"Seleziona un tavolo e almeno un piatto."_s);
        return;
    }
    QStringList lines;
    for (const DraftLine &line : draft.lines) {
        const QStringList labels = labelsOf(line.modifications);
        lines.append(quantityAndName(line) + (labels.isEmpty() ? QString() : u" ("_s + labels.join(u", "_s) + u')'));
    }
    emit confirmationRequested(u"Tavolo "_s + QString::number(draft.tableNumber.value_or(0)) + u" · "_s
            + QString::number(draft.covers) + u" coperti"_s,
        lines, u"Totale: "_s + formatCurrency(draft.total()));
}

void OrderCreatePageController::sendConfirmed()
{
    if (canSend())
        runSubmit();
}

void OrderCreatePageController::setSubmitting(bool submitting)
{
    updateProperty(this, m_submitting, submitting, &OrderCreatePageController::canSendChanged);
}

QCoro::Task<> OrderCreatePageController::runSubmit()
{
    // The draft outlives the page: the order goes out even if the page is closed meanwhile.
    const std::optional<SubmitResult> result
        = co_await runAction(this, m_app.messages, m_draft->submit(m_tablesSource.restaurantId()),
            {[this] { setSubmitting(true); }, [this] { setSubmitting(false); }, [this] { send(); }});
    if (!result)
        co_return;
    if (result->queued && result->waiting == SubmitResult::Waiting::serverFailing)
        emit sent(u"Ordine in coda"_s,
            u"Il server non risponde come dovrebbe. L'ordine è stato salvato sul dispositivo e verrà inviato "
            u"automaticamente appena il server torna disponibile."_s);
    else if (result->queued)
        emit sent(u"Ordine in coda"_s,
            u"Sei offline. L'ordine è stato salvato sul dispositivo e verrà inviato automaticamente al "
            u"ritorno della connessione."_s);
    else
        emit sent(u"Ordine inviato"_s,
            u"Ordine #"_s + (result->orderNumber ? QString::number(*result->orderNumber) : QString())
                + u" inviato in cucina."_s);
}

} // namespace orvenna
