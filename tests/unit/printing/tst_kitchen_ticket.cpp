#include "escpos_decoder.h"

#include "features/printing/domain/escpos.h"
#include "features/printing/domain/kitchen_ticket.h"
#include "features/printing/domain/printer_address.h"
#include "features/printing/domain/printer_state.h"

#include <QTest>

using namespace orvenna;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(orvenna::PrinterState)
Q_DECLARE_METATYPE(std::optional<orvenna::PrinterState>)

namespace {

// Table 5, two courses: a primo with a change, a note and allergens, and a secondo
// that waits for «marcia».
Order twoCourseOrder()
{
    OrderItem carbonara{.id = u"i1"_s,
        .itemNameSnapshot = u"Carbonara"_s,
        .quantity = 2,
        .notes = u"ben cotta, più pepe"_s,
        .modifications = {{.type = u"REMOVE"_s, .value = u"guanciale"_s}},
        .allergens = {{u"glutine"_s, u"Glutine"_s}, {u"uova"_s, u"Uova"_s}},
        .course = Course::primi};
    OrderItem tagliata{
        .id = u"i2"_s, .itemNameSnapshot = u"Tagliata di manzo"_s, .course = Course::secondi, .held = true};
    return Order{.id = u"o1"_s,
        .orderNumber = 12,
        .status = OrderStatus::accepted,
        .covers = 4,
        .notes = u"Menù bimbi a 12,50 €"_s,
        .createdAt = QDateTime(QDate(2027, 1, 4), QTime(21, 4)),
        .items = {carbonara, tagliata},
        .tableNumber = 5};
}

} // namespace

class TestKitchenTicket : public QObject {
    Q_OBJECT

private slots:
    void ticketReadsBack_data()
    {
        QTest::addColumn<TicketCopy>("copy");
        QTest::addColumn<QStringList>("opening");

        QTest::newRow("original") << TicketCopy::original << QStringList{u"TAVOLO 5"_s};
        QTest::newRow("reprint") << TicketCopy::copy << QStringList{u"COPIA"_s, u"TAVOLO 5"_s};
    }

    void ticketReadsBack()
    {
        QFETCH(TicketCopy, copy);
        QFETCH(QStringList, opening);

        const QList<DecodedTicket> tickets = decodeEscPos(kitchenTicket(twoCourseOrder(), copy));
        QCOMPARE(tickets.size(), 1);
        const DecodedTicket &ticket = tickets.first();
        QVERIFY2(ticket.unknown.isEmpty(), qPrintable(ticket.unknown.join(u", "_s)));
        QCOMPARE(ticket.codePage, 19);
        QVERIFY(ticket.cut);
        QCOMPARE(ticket.texts().mid(0, opening.size()), opening);
        for (const QString &large : opening)
            QVERIFY2(ticket.lineWith(large)->large && ticket.lineWith(large)->bold, qPrintable(large));
        if (copy == TicketCopy::copy)
            QVERIFY(ticket.lines.first().centred);

        const QStringList expected{u"Ordine #12 · ore 21:04"_s, u"4 coperti"_s, u"ALLERGENI: glutine, uova"_s,
            u"PRIMI"_s, u"2× Carbonara"_s, u"  Senza guanciale"_s, u"  Note: ben cotta, più pepe"_s,
            u"  Allergeni: glutine, uova"_s, u"SECONDI (attende «marcia»)"_s, u"1× Tagliata di manzo"_s,
            u"Note ordine: Menù bimbi a 12,50 €"_s};
        QStringList seen = ticket.texts();
        seen.removeIf([&](const QString &text) { return !expected.contains(text); });
        QCOMPARE(seen, expected);
        QVERIFY(ticket.lineWith(u"2× Carbonara"_s)->large);
        QVERIFY(ticket.lineWith(u"1× Tagliata di manzo"_s)->large);
        QVERIFY(ticket.lineWith(u"Note: ben cotta"_s)->tall);
    }

    void orderWithoutTableOrCourses()
    {
        Order order = twoCourseOrder();
        order.tableNumber.reset();
        order.notes.clear();
        order.items = {order.items.first()};
        const DecodedTicket ticket = decodeEscPos(kitchenTicket(order)).first();
        QCOMPARE(ticket.texts().first(), u"TAVOLO ?"_s);
        QVERIFY(!ticket.lineWith(u"Note ordine"_s));
        QVERIFY(!ticket.lineWith(u"SECONDI"_s));
    }

