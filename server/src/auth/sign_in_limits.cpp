#include "auth/sign_in_limits.h"

namespace orvenna::server {

namespace {

// Bounds the memory of known places; forgetting them only brings back the looser limit.
constexpr qsizetype kMostAccountsRemembered = 100000;

} // namespace

QString SignInLimits::pair(const QString &place, const QString &account)
{
    // A newline is in neither a client address nor a valid e-mail address.
    return place + u'\n' + account;
}

bool SignInLimits::allows(const QString &place, const QString &account)
{
    return m_byPlaceAndAccount.wouldAllow(pair(place, account)) && m_byPlace.wouldAllow(place)
        && (isKnownPlace(place, account) || m_byAccount.wouldAllow(account));
}

void SignInLimits::recordFailure(const QString &place, const QString &account)
{
    m_byPlaceAndAccount.take(pair(place, account));
    m_byAccount.take(account);
    m_byPlace.take(place);
}

void SignInLimits::recordSuccess(const QString &place, const QString &account)
{
    if (m_knownPlaces.size() >= kMostAccountsRemembered && !m_knownPlaces.contains(account))
        m_knownPlaces.clear();
    QStringList &places = m_knownPlaces[account];
    places.removeAll(place);
    places.append(place);
    if (places.size() > kPlacesPerAccount)
        places.removeFirst();
}

bool SignInLimits::isKnownPlace(const QString &place, const QString &account) const
{
    return m_knownPlaces.value(account).contains(place);
}

} // namespace orvenna::server
