// Every record reader meets arbitrary JSON: it must either build the record or throw
// RecordFormatError, never crash, overflow or throw anything else. Runs under
// AddressSanitizer and UBSan in the dev build, which turn silent faults into failures.

#include "core/errors/app_exception.h"
#include "core/json/record_format_error.h"
#include "features/menu/domain/menu_catalog.h"
#include "features/orders/domain/kitchen_departure.h"
#include "features/orders/domain/order.h"
#include "features/restaurant/domain/restaurant_session.h"
#include "features/speech/domain/voice_order_result.h"
#include "features/tables/domain/restaurant_table.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTest>

#include <functional>
#include <limits>

using namespace orvenna;
using namespace Qt::StringLiterals;

namespace {

// The field names the readers look for, so random rows hit real fields often.
const QStringList kKeys = {
    u"id"_s,
    u"restaurant_id"_s,
    u"category_id"_s,
    u"user_id"_s,
    u"order_id"_s,
    u"table_id"_s,
    u"name"_s,
    u"description"_s,
    u"price"_s,
    u"available"_s,
    u"active"_s,
    u"image_url"_s,
    u"preparation_time"_s,
    u"menu_item_ingredients"_s,
    u"menu_item_allergens"_s,
    u"menu_item_variants"_s,
    u"ingredients"_s,
    u"allergens"_s,
    u"variant_options"_s,
    u"quantity_description"_s,
    u"is_optional"_s,
    u"allergen_code"_s,
    u"code"_s,
    u"sort_order"_s,
    u"price_modifier"_s,
    u"min_selection"_s,
    u"max_selection"_s,
    u"required"_s,
    u"table_number"_s,
    u"capacity"_s,
    u"order_number"_s,
    u"status"_s,
    u"covers"_s,
    u"notes"_s,
    u"created_at"_s,
    u"order_items"_s,
    u"tables"_s,
    u"order_item_modifications"_s,
    u"menu_item_id"_s,
    u"item_name_snapshot"_s,
    u"unit_price_snapshot"_s,
    u"quantity"_s,
    u"type"_s,
    u"value"_s,
    u"quantity_affected"_s,
    u"order_item_id"_s,
    u"departure_type"_s,
    u"acknowledged_at"_s,
    u"delivered_at"_s,
    u"problem_note"_s,
    u"role"_s,
    u"permissions"_s,
    u"profiles"_s,
    u"full_name"_s,
    u"email"_s,
    u"join_code"_s,
    u"timezone"_s,
    u"settings"_s,
    u"outgoing_thresholds"_s,
    u"warning_minutes"_s,
    u"danger_minutes"_s,
    u"restaurants"_s,
    u"transcription_id"_s,
    u"parser"_s,
    u"items"_s,
    u"unresolved"_s,
    u"corrections"_s,
    u"matched_name"_s,
    u"spoken_name"_s,
    u"unit_price"_s,
    u"resolved"_s,
    u"reason"_s,
};

// Damages a valid row in a few random places, at any depth, so that every reader
// path (built and refused) is reached.
class RandomJson {
public:
    explicit RandomJson(quint32 seed)
        : m_random(seed)
    {
    }

    QJsonObject mutated(QJsonObject row)
    {
        for (int i = m_random.bounded(1, 4); i > 0; --i)
            mutate(row, 3);
        return row;
    }

private:
    void mutate(QJsonObject &row, int depth)
    {
        const QStringList present = row.keys();
        if (!present.isEmpty() && m_random.bounded(2) == 0) {
            const QString key = present.at(m_random.bounded(present.size()));
            QJsonValue inner = row.value(key);
            if (inner.isObject() && depth > 0) {
                QJsonObject object = inner.toObject();
                mutate(object, depth - 1);
                row.insert(key, object);
                return;
            }
            if (inner.isArray() && !inner.toArray().isEmpty() && depth > 0) {
                QJsonArray list = inner.toArray();
                const int at = m_random.bounded(int(list.size()));
                QJsonObject element = list.at(at).toObject();
                mutate(element, depth - 1);
                list[at] = element;
                row.insert(key, list);
                return;
            }
            row.insert(key, value(depth));
            return;
        }
        row.insert(kKeys.at(m_random.bounded(kKeys.size())), value(depth));
    }

    QJsonObject object(int depth)
    {
        QJsonObject out;
        for (int i = m_random.bounded(0, 6); i > 0; --i)
            out.insert(kKeys.at(m_random.bounded(kKeys.size())), value(depth));
        return out;
    }

    QJsonValue value(int depth)
    {
        switch (m_random.bounded(depth > 0 ? 9 : 7)) {
        case 0:
            return QJsonValue::Null;
        case 1:
            return m_random.bounded(2) == 1;
        case 2:
            return number();
        case 3:
            return m_random.bounded(2) == 0 ? u"2025-01-31T17:05:00.123456+00:00"_s : u"9999-99-99T99:99"_s;
        case 4:
            return u"owner"_s;
        case 5:
            return text();
        case 6:
            return QJsonValue(QJsonValue::Undefined);
        case 7: {
            QJsonArray list;
            for (int i = m_random.bounded(0, 4); i > 0; --i)
                list.append(m_random.bounded(3) == 0 ? value(depth - 1) : QJsonValue(object(depth - 1)));
            return list;
        }
        default:
            return object(depth - 1);
        }
    }

    double number()
    {
        static const double special[] = {0.0, -0.0, 4.7, -1.5, 1e300, -1e300, 2147483648.0, -2147483649.0,
            std::numeric_limits<double>::max(), std::numeric_limits<double>::min()};
        if (m_random.bounded(2) == 0)
            return special[m_random.bounded(int(std::size(special)))];
        return m_random.generateDouble() * 200.0 - 100.0;
    }

