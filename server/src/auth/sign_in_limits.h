#pragma once

#include "auth/rate_limiter.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace orvenna::server {

// Failed password attempts, shared by every place that checks a password (the password
// grant, joining a restaurant with an account), limited so that guessing is slow while
// a stranger cannot keep the owner of an account out. Places are client addresses as
// the connection caps count them (an IPv4 address, an IPv6 /64):
// - per place and account, strict: whoever guesses from one place stops soon, and
//   only that place is held back;
// - per account from anywhere, looser and quick to refill: guesses from many places
//   together slow the account down for seconds, not hours. A place the account has
//   signed in from before is not held back by it, so strangers cannot lock its owner
//   out from afar;
// - per place over every account: one place cannot sweep many accounts.
// Only failures count, so signing in often never locks anyone out.
class SignInLimits {
public:
    // Whether an attempt from `place` at `account` may be judged now.
    bool allows(const QString &place, const QString &account);
    void recordFailure(const QString &place, const QString &account);
    // The right password came from `place`: it is one of the account's own from now on.
    void recordSuccess(const QString &place, const QString &account);
    bool isKnownPlace(const QString &place, const QString &account) const;

private:
    static QString pair(const QString &place, const QString &account);

    // A phone, a tablet and a few networks each.
    static constexpr qsizetype kPlacesPerAccount = 8;

    RateLimiter m_byPlaceAndAccount{5, 60.0};
    RateLimiter m_byAccount{20, 3.0};
    RateLimiter m_byPlace{30, 20.0};
    QHash<QString, QStringList> m_knownPlaces; // by account, latest last
};

} // namespace orvenna::server
