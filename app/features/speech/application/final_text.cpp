#include "features/speech/application/final_text.h"

#include <qcoro/qcorosignal.h>

namespace orvenna {

void FinalText::complete(const QString &text)
{
    if (m_settled)
        return;
    m_settled = true;
    m_text = text;
    emit done();
}

void FinalText::fail(const AppException &failure)
{
    if (m_settled)
        return;
    m_settled = true;
    m_failure = failure;
    emit done();
}

QCoro::Task<std::optional<QString>> FinalText::wait(std::chrono::milliseconds patience)
{
    if (!m_settled)
        co_await qCoro(this, &FinalText::done, patience);
    if (m_failure)
        throw *m_failure;
    co_return m_text;
}

} // namespace orvenna
