#pragma once

#include "core/state/subscription.h"

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace orvenna {

class AppContext;

// What the legal documents fill their placeholders with, for the restaurant of the
// session: the owner's «Dati legali», and where one is missing what the program knows
// (the restaurant's name, the owner's e-mail). Empty when signed out or without a
// restaurant; the documents then say «non indicato».
class LegalFields : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // By placeholder name ("ragione_sociale", "partita_iva", "indirizzo", "pec", "email").
    Q_PROPERTY(QVariantMap values READ values NOTIFY valuesChanged)

public:
    explicit LegalFields(QObject *parent = nullptr);
    ~LegalFields() override;

    QVariantMap values() const { return m_values; }

signals:
    void valuesChanged();

private:
    void show();

    AppContext &m_app;
    Subscription m_session;
    QVariantMap m_values;
};

} // namespace orvenna
