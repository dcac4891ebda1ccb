#pragma once

#include "features/menu/domain/menu_catalog.h"
#include "features/orders/domain/order_draft.h"
#include "features/restaurant/application/page_follower.h"
#include "features/tables/domain/restaurant_table.h"
#include "shared/ui/page_controller.h"
#include "shared/ui/row_list_model.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace orvenna {

class AppContext;
class OrderDraftController;

// The order entry: the table and covers, the general note, the draft's lines and the
// sending of the order to the kitchen (or to this device's queue when offline). The
// draft is the device's one draft, shared with every screen that adds to it.
class OrderCreatePageController : public PageController {
    Q_OBJECT
    QML_ELEMENT
    // Roles tableId, number, detail, active and selected, in the tables' order.
    Q_PROPERTY(RowListModel *tables READ tables CONSTANT)
    // Roles position, title, details, note, course (its name) and total, one row per draft line.
    Q_PROPERTY(RowListModel *lines READ lines CONSTANT)
    Q_PROPERTY(bool hasTable READ hasTable NOTIFY draftChanged)
    Q_PROPERTY(QString tableHeading READ tableHeading NOTIFY draftChanged)
    Q_PROPERTY(int covers READ covers NOTIFY draftChanged)
    Q_PROPERTY(QString notes READ notes NOTIFY draftChanged)
    Q_PROPERTY(bool hasLines READ hasLines NOTIFY draftChanged)
    Q_PROPERTY(QString linesHeading READ linesHeading NOTIFY draftChanged)
    Q_PROPERTY(QString total READ total NOTIFY draftChanged)
    // A table and at least one line, and nothing being sent.
    Q_PROPERTY(bool canSend READ canSend NOTIFY canSendChanged)
    Q_PROPERTY(bool submitting READ submitting NOTIFY canSendChanged)

public:
    // The program's context unless a test hands in its own.
    explicit OrderCreatePageController(AppContext &app = AppContext::current(), QObject *parent = nullptr);
    ~OrderCreatePageController() override;

    RowListModel *tables() { return &m_tables; }
    RowListModel *lines() { return &m_lines; }
    bool hasTable() const;
    QString tableHeading() const;
    int covers() const;
    QString notes() const;
    bool hasLines() const;
    QString linesHeading() const;
    QString total() const;
    bool canSend() const;
    bool submitting() const { return m_submitting; }

    Q_INVOKABLE void retry();
    // Active tables only; their capacity becomes the covers.
    Q_INVOKABLE void selectTable(const QString &tableId);
    Q_INVOKABLE void clearTable();
    Q_INVOKABLE void changeCovers(int delta);
    Q_INVOKABLE void setNotes(const QString &notes);
    // Minus at one removes the line.
    Q_INVOKABLE void changeQuantity(int position, int delta);
    Q_INVOKABLE void removeLine(int position);
    // The line editor's fields: dishName, quantity, removals, additions, variants (which
    // hold the line's note too: the editor has one field for how the dish is made),
    // course (an index of courses) and courses (their names, in serving order).
    Q_INVOKABLE QVariantMap lineEditor(int position) const;
    Q_INVOKABLE void saveLine(int position, int quantity, const QString &removals, const QString &additions,
        const QString &variants, int course);
    Q_INVOKABLE void clear();
    // Starts sending: without a table or a line it says so; otherwise the page is asked to
    // confirm, and sendConfirmed() goes on.
    Q_INVOKABLE void send();
    Q_INVOKABLE void sendConfirmed();

signals:
    void draftChanged();
    void canSendChanged();
    // `heading` "Tavolo 4 · 2 coperti", one text per line, the total.
    void confirmationRequested(const QString &heading, const QStringList &lines, const QString &total);
    // The order went to the kitchen or to this device's queue.
    void sent(const QString &title, const QString &message);

private:
    void showTables();
    void showDraft();
    void setSubmitting(bool submitting);
    // The restaurant's menu as read so far; empty before the first read.
    MenuCatalog catalog() const;
    QCoro::Task<> runSubmit();

    std::shared_ptr<OrderDraftController> m_draft;
    bool m_submitting = false;
    struct TableTile {
        RestaurantTable table;
        bool selected = false;
    };
    RecordListModel<TableTile> m_tables;
    struct LineRow {
        int position = 0;
        DraftLine line;
        Course course = Course::primi;
    };
    RecordListModel<LineRow> m_lines;
    // Whether the restaurant's tables are there to choose from: the page's state.
    PageFollower<FamilyProvider<AsyncValue<QList<RestaurantTable>>>> m_tablesSource;
    // For the course each line goes with when the waiter does not choose.
    PageFollower<FamilyProvider<AsyncValue<MenuCatalog>>> m_catalogSource;
};

} // namespace orvenna
