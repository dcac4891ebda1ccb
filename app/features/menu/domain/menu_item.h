#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace orvenna {

// One row of "allergens"; `code` is the identity used to link dishes.
struct Allergen {
    QString code;
    QString name;

    // The short lower-case name a cook says and reads at the pass ("glutine", "frutta a
    // guscio"): the code spelt out, or the name when there is no code.
    QString spokenName() const;

    static Allergen fromMap(const QJsonObject &row);
    // From a "menu_item_allergens" link row with the allergen embedded under "allergens".
    static Allergen fromLink(const QJsonObject &link);
};

// One element of "menu_item_ingredients": the link row with its embedded ingredient.
struct IngredientRef {
    std::optional<QString> id;
    QString name;
    std::optional<QString> quantityDescription;
    std::optional<bool> isOptional;
    std::optional<QString> allergenCode;

    static IngredientRef fromMap(const QJsonObject &row);
};

struct VariantOption {
    QString id;
    std::optional<QString> name;
    std::optional<double> priceModifier;
    std::optional<bool> active;

    static VariantOption fromMap(const QJsonObject &row);
};

struct MenuVariant {
    QString id;
    std::optional<QString> name;
    std::optional<double> priceModifier;
    std::optional<int> minSelection;
    std::optional<int> maxSelection;
    std::optional<bool> required;
    QList<VariantOption> options;

    static MenuVariant fromMap(const QJsonObject &row);
};

// One row of "menu_items" with its embedded ingredient, allergen and variant lists.
struct MenuItem {
    QString id;
    QString restaurantId;
    QString categoryId;
    QString name;
    QString description;
    double price = 0.0;
    bool available = true; // can be ordered now
    bool active = true; // false: archived
    std::optional<QString> imageUrl;
    std::optional<int> preparationTime; // minutes
    QList<IngredientRef> ingredients;
    QList<Allergen> allergens;
    QList<MenuVariant> variants;

    // A waiter may add it to an order now: not archived and available.
    bool orderable() const { return active && available; }

    static MenuItem fromMap(const QJsonObject &row);
};

} // namespace orvenna
