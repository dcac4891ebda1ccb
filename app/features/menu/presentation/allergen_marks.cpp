#include "features/menu/presentation/allergen_marks.h"

#include <QHash>
#include <QVariantMap>

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

// One recognisable picture for each of the 14 allergens the law lists.
QString iconOf(const QString &code)
{
    static const QHash<QString, QString> icons{
        {u"glutine"_s, u"bakery_dining"_s},
        {u"crostacei"_s, u"set_meal"_s},
        {u"uova"_s, u"egg"_s},
        {u"pesce"_s, u"phishing"_s},
        {u"arachidi"_s, u"grain"_s},
        {u"soia"_s, u"eco"_s},
        {u"latte"_s, u"local_drink"_s},
        {u"frutta_a_guscio"_s, u"park"_s},
        {u"sedano"_s, u"grass"_s},
        {u"senape"_s, u"local_florist"_s},
        {u"sesamo"_s, u"scatter_plot"_s},
        {u"solfiti"_s, u"wine_bar"_s},
        {u"lupini"_s, u"bubble_chart"_s},
        {u"molluschi"_s, u"waves"_s},
    };
    return icons.value(code, u"warning"_s);
}

} // namespace

QVariantList allergenMarks(const QList<Allergen> &allergens)
{
    QVariantList marks;
    for (const Allergen &allergen : allergens) {
        QString label = allergen.spokenName();
        if (!label.isEmpty())
            label[0] = label[0].toUpper();
        marks.append(QVariantMap{{u"icon"_s, iconOf(allergen.code)}, {u"label"_s, label}, {u"name"_s, allergen.name}});
    }
    return marks;
}

} // namespace orvenna
