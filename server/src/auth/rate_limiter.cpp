#include "auth/rate_limiter.h"

#include <QDateTime>

#include <algorithm>

namespace orvenna::server {

namespace {

// Bound the memory a stream of distinct keys can take: full buckets carry no
// information and are dropped once the table grows.
constexpr qsizetype kPruneAbove = 10000;

} // namespace

RateLimiter::RateLimiter(int capacity, double refillSeconds)
    : m_capacity(capacity)
    , m_refillSeconds(refillSeconds)
{
}

RateLimiter::Bucket &RateLimiter::refilled(const QString &key)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (m_buckets.size() > kPruneAbove) {
        for (auto it = m_buckets.begin(); it != m_buckets.end();) {
            const double tokens = it->tokens + double(now - it->updatedMs) / 1000.0 / m_refillSeconds;
            it = tokens >= m_capacity ? m_buckets.erase(it) : std::next(it);
        }
    }
    auto it = m_buckets.find(key);
    if (it == m_buckets.end())
        it = m_buckets.insert(key, Bucket{double(m_capacity), now});
    Bucket &bucket = *it;
    bucket.tokens
        = std::min(double(m_capacity), bucket.tokens + double(now - bucket.updatedMs) / 1000.0 / m_refillSeconds);
    bucket.updatedMs = now;
    return bucket;
}

bool RateLimiter::take(const QString &key)
{
    Bucket &bucket = refilled(key);
    if (bucket.tokens < 1.0)
        return false;
    bucket.tokens -= 1.0;
    return true;
}

bool RateLimiter::wouldAllow(const QString &key)
{
    return refilled(key).tokens >= 1.0;
}

} // namespace orvenna::server
