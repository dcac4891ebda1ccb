#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvenna {

// One read of the data API in its query syntax: the table, the select expression,
// filters (column=operator.value), order, paging.
class RestQuery {
public:
    explicit RestQuery(QString table, QString select = QStringLiteral("*"));

    RestQuery &eq(const QString &column, const QString &value);
    RestQuery &gte(const QString &column, const QString &value);
    RestQuery &in(const QString &column, const QStringList &values);
    RestQuery &isNull(const QString &column);
    RestQuery &order(const QString &column, bool ascending, bool nullsFirst = false);
    RestQuery &limit(int count);
    RestQuery &range(int from, int to);

    const QString &table() const { return m_table; }
    // The percent-encoded query string ("+" too, which the service reads as a space),
    // select with its white space removed as the service expects.
    QByteArray queryString(bool withSelect = true) const;

private:
    QString m_table;
    QString m_select;
    QList<QPair<QString, QString>> m_filters;
    QStringList m_order;
    std::optional<int> m_limit;
    std::optional<int> m_offset;
};

} // namespace orvenna
