#pragma once

#include "core/state/provider_container.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

namespace orvenna {

// What a page binds to: it watches one value for its own lifetime and shows
// it as properties. The value reaches QML through a conversion chosen by the
// caller (QVariant::fromValue unless told otherwise).
class ValueWatcher : public QObject {
    Q_OBJECT
    // True while the value is being read, also when older data is still shown.
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // The message of the last failure, empty when there is none.
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    // The newest data, invalid before the first arrives.
    Q_PROPERTY(QVariant value READ value NOTIFY valueChanged)

public:
    explicit ValueWatcher(QObject *parent = nullptr);

    template <typename P, typename Convert>
    void watch(ProviderContainer &container, const P &provider, const QString &key, Convert convert)
    {
        const auto update
            = [this, &container, &provider, key, convert] { apply(container.read(provider, key), convert); };
        m_reload = [&container, &provider, key] { container.invalidate(provider, key); };
        if constexpr (P::isFamily)
            m_subscription = container.watch(provider, key, update);
        else
            m_subscription = container.watch(provider, update);
        update();
    }

    template <typename P> void watch(ProviderContainer &container, const P &provider, const QString &key = {})
    {
        watch(container, provider, key, [](const auto &data) { return QVariant::fromValue(data); });
    }

    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    QVariant value() const { return m_value; }

    // Reads the value again (the "Riprova" of an error view).
    Q_INVOKABLE void reload();

signals:
    void loadingChanged();
    void errorChanged();
    void valueChanged();

private:
    template <typename V, typename Convert> void apply(const V &current, const Convert &convert)
    {
        if constexpr (detail::ValueTraits<V>::isAsync) {
            setState(current.isLoading(), current.error() ? current.error()->message() : QString(),
                current.value() ? convert(*current.value()) : QVariant());
        } else {
            setState(false, QString(), convert(current));
        }
    }

    void setState(bool loading, const QString &error, const QVariant &value);

    Subscription m_subscription;
    std::function<void()> m_reload;
    bool m_loading = false;
    QString m_error;
    QVariant m_value;
};

} // namespace orvenna
