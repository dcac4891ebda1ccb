#include "shared/ui/legal_document.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

// Pieces at odd positions between "**" are bold; an unmatched "**" makes the rest bold.
QString withBold(const QString &text)
{
    const QStringList pieces = text.split(u"**"_s);
    QString out;
    for (qsizetype i = 0; i < pieces.size(); ++i)
        out += i % 2 ? u"<b>"_s + pieces[i].toHtmlEscaped() + u"</b>"_s : pieces[i].toHtmlEscaped();
    return out;
}

QString kindName(LegalBlock::Kind kind)
{
    switch (kind) {
    case LegalBlock::Kind::title:
        return u"title"_s;
    case LegalBlock::Kind::heading:
        return u"heading"_s;
    case LegalBlock::Kind::bullet:
        return u"bullet"_s;
    case LegalBlock::Kind::note:
        return u"note"_s;
    case LegalBlock::Kind::paragraph:
        break;
    }
    return u"paragraph"_s;
}

} // namespace

QList<LegalBlock> parseLegalDocument(const QString &document)
{
    QList<LegalBlock> blocks;
    QStringList paragraph;
    const auto endParagraph = [&] {
        if (!paragraph.isEmpty())
            blocks.append({LegalBlock::Kind::paragraph, withBold(paragraph.join(u' '))});
        paragraph.clear();
    };
    for (QString line : document.split(u'\n')) {
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
        if (line.startsWith(u"# ")) {
            endParagraph();
            blocks.append({LegalBlock::Kind::title, line.mid(2).toHtmlEscaped()});
        } else if (line.startsWith(u"## ")) {
            endParagraph();
            blocks.append({LegalBlock::Kind::heading, line.mid(3).toHtmlEscaped()});
        } else if (line.startsWith(u"- ")) {
            endParagraph();
            blocks.append({LegalBlock::Kind::bullet, withBold(line.mid(2))});
        } else if (line.startsWith(u"> ")) {
            endParagraph();
            blocks.append({LegalBlock::Kind::note, line.mid(2).toHtmlEscaped()});
        } else if (line.trimmed().isEmpty()) {
            endParagraph();
        } else {
            paragraph.append(line.trimmed());
        }
    }
    endParagraph();
    return blocks;
}

QString fillLegalPlaceholders(const QString &document, const QVariantMap &values)
{
    static const QRegularExpression placeholder(u"\\{\\{([a-z_]+)\\}\\}"_s);
    QString out;
    qsizetype done = 0;
    for (const QRegularExpressionMatch &match : placeholder.globalMatch(document)) {
        const QString value = values.value(match.captured(1)).toString().trimmed();
        out += QStringView(document).sliced(done, match.capturedStart() - done);
        out += value.isEmpty() ? notGivenText : value;
        done = match.capturedEnd();
    }
    out += QStringView(document).sliced(done);
    return out;
}

void LegalDocument::setSource(const QString &source)
{
    if (source == m_source)
        return;
    m_source = source;
    QFile file(u":/qt/qml/Orvenna/Ui/"_s + source);
    m_available = file.open(QIODevice::ReadOnly);
    m_document = m_available ? QString::fromUtf8(file.readAll()) : QString();
    showDocument();
    emit sourceChanged();
}

void LegalDocument::setFields(const QVariantMap &fields)
{
    if (fields == m_fields)
        return;
    m_fields = fields;
    showDocument();
    emit fieldsChanged();
}

void LegalDocument::showDocument()
{
    beginResetModel();
    m_blocks = parseLegalDocument(fillLegalPlaceholders(m_document, m_fields));
    endResetModel();
}

int LegalDocument::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_blocks.size());
}

QVariant LegalDocument::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const LegalBlock &block = m_blocks.at(index.row());
    if (role == KindRole)
        return kindName(block.kind);
    if (role == TextRole)
        return block.text;
    return {};
}

QHash<int, QByteArray> LegalDocument::roleNames() const
{
    return {{KindRole, "kind"}, {TextRole, "text"}};
}

} // namespace orvenna
