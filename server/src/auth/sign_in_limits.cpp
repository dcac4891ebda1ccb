#include "auth/sign_in_limits.h"

namespace orvenna::server {

QString SignInLimits::pair(const QString &address, const QString &account)
{
    // A newline is in neither a client address nor a valid e-mail address.
    return address + u'\n' + account;
}

bool SignInLimits::allows(const QString &address, const QString &account)
{
    return m_byAddressAndAccount.wouldAllow(pair(address, account)) && m_byAccount.wouldAllow(account)
        && m_byAddress.wouldAllow(address);
}

void SignInLimits::recordFailure(const QString &address, const QString &account)
{
    m_byAddressAndAccount.take(pair(address, account));
    m_byAccount.take(account);
    m_byAddress.take(address);
}

} // namespace orvenna::server