    QString text()
    {
        QString out;
        for (int i = m_random.bounded(0, 12); i > 0; --i)
            out.append(QChar(char16_t(m_random.bounded(0x20, 0xFFFF))));
        return out;
    }

    QRandomGenerator m_random;
};

using Reader = std::function<void(const QJsonObject &)>;

} // namespace

class TestRecordRobustness : public QObject {
    Q_OBJECT

private slots:
    void arbitraryRowsNeverCrash_data();
    void arbitraryRowsNeverCrash();
};

void TestRecordRobustness::arbitraryRowsNeverCrash_data()
{
    QTest::addColumn<QByteArray>("validRow");
    QTest::addColumn<Reader>("read");

    const QByteArray restaurant
        = R"({"id":"r","name":"Da Mario","settings":{"outgoing_thresholds":{"warning_minutes":4}}})";
    const QByteArray item = R"({"id":"i","restaurant_id":"r","category_id":"c","name":"Carbonara","price":12.5,
        "menu_item_ingredients":[{"quantity_description":"80 g","ingredients":{"id":"g","name":"Guanciale"}}],
        "menu_item_allergens":[{"allergens":{"code":"uova","name":"Uova"}}],
        "menu_item_variants":[{"id":"v","variant_options":[{"id":"o","name":"Grande"}]}]})";
    const QByteArray order = R"({"id":"o","restaurant_id":"r","table_id":"t","order_number":3,"status":"READY",
        "created_at":"2025-01-31T17:05:00Z","tables":{"table_number":4},
        "order_items":[{"id":"i","order_id":"o","quantity":2,
            "order_item_modifications":[{"type":"REMOVE","value":"pepe","quantity_affected":1}]}]})";

    QTest::newRow("Restaurant") << QByteArray(restaurant) << Reader([](const QJsonObject &row) {
        const Restaurant restaurant = Restaurant::fromMap(row);
        restaurant.warningMinutes();
        restaurant.dangerMinutes();
    });
    QTest::newRow("RestaurantSession") << QByteArray(
        R"({"id":"m","user_id":"u","restaurant_id":"r","role":"owner","permissions":["menu.write"],"profiles":{"full_name":"A"},"restaurants":{"id":"r"}})")
                                       << Reader([](const QJsonObject &row) { RestaurantSession::fromMap(row); });
    QTest::newRow("MenuCategory") << QByteArray(R"({"id":"c","name":"Pizze","sort_order":2,"active":true})")
                                  << Reader([](const QJsonObject &row) { MenuCategory::fromMap(row); });
    QTest::newRow("MenuItem") << QByteArray(item) << Reader([](const QJsonObject &row) {
        const MenuCatalog catalog{.items = {MenuItem::fromMap(row)}};
        catalog.search(u"a"_s);
        catalog.categoryOf(catalog.items.first());
    });
    QTest::newRow("Allergen") << QByteArray(R"({"code":"uova","name":"Uova"})")
                              << Reader([](const QJsonObject &row) { Allergen::fromMap(row); });
    QTest::newRow("RestaurantTable") << QByteArray(
        R"({"id":"t","restaurant_id":"r","table_number":4,"capacity":6,"active":true})")
                                     << Reader([](const QJsonObject &row) { RestaurantTable::fromMap(row); });
    QTest::newRow("Order") << QByteArray(order)
                           << Reader([](const QJsonObject &row) { Order::fromMap(row).itemCount(); });
    QTest::newRow("KitchenDeparture") << QByteArray(
        R"({"id":"d","order_id":"o","table_id":"t","created_at":"2025-01-31T17:05:00Z","tables":{"table_number":4},"order_items":{"item_name_snapshot":"x"},"delivered_at":"2025-01-31T17:09:00Z"})")
                                      << Reader([](const QJsonObject &row) {
                                             KitchenDeparture::fromMap(row).elapsedAt(QDateTime::currentDateTime());
                                         });
    QTest::newRow("OrderModification") << QByteArray(
        R"({"type":"ADD","value":"bufala","price_modifier":1.5,"quantity_affected":1})")
                                       << Reader([](const QJsonObject &row) { OrderModification::fromMap(row); });
    QTest::newRow("VoiceOrderResult") << QByteArray(
        R"({"transcription_id":"x","parser":"llm","items":[{"menu_item_id":"i","spoken_name":"carbonara","quantity":2,"modifications":[{"type":"REMOVE","value":"pepe"}],"resolved":true}],"unresolved":["birre"],"corrections":[]})")
                                      << Reader([](const QJsonObject &row) { VoiceOrderResult::fromMap(row); });
}

void TestRecordRobustness::arbitraryRowsNeverCrash()
{
    QFETCH(QByteArray, validRow);
    QFETCH(Reader, read);
    const QJsonObject valid = QJsonDocument::fromJson(validRow).object();
    read(valid);

    int built = 0;
    int refused = 0;
    for (quint32 seed = 1; seed <= 2000; ++seed) {
        const QJsonObject row = RandomJson(seed).mutated(valid);
        try {
            read(row);
            ++built;
        } catch (const RecordFormatError &) {
            ++refused;
            // The conversion for the user must accept it too.
            QCOMPARE(AppException::from(std::current_exception()).code(), u"UNKNOWN"_s);
        }
    }
    // Both outcomes must have been reached, or the damage was not exercising the reader.
    QVERIFY(built > 0);
    QVERIFY(refused > 0);
}

QTEST_GUILESS_MAIN(TestRecordRobustness)
#include "tst_record_robustness.moc"
