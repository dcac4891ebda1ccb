#include "functions/dish_availability.h"

#include "functions/function_failure.h"
#include "functions/restaurant_menu.h"

#include "features/speech/domain/menu_matcher.h"

#include <QStringList>

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

// Scores closer than this are a tie: the cook is asked which dish was meant.
constexpr double kTie = 0.01;

} // namespace

QString setDishAvailable(FunctionCall &call, const Membership &member, const QString &spokenDish, bool available)
{
    if (!member.hasPermission(u"menu.write"_s))
        failForbidden();
    QList<MenuItem> menu = restaurantMenu(call, member.restaurantId);
    menu.removeIf([](const MenuItem &dish) { return !dish.active; });
    const std::optional<MenuMatch> best = matchMenuItem(spokenDish, menu);
    if (!best)
        throw FunctionFailure(404, u"ITEM_NOT_FOUND"_s, u"«%1» non è nel menu."_s.arg(spokenDish));
    QStringList tied;
    for (const MenuItem &dish : std::as_const(menu)) {
        const std::optional<MenuMatch> match = matchMenuItem(spokenDish, {dish});
        if (match && match->score >= best->score - kTie && !tied.contains(dish.name))
            tied.append(dish.name);
    }
    if (tied.size() > 1) {
        const QString last = tied.takeLast();
        throw FunctionFailure(409, u"AMBIGUOUS_ITEM"_s, u"Quale piatto: %1 o %2?"_s.arg(tied.join(u", "_s), last));
    }
    call.rows.update(u"menu_items"_s, best->item.id, {{u"available"_s, available}});
    return available ? u"Confermato, %1 di nuovo disponibile."_s.arg(best->item.name)
                     : u"Confermato, %1 non più disponibile per la sala."_s.arg(best->item.name);
}

} // namespace orvenna::server
