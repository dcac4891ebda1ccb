#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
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

// A legal document from the program's assets, as blocks for the page.
class LegalDocument : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    // The asset, e.g. "assets/legal/terms_it.md".
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    // False when the asset could not be read.
    Q_PROPERTY(bool available READ available NOTIFY sourceChanged)

public:
    enum Role { KindRole = Qt::UserRole + 1, TextRole };

    using QAbstractListModel::QAbstractListModel;

    QString source() const { return m_source; }
    void setSource(const QString &source);
    bool available() const { return m_available; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void sourceChanged();

private:
    QString m_source;
    bool m_available = false;
    QList<LegalBlock> m_blocks;
};

} // namespace orvenna
