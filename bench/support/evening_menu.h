#pragma once

#include "task_failure.h"

#include "core/supabase/supabase_client.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// A trattoria's menu of ten categories of ten dishes and its thirty tables, added by
// the owner as the menu and tables screens add them. Every dish has a name of its
// own, so a spoken "tavolo 4 carbonara pronta" finds one dish.
struct EveningMenu {
    struct Dish {
        QString id;
        QString name;
    };
    struct Table {
        QString id;
        int number = 0;
    };
    QList<Dish> dishes;
    QList<Table> tables;
};

inline EveningMenu seedEveningMenu(orvenna::SupabaseClient &owner, const QString &restaurantId)
{
    using namespace Qt::StringLiterals;
    static const QList<std::pair<QString, QStringList>> kCategories{
        {u"Antipasti"_s,
            {u"Bruschetta al pomodoro"_s, u"Caprese"_s, u"Vitello tonnato"_s, u"Carpaccio di manzo"_s,
                u"Frittura di calamari"_s, u"Polpette al sugo"_s, u"Burrata con alici"_s, u"Tagliere di salumi"_s,
                u"Fiori di zucca fritti"_s, u"Prosciutto e melone"_s}},
        {u"Primi"_s,
            {u"Spaghetti alla carbonara"_s, u"Bucatini all'amatriciana"_s, u"Tonnarelli cacio e pepe"_s,
                u"Spaghetti alle vongole"_s, u"Risotto ai funghi porcini"_s, u"Lasagne alla bolognese"_s,
                u"Gnocchi al pesto"_s, u"Pappardelle al cinghiale"_s, u"Ravioli di ricotta"_s,
                u"Penne all'arrabbiata"_s}},
        {u"Carne"_s,
            {u"Tagliata di manzo"_s, u"Saltimbocca alla romana"_s, u"Ossobuco con polenta"_s,
                u"Cotoletta alla milanese"_s, u"Pollo alla cacciatora"_s, u"Filetto al pepe verde"_s,
                u"Abbacchio scottadito"_s, u"Scaloppine al limone"_s, u"Braciola di maiale"_s,
                u"Involtini di vitello"_s}},
        {u"Pesce"_s,
            {u"Orata al forno"_s, u"Branzino all'acqua pazza"_s, u"Fritto misto di mare"_s,
                u"Salmone alla griglia"_s, u"Gamberoni alla piastra"_s, u"Polpo con patate"_s,
                u"Baccalà alla vicentina"_s, u"Tonno in crosta di sesamo"_s, u"Seppie con piselli"_s,
                u"Pesce spada alla siciliana"_s}},
        {u"Pizze"_s,
            {u"Margherita"_s, u"Marinara"_s, u"Diavola"_s, u"Quattro formaggi"_s, u"Capricciosa"_s, u"Napoli"_s,
                u"Bufalina"_s, u"Ortolana"_s, u"Prosciutto e funghi"_s, u"Tonno e cipolla"_s}},
        {u"Contorni"_s,
            {u"Patate al forno"_s, u"Verdure grigliate"_s, u"Spinaci saltati"_s, u"Cicoria ripassata"_s,
                u"Carciofi alla romana"_s, u"Fagiolini all'olio"_s, u"Purè di patate"_s,
                u"Melanzane a funghetto"_s, u"Peperonata"_s, u"Patatine fritte"_s}},
        {u"Insalate"_s,
            {u"Insalata mista"_s, u"Rucola e grana"_s, u"Insalata greca"_s, u"Insalata di farro"_s,
                u"Panzanella"_s, u"Insalata nizzarda"_s, u"Insalata di mare"_s, u"Finocchi e arance"_s,
                u"Caesar salad"_s, u"Insalata di pollo"_s}},
        {u"Dolci"_s,
            {u"Tiramisù"_s, u"Panna cotta"_s, u"Cannolo siciliano"_s, u"Torta della nonna"_s, u"Babà al rum"_s,
                u"Semifreddo al torroncino"_s, u"Profiteroles"_s, u"Sorbetto al limone"_s,
                u"Crostata di frutta"_s, u"Cassata"_s}},
        {u"Bevande"_s,
            {u"Acqua naturale"_s, u"Acqua frizzante"_s, u"Coca cola"_s, u"Aranciata"_s, u"Birra alla spina"_s,
                u"Birra artigianale"_s, u"Succo di mela"_s, u"Tè freddo"_s, u"Caffè"_s, u"Amaro"_s}},
        {u"Vini"_s,
            {u"Chianti classico"_s, u"Montepulciano d'Abruzzo"_s, u"Nero d'Avola"_s, u"Barbera d'Alba"_s,
                u"Primitivo di Manduria"_s, u"Vermentino"_s, u"Falanghina"_s, u"Prosecco"_s, u"Pinot grigio"_s,
                u"Lambrusco"_s}},
    };
    constexpr int kTables = 30;

    EveningMenu menu;
    const auto add = [&](const QString &table, QJsonObject row) {
        row.insert(u"restaurant_id"_s, restaurantId);
        return awaited(owner.insertSingle(table, row)).value(u"id"_s).toString();
    };
    int sortOrder = 0;
    for (const auto &[category, dishes] : kCategories) {
        const QString categoryId = add(u"categories"_s, {{u"name"_s, category}, {u"sort_order"_s, sortOrder++}});
        for (const QString &dish : dishes) {
            const double price = 4 + double(menu.dishes.size() % 17);
            menu.dishes.append(
                {add(u"menu_items"_s, {{u"category_id"_s, categoryId}, {u"name"_s, dish}, {u"price"_s, price}}),
                    dish});
        }
    }
    for (int number = 1; number <= kTables; ++number)
        menu.tables.append({add(u"tables"_s, {{u"table_number"_s, number}, {u"capacity"_s, 4}}), number});
    return menu;
}
