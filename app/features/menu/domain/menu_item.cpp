#include "features/menu/domain/menu_item.h"

#include "core/json/record_reader.h"

namespace orvenna {

using namespace Qt::StringLiterals;

Allergen Allergen::fromMap(const QJsonObject &row)
{
    const RecordReader r(row, "Allergen");
    return {.code = r.text("code"_L1), .name = r.text("name"_L1)};
}

Allergen Allergen::fromLink(const QJsonObject &link)
{
    return fromMap(RecordReader(link, "menu_item_allergens").object("allergens"_L1));
}

QString Allergen::spokenName() const
{
    return code.isEmpty() ? name.toLower() : QString(code).replace(u'_', u' ');
}

IngredientRef IngredientRef::fromMap(const QJsonObject &row)
{
    const RecordReader link(row, "IngredientRef");
    const RecordReader ingredient = link.embedded("ingredients"_L1);
    return {
        .id = ingredient.optionalText("id"_L1),
        .name = ingredient.text("name"_L1),
        .quantityDescription = link.optionalText("quantity_description"_L1),
        .isOptional = link.optionalBool("is_optional"_L1),
        .allergenCode = ingredient.optionalText("allergen_code"_L1),
    };
}

VariantOption VariantOption::fromMap(const QJsonObject &row)
{
    const RecordReader r(row, "VariantOption");
    return {
        .id = r.requiredText("id"_L1),
        .name = r.optionalText("name"_L1),
        .priceModifier = r.optionalReal("price_modifier"_L1),
        .active = r.optionalBool("active"_L1),
    };
}

MenuVariant MenuVariant::fromMap(const QJsonObject &row)
{
    const RecordReader r(row, "MenuVariant");
    return {
        .id = r.requiredText("id"_L1),
        .name = r.optionalText("name"_L1),
        .priceModifier = r.optionalReal("price_modifier"_L1),
        .minSelection = r.optionalInt("min_selection"_L1),
        .maxSelection = r.optionalInt("max_selection"_L1),
        .required = r.optionalBool("required"_L1),
        .options = r.records<VariantOption>("variant_options"_L1, &VariantOption::fromMap),
    };
}

MenuItem MenuItem::fromMap(const QJsonObject &row)
{
    const RecordReader r(row, "MenuItem");
    return {
        .id = r.requiredText("id"_L1),
        .restaurantId = r.requiredText("restaurant_id"_L1),
        .categoryId = r.requiredText("category_id"_L1),
        .name = r.text("name"_L1),
        .description = r.text("description"_L1),
        .price = r.real("price"_L1, 0.0),
        .available = r.boolean("available"_L1, true),
        .active = r.boolean("active"_L1, true),
        .imageUrl = r.optionalText("image_url"_L1),
        .preparationTime = r.optionalInt("preparation_time"_L1),
        .ingredients = r.records<IngredientRef>("menu_item_ingredients"_L1, &IngredientRef::fromMap),
        .allergens = r.records<Allergen>("menu_item_allergens"_L1, &Allergen::fromLink),
        .variants = r.records<MenuVariant>("menu_item_variants"_L1, &MenuVariant::fromMap),
    };
}

} // namespace orvenna
