#include "features/restaurant/domain/legal_details.h"

#include <QList>
#include <QRegularExpression>

#include <utility>

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

const QString kLegal = u"legal"_s;

// The settings keys, also the placeholders' names in the documents.
const QString kCompanyName = u"ragione_sociale"_s;
const QString kVatNumber = u"partita_iva"_s;
const QString kAddress = u"indirizzo"_s;
const QString kPec = u"pec"_s;
const QString kEmail = u"email"_s;

bool isAddress(const QString &text)
{
    static const QRegularExpression address(u"^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"_s);
    return address.match(text).hasMatch();
}

} // namespace

LegalDetails LegalDetails::of(const Restaurant &restaurant)
{
    const QJsonObject legal = restaurant.settings.value(kLegal).toObject();
    return {
        .companyName = legal.value(kCompanyName).toString().trimmed(),
        .vatNumber = legal.value(kVatNumber).toString().trimmed(),
        .address = legal.value(kAddress).toString().trimmed(),
        .pec = legal.value(kPec).toString().trimmed(),
        .email = legal.value(kEmail).toString().trimmed(),
    };
}

LegalDetails LegalDetails::typed(const QString &companyName, const QString &vatNumber, const QString &address,
    const QString &pec, const QString &email)
{
    return {
        .companyName = companyName.trimmed(),
        .vatNumber = QString(vatNumber).remove(u' ').toUpper(),
        .address = address.trimmed(),
        .pec = pec.trimmed(),
        .email = email.trimmed(),
    };
}

std::optional<QString> LegalDetails::refusal() const
{
    // Eleven digits, optionally after the country code.
    static const QRegularExpression italianVat(u"^(IT)?\\d{11}$"_s);
    if (!vatNumber.isEmpty() && !italianVat.match(vatNumber).hasMatch())
        return u"Partita IVA non valida: servono 11 cifre."_s;
    if (!pec.isEmpty() && !isAddress(pec))
        return u"Indirizzo PEC non valido."_s;
    if (!email.isEmpty() && !isAddress(email))
        return u"Indirizzo e-mail non valido."_s;
    return std::nullopt;
}

QJsonObject LegalDetails::writtenInto(QJsonObject settings) const
{
    settings.insert(kLegal,
        QJsonObject{{kCompanyName, companyName}, {kVatNumber, vatNumber}, {kAddress, address}, {kPec, pec},
            {kEmail, email}});
    return settings;
}

QMap<QString, QString> legalPlaceholderValues(
    const LegalDetails &details, const QString &restaurantName, const QString &contactEmail)
{
    const QList<std::pair<QString, QString>> known{
        {kCompanyName, details.companyName.isEmpty() ? restaurantName.trimmed() : details.companyName},
        {kVatNumber, details.vatNumber},
        {kAddress, details.address},
        {kPec, details.pec},
        {kEmail, details.email.isEmpty() ? contactEmail.trimmed() : details.email},
    };
    QMap<QString, QString> values;
    for (const auto &[name, value] : known) {
        if (!value.isEmpty())
            values.insert(name, value);
    }
    return values;
}

} // namespace orvenna
