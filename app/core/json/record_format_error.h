#pragma once

#include <QString>

#include <stdexcept>

namespace orvenna {

// Raised when a backend row cannot be read into a record: a required field is
// missing or a field has the wrong type. The text names the record and the field.
class RecordFormatError : public std::runtime_error {
public:
    RecordFormatError(const QString &record, const QString &field, const QString &problem);

    const QString &record() const { return m_record; }
    const QString &field() const { return m_field; }

private:
    QString m_record;
    QString m_field;
};

} // namespace orvenna
