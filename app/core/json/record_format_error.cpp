#include "core/json/record_format_error.h"

namespace orvenna {

RecordFormatError::RecordFormatError(const QString &record, const QString &field, const QString &problem)
    : std::runtime_error(
        QStringLiteral("Dati non validi dal server (%1): campo \"%2\" %3.").arg(record, field, problem).toStdString())
    , m_record(record)
    , m_field(field)
{
}

} // namespace orvenna
