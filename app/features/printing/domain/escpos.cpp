#include "features/printing/domain/escpos.h"

#include <array>

namespace orvenna::escpos {

using namespace Qt::StringLiterals;

namespace {

// Bytes 0x80 to 0xFF of code page 858, sixteen to a row as the code page's chart shows them.
// clang-format off
constexpr std::array<char16_t, 128> upperHalf{
    u'Ç', u'ü', u'é', u'â', u'ä', u'à', u'å', u'ç', u'ê', u'ë', u'è', u'ï', u'î', u'ì', u'Ä', u'Å',
    u'É', u'æ', u'Æ', u'ô', u'ö', u'ò', u'û', u'ù', u'ÿ', u'Ö', u'Ü', u'ø', u'£', u'Ø', u'×', u'ƒ',
    u'á', u'í', u'ó', u'ú', u'ñ', u'Ñ', u'ª', u'º', u'¿', u'®', u'¬', u'½', u'¼', u'¡', u'«', u'»',
    u'░', u'▒', u'▓', u'│', u'┤', u'Á', u'Â', u'À', u'©', u'╣', u'║', u'╗', u'╝', u'¢', u'¥', u'┐',
    u'└', u'┴', u'┬', u'├', u'─', u'┼', u'ã', u'Ã', u'╚', u'╔', u'╩', u'╦', u'╠', u'═', u'╬', u'¤',
    u'ð', u'Ð', u'Ê', u'Ë', u'È', u'€', u'Í', u'Î', u'Ï', u'┘', u'┌', u'█', u'▄', u'¦', u'Ì', u'▀',
    u'Ó', u'ß', u'Ô', u'Ò', u'õ', u'Õ', u'µ', u'þ', u'Þ', u'Ú', u'Û', u'Ù', u'ý', u'Ý', u'¯', u'´',
    u'\u00AD', u'±', u'‗', u'¾', u'¶', u'§', u'÷', u'¸', u'°', u'¨', u'·', u'¹', u'³', u'²', u'■', u'\u00A0',
};
// clang-format on

// Typography that keyboards and phones put in names and notes.
QString plainPunctuation(QChar c)
{
    switch (c.unicode()) {
    case u'\u2018':
    case u'\u2019':
        return u"'"_s;
    case u'\u201C':
    case u'\u201D':
        return u"\""_s;
    case u'\u2013':
    case u'\u2014':
        return u"-"_s;
    case u'\u2026':
        return u"..."_s;
    }
    return {};
}

void appendChar(QByteArray &out, QChar c)
{
    if (c.unicode() == u'\n' || (c.unicode() >= 0x20 && c.unicode() < 0x7F)) {
        out.append(char(c.unicode()));
        return;
    }
    for (std::size_t i = 0; i < upperHalf.size(); ++i) {
        if (upperHalf[i] == c.unicode()) {
            out.append(char(0x80 + i));
            return;
        }
    }
    if (const QString plain = plainPunctuation(c); !plain.isEmpty()) {
        out.append(plain.toLatin1());
        return;
    }
    // Control characters never reach the printer: they would be commands.
    const QString decomposed = QString(c).normalized(QString::NormalizationForm_D);
    const QChar base = decomposed.isEmpty() ? QChar() : decomposed.front();
    out.append(base.unicode() >= 0x20 && base.unicode() < 0x7F && base != c ? char(base.unicode()) : '?');
}

} // namespace

QByteArray encodeCp858(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text)
        appendChar(out, c);
    return out;
}

TicketWriter::TicketWriter()
{
    m_bytes.append(esc).append('@');
    m_bytes.append(esc).append('t').append(cp858);
}

TicketWriter &TicketWriter::size(Size size)
{
    m_bytes.append(gs).append('!').append(char(size));
    return *this;
}

TicketWriter &TicketWriter::bold(bool on)
{
    m_bytes.append(esc).append('E').append(char(on ? 1 : 0));
    return *this;
}

TicketWriter &TicketWriter::centred(bool on)
{
    m_bytes.append(esc).append('a').append(char(on ? 1 : 0));
    return *this;
}

TicketWriter &TicketWriter::line(const QString &text)
{
    QString flat = text;
    flat.replace(u'\n', u' ');
    m_bytes.append(encodeCp858(flat)).append('\n');
    return *this;
}

TicketWriter &TicketWriter::rule()
{
    size(Size::normal);
    return line(QString(42, u'-'));
}

QByteArray TicketWriter::cut()
{
    // GS V 66 n: feed n lines past the cutter, then cut.
    QByteArray out = m_bytes;
    out.append(gs).append('V').append(char(66)).append(char(3));
    return out;
}

QByteArray statusRequest(char which)
{
    return QByteArray().append(dle).append(eot).append(which);
}

} // namespace orvenna::escpos
