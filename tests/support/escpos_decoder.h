#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// Reads back the ESC/POS that a kitchen printer was sent: the commands the tickets use
// (ESC @, ESC t, ESC E, ESC a, GS !, GS V, DLE EOT) and text in code page 858. Its own
// table of the accented letters, typed from the code page's chart, so that a wrong
// byte in the program's table shows as a wrong letter here. Anything else is noted in
// `unknown`.
struct DecodedLine {
    QString text;
    bool large = false; // double width and height
    bool tall = false; // double height
    bool bold = false;
    bool centred = false;
};

struct DecodedTicket {
    QList<DecodedLine> lines;
    int codePage = -1; // the last ESC t; -1 when none
    bool cut = false;
    QStringList unknown;

    QStringList texts() const
    {
        QStringList out;
        for (const DecodedLine &line : lines)
            out.append(line.text);
        return out;
    }
    // The first line holding `part`, or null.
    const DecodedLine *lineWith(const QString &part) const
    {
        for (const DecodedLine &line : lines) {
            if (line.text.contains(part))
                return &line;
        }
        return nullptr;
    }
};

inline QChar cp858Letter(quint8 byte)
{
    static const QHash<quint8, QChar> letters{{0x85, u'à'}, {0x8A, u'è'}, {0x82, u'é'}, {0x8D, u'ì'}, {0x95, u'ò'},
        {0x97, u'ù'}, {0xB7, u'À'}, {0xD4, u'È'}, {0x90, u'É'}, {0xDE, u'Ì'}, {0xE3, u'Ò'}, {0xEB, u'Ù'}, {0xAE, u'«'},
        {0xAF, u'»'}, {0xD5, u'€'}, {0x9E, u'×'}, {0xFA, u'·'}};
    if (byte >= 0x20 && byte < 0x7F)
        return QChar(byte);
    return letters.value(byte, QChar(0xFFFD));
}

// The tickets in `bytes`, one per cut; text after the last cut makes a ticket without `cut`.
inline QList<DecodedTicket> decodeEscPos(const QByteArray &bytes)
{
    QList<DecodedTicket> tickets(1);
    DecodedLine current;
    bool large = false, tall = false, bold = false, centred = false;
    const auto arg = [&](qsizetype at) { return at < bytes.size() ? quint8(bytes.at(at)) : quint8(0xFF); };
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const quint8 byte = quint8(bytes.at(i));
        DecodedTicket &ticket = tickets.last();
        if (byte == 0x1B) {
            const char command = char(arg(i + 1));
            if (command == '@') {
                large = tall = bold = centred = false;
                i += 1;
            } else if (command == 't') {
                ticket.codePage = arg(i + 2);
                i += 2;
            } else if (command == 'E') {
                bold = arg(i + 2) & 1;
                i += 2;
            } else if (command == 'a') {
                centred = arg(i + 2) == 1;
                i += 2;
            } else {
                ticket.unknown.append(QStringLiteral("ESC %1").arg(int(arg(i + 1)), 2, 16, QChar(u'0')));
                i += 1;
            }
        } else if (byte == 0x1D) {
            const char command = char(arg(i + 1));
            if (command == '!') {
                const quint8 size = arg(i + 2);
                large = size == 0x11;
                tall = size == 0x01;
                i += 2;
            } else if (command == 'V' && arg(i + 2) == 66) {
                ticket.cut = true;
                i += 3;
                tickets.append(DecodedTicket());
            } else {
                ticket.unknown.append(QStringLiteral("GS %1").arg(int(arg(i + 1)), 2, 16, QChar(u'0')));
                i += 1;
            }
        } else if (byte == 0x10 && arg(i + 1) == 0x04) {
            i += 2; // a status request: no mark on paper
        } else if (byte == '\n') {
            ticket.lines.append(current);
            current = {};
        } else {
            if (current.text.isEmpty()) {
                // A line prints in the size and weight it starts with.
                current.large = large;
                current.tall = tall;
                current.bold = bold;
                current.centred = centred;
            }
            if (byte < 0x20)
                ticket.unknown.append(QStringLiteral("control %1").arg(int(byte), 2, 16, QChar(u'0')));
            else
                current.text.append(cp858Letter(byte));
        }
    }
    if (current.text.size() > 0)
        tickets.last().lines.append(current);
    if (tickets.last().lines.isEmpty() && !tickets.last().cut && tickets.last().unknown.isEmpty())
        tickets.removeLast();
    return tickets;
}
