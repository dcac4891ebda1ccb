#pragma once

#include "features/restaurant/domain/restaurant.h"

#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>

namespace orvenna {

// Who answers for the restaurant in the legal documents, as the owner keeps it in the
// restaurant's settings ("legal"). Every field may be empty: not given yet.
struct LegalDetails {
    QString companyName; // ragione sociale
    QString vatNumber;   // partita IVA
    QString address;     // sede
    QString pec;         // posta elettronica certificata
    QString email;       // contact e-mail for privacy requests

    // From the settings object, trimmed; a missing or mistyped field is empty.
    static LegalDetails of(const Restaurant &restaurant);
    // As typed, trimmed; the VAT number without spaces.
    static LegalDetails typed(
        const QString &companyName, const QString &vatNumber, const QString &address, const QString &pec,
        const QString &email);

    // Why these may not be saved (a malformed VAT number or address), or none.
    std::optional<QString> refusal() const;
    // The whole settings object with these details in place of the old ones; every other
    // key is kept, since other writers own them.
    QJsonObject writtenInto(QJsonObject settings) const;

    bool operator==(const LegalDetails &) const = default;
};

// What replaces each "{{name}}" of the legal documents: the details stored, filled with
// what the program knows where one is missing (the restaurant's name for the company,
// `contactEmail` for the e-mail). Names without a value are left out.
QMap<QString, QString> legalPlaceholderValues(
    const LegalDetails &details, const QString &restaurantName, const QString &contactEmail);

} // namespace orvenna
