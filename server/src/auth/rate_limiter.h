#pragma once

#include <QHash>
#include <QString>

namespace orvenna::server {

// In-memory token buckets keyed by text (client address, e-mail address, code).
// Each key starts full with `capacity` tokens and regains one every
// `refillSeconds`. Forgotten on restart, which is fine for abuse limits.
class RateLimiter {
public:
    RateLimiter(int capacity, double refillSeconds);

    // Takes one token for `key`; false when the bucket is empty.
    bool take(const QString &key);
    // Whether a token is there, without taking it.
    bool wouldAllow(const QString &key);

private:
    struct Bucket {
        double tokens = 0;
        qint64 updatedMs = 0;
    };
    Bucket &refilled(const QString &key);

    int m_capacity;
    double m_refillSeconds;
    QHash<QString, Bucket> m_buckets;
};

} // namespace orvenna::server