    void testSlipShowsEveryAccent()
    {
        const DecodedTicket ticket
            = decodeEscPos(testTicket(u"Trattoria Più"_s, QDateTime(QDate(2027, 1, 4), QTime(18, 30)))).first();
        QVERIFY2(ticket.unknown.isEmpty(), qPrintable(ticket.unknown.join(u", "_s)));
        QCOMPARE(
            ticket.texts().mid(0, 3), (QStringList{u"Stampa di prova"_s, u"Trattoria Più"_s, u"04/01/2027 18:30"_s}));
        QVERIFY(ticket.lineWith(u"àèéìòù ÀÈÉÌÒÙ « » € 12,50"_s));
    }

    void encoding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");

        QTest::newRow("plain") << u"Tavolo 5"_s << QByteArray("Tavolo 5");
        QTest::newRow("euro") << u"€"_s << QByteArray("\xD5");
        QTest::newRow("grave accents") << u"àèìòù"_s << QByteArray("\x85\x8A\x8D\x95\x97");
        QTest::newRow("capitals") << u"ÈÀ"_s << QByteArray("\xD4\xB7");
        QTest::newRow("guillemets") << u"«»"_s << QByteArray("\xAE\xAF");
        QTest::newRow("letter the page lacks") << u"Dvořák"_s << QByteArray("Dvor\xA0k");
        QTest::newRow("curly apostrophe") << u"l’olio"_s << QByteArray("l'olio");
        QTest::newRow("no plain form") << u"寿司"_s << QByteArray("??");
        QTest::newRow("control characters never reach the printer")
            << u"a\x1B@\x10\x04"_s + u"b"_s << QByteArray("a?@??b");
    }

    void encoding()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(escpos::encodeCp858(text), bytes);
    }

    void printerState_data()
    {
        QTest::addColumn<char>("printer");
        QTest::addColumn<char>("offline");
        QTest::addColumn<char>("paper");
        QTest::addColumn<std::optional<PrinterState>>("state");

        QTest::newRow("ready") << '\x12' << '\x12' << '\x12' << std::optional(PrinterState::ready);
        QTest::newRow("ready, drawer pin high") << '\x16' << '\x12' << '\x12' << std::optional(PrinterState::ready);
        QTest::newRow("paper near its end still prints")
            << '\x12' << '\x12' << '\x1E' << std::optional(PrinterState::ready);
        QTest::newRow("paper out") << '\x1A' << '\x32' << '\x72' << std::optional(PrinterState::paperOut);
        QTest::newRow("paper out, cover open to change it")
            << '\x1A' << '\x36' << '\x72' << std::optional(PrinterState::paperOut);
        QTest::newRow("cover open") << '\x1A' << '\x16' << '\x12' << std::optional(PrinterState::coverOpen);
        QTest::newRow("error") << '\x1A' << '\x52' << '\x12' << std::optional(PrinterState::failed);
        QTest::newRow("offline, no cause given") << '\x1A' << '\x12' << '\x12' << std::optional(PrinterState::failed);
        QTest::newRow("not a status byte") << 'H' << 'T' << 'T' << std::optional<PrinterState>();
    }

    void printerState()
    {
        QFETCH(char, printer);
        QFETCH(char, offline);
        QFETCH(char, paper);
        QFETCH(std::optional<PrinterState>, state);
        QCOMPARE(printerStateFrom(printer, offline, paper), state);
        if (state)
            QCOMPARE(printerStateText(*state).isEmpty(), *state == PrinterState::ready);
    }

    void address_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("parsed"); // empty: refused

        QTest::newRow("ip") << u"192.168.1.50"_s << u"192.168.1.50:9100"_s;
        QTest::newRow("ip and port, spaces around") << u" 192.168.1.50:9101 "_s << u"192.168.1.50:9101"_s;
        QTest::newRow("name") << u"stampante-cucina.local"_s << u"stampante-cucina.local:9100"_s;
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("port zero") << u"10.0.0.9:0"_s << QString();
        QTest::newRow("port too high") << u"10.0.0.9:65536"_s << QString();
        QTest::newRow("space inside") << u"10.0.0 .9"_s << QString();
        QTest::newRow("a command") << u"10.0.0.9;rm -rf"_s << QString();
        QTest::newRow("a url") << u"http://10.0.0.9"_s << QString();
    }

    void address()
    {
        QFETCH(QString, text);
        QFETCH(QString, parsed);
        const std::optional<PrinterAddress> address = PrinterAddress::parse(text);
        QCOMPARE(address ? address->text() : QString(), parsed);
    }
};

QTEST_GUILESS_MAIN(TestKitchenTicket)
#include "tst_kitchen_ticket.moc"
