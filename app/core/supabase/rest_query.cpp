#include "core/supabase/rest_query.h"

#include <QRegularExpression>
#include <QUrl>

namespace orvenna {

using namespace Qt::StringLiterals;

RestQuery::RestQuery(QString table, QString select)
    : m_table(std::move(table))
    , m_select(std::move(select))
{
}

RestQuery &RestQuery::eq(const QString &column, const QString &value)
{
    m_filters.append({column, u"eq."_s + value});
    return *this;
}

RestQuery &RestQuery::gte(const QString &column, const QString &value)
{
    m_filters.append({column, u"gte."_s + value});
    return *this;
}

RestQuery &RestQuery::in(const QString &column, const QStringList &values)
{
    // Elements holding a separator or a quote travel in double quotes.
    QStringList quoted;
    for (const QString &value : values) {
        if (value.contains(u',') || value.contains(u'(') || value.contains(u')') || value.contains(u'"'))
            quoted.append(u'"' + QString(value).replace(u"\\"_s, u"\\\\"_s).replace(u"\""_s, u"\\\""_s) + u'"');
        else
            quoted.append(value);
    }
    m_filters.append({column, u"in.("_s + quoted.join(u',') + u')'});
    return *this;
}

RestQuery &RestQuery::isNull(const QString &column)
{
    m_filters.append({column, u"is.null"_s});
    return *this;
}

RestQuery &RestQuery::order(const QString &column, bool ascending, bool nullsFirst)
{
    m_order.append(column + (ascending ? u".asc"_s : u".desc"_s) + (nullsFirst ? u".nullsfirst"_s : u".nullslast"_s));
    return *this;
}

RestQuery &RestQuery::limit(int count)
{
    m_limit = count;
    return *this;
}

RestQuery &RestQuery::range(int from, int to)
{
    m_offset = from;
    m_limit = to - from + 1;
    return *this;
}

QByteArray RestQuery::queryString(bool withSelect) const
{
    static const QRegularExpression space(u"\\s+"_s);
    QList<QPair<QString, QString>> items;
    if (withSelect)
        items.append({u"select"_s, QString(m_select).remove(space)});
    items.append(m_filters);
    if (!m_order.isEmpty())
        items.append({u"order"_s, m_order.join(u',')});
    if (m_limit)
        items.append({u"limit"_s, QString::number(*m_limit)});
    if (m_offset)
        items.append({u"offset"_s, QString::number(*m_offset)});
    QByteArrayList parts;
    for (const auto &[key, value] : items)
        parts.append(QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value, "(),*:"));
    return parts.join('&');
}

} // namespace orvenna
