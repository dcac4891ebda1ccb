#pragma once

#include "core/state/provider_container.h"
#include "core/state/subscription.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QVariant>

#include <functional>
#include <utility>

namespace orvenna {

// A list for QML: named roles, and rows holding one value per role in the same order.
// The first role is the row's key: new rows update the list in place (rows removed,
// inserted, moved and changed by key), so the delegates of unchanged rows live on with
// their state, and a view keeps its place.
class RowListModel : public QAbstractListModel {
    Q_OBJECT
    // How many rows there are.
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    using Row = QVariantList;

    explicit RowListModel(QList<QByteArray> roles, QObject *parent = nullptr);

    int count() const { return int(m_rows.size()); }
    void setRows(QList<Row> rows);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    void moveOrInsert(qsizetype row, const Row &wanted);

    QList<QByteArray> m_roles;
    QList<Row> m_rows;
};

// A RowListModel of records: each role a name and how to read it from a record. It can
// follow a provider's value, building its rows again whenever that value changes.
template <typename Record> class RecordListModel : public RowListModel {
public:
    using Column = std::pair<QByteArray, std::function<QVariant(const Record &)>>;

    explicit RecordListModel(QList<Column> columns, QObject *parent = nullptr)
        : RowListModel(namesOf(columns), parent)
        , m_columns(std::move(columns))
    {
    }

    void setRecords(const QList<Record> &records)
    {
        QList<Row> rows;
        rows.reserve(records.size());
        for (const Record &record : records) {
            Row row;
            row.reserve(m_columns.size());
            for (const Column &column : m_columns)
                row.append(column.second(record));
            rows.append(std::move(row));
        }
        setRows(std::move(rows));
    }

    // Shows the records `pick` takes from the provider's value (of `key` for a family)
    // until the model is gone or follows something else.
    template <typename P>
    void follow(ProviderContainer &state, const P &provider, const QString &key,
        std::function<QList<Record>(const typename P::Value &)> pick)
    {
        const auto update = [this, &state, &provider, key, pick] { setRecords(pick(state.read(provider, key))); };
        if constexpr (P::isFamily)
            m_source = state.watch(provider, key, update);
        else
            m_source = state.watch(provider, update);
        update();
    }

private:
    static QList<QByteArray> namesOf(const QList<Column> &columns)
    {
        QList<QByteArray> names;
        for (const Column &column : columns)
            names.append(column.first);
        return names;
    }

    QList<Column> m_columns;
    Subscription m_source;
};

} // namespace orvenna
