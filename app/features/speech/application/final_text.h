#pragma once

#include "core/errors/app_exception.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

namespace orvenna {

// The one final text of a capture, or its failure: whichever comes first is kept, what
// follows is ignored.
class FinalText : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    bool settled() const { return m_settled; }
    void complete(const QString &text);
    void fail(const AppException &failure);

    // The text once settled; none when `patience` runs out first. Throws the failure.
    QCoro::Task<std::optional<QString>> wait(std::chrono::milliseconds patience);

signals:
    void done();

private:
    bool m_settled = false;
    std::optional<QString> m_text;
    std::optional<AppException> m_failure;
};

} // namespace orvenna
