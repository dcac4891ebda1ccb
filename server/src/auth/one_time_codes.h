#pragma once

#include "store/database.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvenna::server {

// The one_time_codes table: the codes and link tokens e-mailed to an account, by
// purpose ("signup", "sign_in", "recovery"), stored as digests. A code is spent when
// used or when a newer one of its purpose is sent, and dies after a few wrong guesses.
class OneTimeCodes {
public:
    explicit OneTimeCodes(Database &db);

    // Stores the secrets as the user's only live codes of `purpose`, valid one hour.
    void replace(const QString &userId, const QString &purpose, const QList<QByteArray> &secrets);

    struct LinkMatch {
        QString codeId;
        QString userId;
    };
    // The live code of `purpose` with this long link token; a short typed code never
    // matches as a link.
    std::optional<LinkMatch> findLink(const QString &token, const QString &purpose);
    // Whether `code` is a live code of the user for one of `purposes`; a wrong one counts
    // as a guess against all of them.
    bool tryCode(const QString &userId, const QStringList &purposes, const QString &code);

    void markUsed(const QString &codeId);
    // A code received proves the address: no sign-up or sign-in code sent to it before
    // stays usable.
    void spendAddressCodes(const QString &userId);

private:
    Database &m_db;
};

} // namespace orvenna::server
