#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace orvenna {

// One block of a legal document: a title, a section heading, a bullet, a note or a
// paragraph. `text` is rich text: bold pieces are in <b>, everything else escaped.
struct LegalBlock {
    enum class Kind { title, heading, bullet, note, paragraph };
    Kind kind;
    QString text;

    bool operator==(const LegalBlock &) const = default;
};

// The small Markdown of the legal documents: "# ", "## ", "- ", "> ", paragraphs ended
// by blank lines, and "**" for bold (not inside titles, headings and notes).
QList<LegalBlock> parseLegalDocument(const QString &document);

// Replaces every "{{name}}" of a document with its value in `values`, or with
// notGivenText when there is none: a reader never meets a placeholder.
QString fillLegalPlaceholders(const QString &document, const QVariantMap &values);
inline const QString notGivenText = QStringLiteral("non indicato");

// A legal document from the program's assets, as blocks for the page.
class LegalDocument : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    // The asset, e.g. "assets/legal/terms_it.md".
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    // False when the asset could not be read.
    Q_PROPERTY(bool available READ available NOTIFY sourceChanged)
    // The values of the document's placeholders, by name ("ragione_sociale", …).
    Q_PROPERTY(QVariantMap fields READ fields WRITE setFields NOTIFY fieldsChanged)

public:
    enum Role { KindRole = Qt::UserRole + 1, TextRole };

    using QAbstractListModel::QAbstractListModel;

    QString source() const { return m_source; }
    void setSource(const QString &source);
    bool available() const { return m_available; }
    QVariantMap fields() const { return m_fields; }
    void setFields(const QVariantMap &fields);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void sourceChanged();
    void fieldsChanged();

private:
    void showDocument();

    QString m_source;
    QString m_document;
    QVariantMap m_fields;
    bool m_available = false;
    QList<LegalBlock> m_blocks;
};

} // namespace orvenna
