#include "shared/ui/row_list_model.h"

namespace orvenna {

RowListModel::RowListModel(QList<QByteArray> roles, QObject *parent)
    : QAbstractListModel(parent)
    , m_roles(std::move(roles))
{
}

namespace {

const QVariant &keyOf(const RowListModel::Row &row)
{
    static const QVariant none;
    return row.isEmpty() ? none : row.first();
}

qsizetype indexOfKey(const QList<RowListModel::Row> &rows, const QVariant &key, qsizetype from = 0)
{
    for (qsizetype at = from; at < rows.size(); ++at) {
        if (keyOf(rows.at(at)) == key)
            return at;
    }
    return -1;
}

} // namespace

void RowListModel::setRows(QList<Row> rows)
{
    const qsizetype before = m_rows.size();
    // Rows whose key is gone leave first, from the end so the indexes ahead stay valid.
    for (qsizetype row = m_rows.size() - 1; row >= 0; --row) {
        if (indexOfKey(rows, keyOf(m_rows.at(row))) < 0) {
            beginRemoveRows({}, int(row), int(row));
            m_rows.removeAt(row);
            endRemoveRows();
        }
    }
    for (qsizetype row = 0; row < rows.size(); ++row)
        moveOrInsert(row, rows.at(row));
    // What is left over repeated a key more often than the new rows do.
    if (m_rows.size() > rows.size()) {
        beginRemoveRows({}, int(rows.size()), int(m_rows.size()) - 1);
        m_rows.resize(rows.size());
        endRemoveRows();
    }
    if (m_rows.size() != before)
        emit countChanged();
}

void RowListModel::moveOrInsert(qsizetype row, const Row &wanted)
{
    const qsizetype found = indexOfKey(m_rows, keyOf(wanted), row);
    if (found < 0) {
        beginInsertRows({}, int(row), int(row));
        m_rows.insert(row, wanted);
        endInsertRows();
        return;
    }
    if (found != row) {
        beginMoveRows({}, int(found), int(found), {}, int(row));
        m_rows.move(found, row);
        endMoveRows();
    }
    if (m_rows.at(row) != wanted) {
        m_rows[row] = wanted;
        emit dataChanged(index(int(row)), index(int(row)));
    }
}

int RowListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant RowListModel::data(const QModelIndex &index, int role) const
{
    const int column = role - Qt::UserRole;
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) || column < 0
        || column >= m_roles.size())
        return {};
    return m_rows.at(index.row()).value(column);
}

QHash<int, QByteArray> RowListModel::roleNames() const
{
    QHash<int, QByteArray> names;
    for (int column = 0; column < m_roles.size(); ++column)
        names.insert(Qt::UserRole + column, m_roles.at(column));
    return names;
}

} // namespace orvenna
