#include "features/orders/domain/line_edit.h"

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

QString valuesOf(const DraftLine &line, const QStringList &types)
{
    QStringList values;
    for (const OrderModification &modification : line.modifications) {
        if (types.contains(modification.type))
            values.append(modification.value);
    }
    return values.join(u", "_s);
}

void appendParts(QList<OrderModification> &modifications, const QString &field, const QString &type, int quantity)
{
    for (const QString &part : field.split(u',')) {
        const QString value = part.trimmed();
        if (!value.isEmpty())
            modifications.append({type, value, 0.0, quantity});
    }
}

} // namespace

LineEdit LineEdit::of(const DraftLine &line)
{
    return {line.quantity, valuesOf(line, {u"REMOVE"_s}), valuesOf(line, {u"ADD"_s}),
        valuesOf(line, {u"VARIANT"_s, u"NOTE"_s}), line.notes};
}

DraftLine LineEdit::appliedTo(const DraftLine &line) const
{
    QList<OrderModification> modifications;
    appendParts(modifications, removals, u"REMOVE"_s, quantity);
    appendParts(modifications, additions, u"ADD"_s, quantity);
    appendParts(modifications, variants, u"VARIANT"_s, quantity);
    return line.copyWith(quantity, notes, modifications);
}

} // namespace orvenna
