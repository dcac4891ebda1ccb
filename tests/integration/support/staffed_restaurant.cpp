#include "staffed_restaurant.h"

#include "mail_outbox.h"
#include "server_process.h"
#include "task_failure.h"

#include <QJsonArray>
#include <QUuid>

using namespace orvenna;
using namespace Qt::StringLiterals;

namespace {

const QString kPassword = u"Password123!"_s;

} // namespace

StaffedRestaurant::Machine::Machine(const ServerProcess &server, const QString &storeFolder)
    : store(storeFolder)
    , client(QUrl(server.baseUrl() + u'/'), server.publishableKey(), store)
{
}

StaffedRestaurant::StaffedRestaurant(const ServerProcess &server)
    : m_server(server)
    , m_ownerEmail(uniqueEmail())
{
    SupabaseClient &owner = newMachine().client;
    const QJsonObject registration{{u"restaurant_name"_s, u"Da Mario"_s}, {u"owner_name"_s, u"Mario Rossi"_s},
        {u"email"_s, m_ownerEmail}, {u"password"_s, kPassword}};
    const QJsonObject registered = awaited(owner.invoke(u"register-restaurant"_s, registration)).body.toObject();
    m_restaurantId = registered.value(u"restaurant_id"_s).toString();
    m_joinCode = registered.value(u"join_code"_s).toString();
    // A server that asks for e-mail confirmation mails the code on request.
    if (registered.value(u"requires_email_verification"_s).toBool()) {
        awaited(owner.resendSignupCode(m_ownerEmail));
        awaited(owner.verifyOtp(m_ownerEmail, signupCodeFor(server, m_ownerEmail), u"signup"_s));
    } else
        awaited(owner.signInWithPassword(m_ownerEmail, kPassword));
}

StaffedRestaurant::Machine &StaffedRestaurant::newMachine()
{
    return m_machines.emplace_back(m_server, m_stores.path() + u'/' + QString::number(m_machines.size()));
}

std::pair<QString, QJsonObject> StaffedRestaurant::addTableAndDish(int tableNumber)
{
    const QJsonObject table{{u"restaurant_id"_s, m_restaurantId}, {u"table_number"_s, tableNumber}};
    const QString tableId = awaited(owner().insertSingle(u"tables"_s, table)).value(u"id"_s).toString();
    return {tableId, addDish(u"Primi"_s, u"Carbonara"_s, 12.5)};
}

QJsonObject StaffedRestaurant::addDish(const QString &category, const QString &name, double price)
{
    const QJsonObject categoryRow{{u"restaurant_id"_s, m_restaurantId}, {u"name"_s, category}};
    const QString categoryId
        = awaited(owner().insertSingle(u"categories"_s, categoryRow)).value(u"id"_s).toString();
    const QJsonObject dish{{u"restaurant_id"_s, m_restaurantId}, {u"category_id"_s, categoryId}, {u"name"_s, name},
        {u"price"_s, price}};
    return awaited(owner().insertSingle(u"menu_items"_s, dish));
}

void StaffedRestaurant::linkAllergens(const QString &dishId, const QStringList &codes)
{
    QJsonArray links;
    for (const QJsonValue &allergen : awaited(owner().select(RestQuery(u"allergens"_s, u"id"_s).in(u"code"_s, codes))))
        links.append(QJsonObject{{u"menu_item_id"_s, dishId}, {u"allergen_id"_s, allergen.toObject().value(u"id"_s)}});
    awaited(owner().insert(u"menu_item_allergens"_s, links));
}

QString StaffedRestaurant::invite(const QString &role)
{
    const QJsonObject invitation{{u"restaurant_id"_s, m_restaurantId}, {u"role"_s, role}};
    return awaited(owner().invoke(u"create-invitation"_s, invitation))
        .body.toObject()
        .value(u"invitation_code"_s)
        .toString();
}

SupabaseClient &StaffedRestaurant::join(const QString &role, const QString &deviceName, const QString &platform)
{
    const QString code = invite(role);
    SupabaseClient &client = newMachine().client;
    const QString email = uniqueEmail();
    const QJsonObject joining{{u"join_code"_s, m_joinCode}, {u"invitation_code"_s, code},
        {u"device_name"_s, deviceName}, {u"platform"_s, platform}, {u"email"_s, email}, {u"password"_s, kPassword}};
    awaited(client.invoke(u"join-restaurant"_s, joining));
    awaited(client.signInWithPassword(email, kPassword));
    return client;
}
