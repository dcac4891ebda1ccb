#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace orvenna {

// One row's change as a realtime channel reports it. A DELETE carries only the
// primary key of the row that went.
struct TableChange {
    QString table;
    QString type; // "INSERT", "UPDATE" or "DELETE"
    QJsonObject record;
    QJsonObject oldRecord;

    bool isDelete() const { return type == QLatin1String("DELETE"); }
};

// The row of a list that one change concerns, and what the change asks of it.
struct RowTouch {
    enum Effect {
        read, // the row may have come, changed or gone
        refresh, // only what the row holds changed: a drop that is due still stands
        drop, // the change alone shows that the row left the list: no read needed
    };
    QString key;
    Effect effect = read;
};

// How a list follows one row at a time instead of reading itself whole.
template <typename Record> struct RowPath {
    // The row a change concerns, judged against the rows held; none when the change
    // cannot be pinned on one row, which makes the list read itself whole.
    std::function<std::optional<RowTouch>(const TableChange &, const QList<Record> &)> touched;
    // The rows among `keys` that belong in the list now, read with the list's own filters.
    std::function<QCoro::Task<QList<Record>>(QStringList keys)> fetchRows;
    std::function<QString(const Record &)> keyOf;
    // The list's order: whether the first record comes before the second.
    std::function<bool(const Record &, const Record &)> before;
};

// Where a live list's rows come from: the whole list, and optionally one row at a time.
template <typename Record> struct LiveSource {
    std::function<QCoro::Task<QList<Record>>()> fetchAll;
    std::optional<RowPath<Record>> rows;
};

// Brings `held` up to date for `keys` after a read of those rows gave `fetched`: a
// row read is replaced where it stands or put in its place by the list's order, a
// key that the read did not return leaves the list.
template <typename Record>
void applyRows(QList<Record> &held, const QStringList &keys, const QList<Record> &fetched, const RowPath<Record> &path)
{
    const auto find = [&](auto &rows, const QString &key) {
        return std::find_if(rows.begin(), rows.end(), [&](const Record &r) { return path.keyOf(r) == key; });
    };
    for (const QString &key : keys) {
        const auto fresh = find(fetched, key);
        const auto current = find(held, key);
        if (fresh == fetched.end()) {
            if (current != held.end())
                held.erase(current);
        } else if (current != held.end()) {
            *current = *fresh;
        } else {
            held.insert(std::upper_bound(held.begin(), held.end(), *fresh, path.before), *fresh);
        }
    }
}

} // namespace orvenna
