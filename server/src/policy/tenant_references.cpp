/*
 * Finds the foreign keys that tie one restaurant's row to another row with a restaurant, and
 * writes the SQL check that both ends name the same one, resolving each end through
 * restaurantExpression().
 */
#include "policy/tenant_references.h"

namespace orvenna::server {

using namespace Qt::StringLiterals;

QList<ForeignKey> tenantReferences(const TablePolicy &policy, const TableSchema &table)
{
    QList<ForeignKey> out;
    // The alias is a dummy here; only whether the expression is empty matters.
    if (restaurantExpression(policy, u"t"_s).isEmpty())
        return out;
    for (const ForeignKey &key : table.foreignKeys) {
        const TablePolicy *target = exposedTable(key.refTable);
        // The restaurants table itself is the row's owner, checked by the row policy.
        if (target && target->owner != TablePolicy::Owner::restaurantRow
            && !restaurantExpression(*target, u"t"_s).isEmpty())
            out.append(key);
    }
    return out;
}

QString referenceStaysHome(const TablePolicy &policy, const ForeignKey &key, const QString &alias)
{
    // The key must come from tenantReferences(), which keeps only keys whose target table has a
    // policy; for others this pointer is null.
    const TablePolicy *target = exposedTable(key.refTable);
    const QString reference = alias + u'.' + quoteIdentifier(key.column);
    return u"("_s + reference + u" IS NULL OR EXISTS (SELECT 1 FROM "_s + quoteIdentifier(key.refTable)
        + u" AS \"r\" WHERE \"r\"."_s + quoteIdentifier(key.refColumn) + u" = "_s + reference + u" AND "_s
        + restaurantExpression(*target, u"\"r\""_s) + u" = "_s + restaurantExpression(policy, alias) + u"))"_s;
}

} // namespace orvenna::server
