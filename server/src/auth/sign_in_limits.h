#pragma once

#include "auth/rate_limiter.h"

#include <QString>

namespace orvenna::server {

// Failed password attempts, shared by every place that checks a password (the password
// grant, joining a restaurant with an account), limited so that guessing is slow while
// a stranger cannot keep the owner of an account out:
// - per client address and account, strict: whoever guesses from one place stops soon,
//   and only that place is held back;
// - per account from anywhere, looser and quick to refill: guesses from many places
//   together slow the account down for seconds, not hours;
// - per client address over every account: one place cannot sweep many accounts.
// Only failures count, so signing in often never locks anyone out.
class SignInLimits {
public:
    // Whether an attempt from `address` at `account` may be judged now.
    bool allows(const QString &address, const QString &account);
    void recordFailure(const QString &address, const QString &account);

private:
    static QString pair(const QString &address, const QString &account);

    RateLimiter m_byAddressAndAccount{5, 60.0};
    RateLimiter m_byAccount{20, 3.0};
    RateLimiter m_byAddress{30, 20.0};
};

} // namespace orvenna::server
