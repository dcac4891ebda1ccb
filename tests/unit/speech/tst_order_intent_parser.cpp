#include "features/speech/domain/order_intent_parser.h"
#include "features/speech/domain/text_normalizer.h"

#include <QRegularExpression>
#include <QTest>

#include <random>

using namespace orvenna;
using namespace Qt::StringLiterals;

namespace {

MenuItem dish(const QString &name)
{
    MenuItem item;
    item.id = normalizeItalian(name);
    item.name = name;
    return item;
}

const QList<MenuItem> kMenu{
    dish(u"Margherita"_s),
    dish(u"Carbonara"_s),
    dish(u"Tiramisù"_s),
    dish(u"Bistecca"_s),
    dish(u"Acqua naturale"_s),
    dish(u"Coca Cola"_s),
    dish(u"Prosciutto crudo"_s),
};

// One line as people would check it: "2 × Carbonara «carbonare» [REMOVE pepe ×1] 0.8889".
QString describe(const ParsedOrderLine &line)
{
    QStringList changes;
    for (const OrderModification &m : line.modifications)
        changes << u"%1 %2 ×%3"_s.arg(m.type, m.value).arg(m.quantityAffected);
    QString text = u"%1 × %2 «%3» [%4] %5"_s.arg(line.quantity)
                       .arg(line.menuItem ? line.menuItem->name : u"—"_s, line.spokenName, changes.join(u", "_s))
                       .arg(line.confidence, 0, 'f', 4);
    if (line.errorCode)
        text += u' ' + *line.errorCode;
    return text;
}

// What every line must satisfy, whatever was said.
void checkLineInvariants(const ParsedOrderLine &line)
{
    QVERIFY(!line.spokenName.isEmpty());
    QVERIFY(line.notes.isEmpty());
    QCOMPARE(line.errorCode.has_value(), !line.menuItem.has_value());
    if (line.errorCode)
        QCOMPARE(*line.errorCode, u"PIATTO_NON_RICONOSCIUTO"_s);
    QVERIFY(line.confidence >= 0.0 && line.confidence <= 1.0);
    for (const OrderModification &m : line.modifications) {
        QVERIFY(!m.value.isEmpty());
        QCOMPARE(m.priceModifier, 0.0);
    }
}

void checkParse(const QString &transcript, const QList<MenuItem> &menu, const QStringList &expected)
{
    const ParsedOrder order = parseOrderIntent(transcript, menu);
    QStringList actual;
    for (const ParsedOrderLine &line : order.lines()) {
        checkLineInvariants(line);
        actual << describe(line);
    }
    QCOMPARE(actual, expected);
}

bool isCanonical(const QString &text)
{
    static const QRegularExpression canonical(uR"(^(?:[a-z0-9]+(?: [a-z0-9]+)*)?$)"_s);
    return canonical.match(text).hasMatch();
}

} // namespace

class TestOrderIntentParser : public QObject {
    Q_OBJECT

private slots:
    void workedExamples_data();
    void workedExamples();
    void edges_data();
    void edges();
    void splitSegments_data();
    void splitSegments();
    void spokenNumber_data();
    void spokenNumber();
    void correctionSearchAgreesWithPlainPattern();
    void randomInputsKeepInvariants();
    void hugeInputs();
};

void TestOrderIntentParser::workedExamples_data()
{
    QTest::addColumn<QString>("transcript");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("table, removal, second dish") << u"Al tavolo 5 una carbonara senza pepe e due margherite"_s
                                                 << QStringList{u"1 × Carbonara «carbonara» [REMOVE pepe ×1] 1.0000"_s,
                                                        u"2 × Margherita «margherite» [] 0.9000"_s};
    QTest::newRow("di cui") << u"due carbonare di cui una senza pepe"_s
                            << QStringList{u"2 × Carbonara «carbonare» [REMOVE pepe ×1] 0.8889"_s};
    QTest::newRow("correction replaces") << u"tre margherite, anzi le margherite diventano 2"_s
                                         << QStringList{u"2 × Margherita «margherite» [] 0.9000"_s};
    QTest::newRow("correction of the second dish")
        << u"una carbonara e due tiramisù, anzi i tiramisù diventano tre"_s
        << QStringList{u"1 × Carbonara «carbonara» [] 1.0000"_s, u"3 × Tiramisù «tiramisu» [] 1.0000"_s};
    QTest::newRow("diventa") << u"una margherita, anzi la margherita diventa 2"_s
                             << QStringList{u"2 × Margherita «margherita» [] 1.0000"_s};
    QTest::newRow("correction in the only segment")
        << u"una carbonara anzi i tiramisù diventano due"_s << QStringList{u"2 × Tiramisù «tiramisu» [] 1.0000"_s};
    QTest::newRow("add, variant, note")
        << u"una bistecca ben cotta con patatine a parte"_s
        << QStringList{u"1 × Bistecca «bistecca» [ADD patatine ×1, VARIANT ben cotta ×1, NOTE a parte ×1] 1.0000"_s};
    QTest::newRow("al sangue without keyword")
        << u"una bistecca al sangue"_s << QStringList{u"1 × Bistecca «bistecca al sangue» [] 0.9200"_s};
    QTest::newRow("digit and apostrophe")
        << u"2 coca cola e un'acqua naturale"_s
        << QStringList{u"2 × Coca Cola «coca cola» [] 1.0000"_s, u"1 × Acqua naturale «acqua naturale» [] 1.0000"_s};
    QTest::newRow("not recognised") << u"tavolo 12 quattro birre"_s
                                    << QStringList{u"4 × — «birre» [] 0.0000 PIATTO_NON_RICONOSCIUTO"_s};
    QTest::newRow("removal stops at e") << u"una carbonara senza pepe e sale"_s
                                        << QStringList{u"1 × Carbonara «carbonara» [REMOVE pepe ×1] 1.0000"_s};
    QTest::newRow("two removals and an addition")
        << u"una carbonara senza guanciale e senza pepe con extra pecorino"_s
        << QStringList{
               u"1 × Carbonara «carbonara» [REMOVE guanciale ×1, REMOVE pepe ×1, ADD extra pecorino ×1] 1.0000"_s};
    QTest::newRow("crudo ends the name") << u"un prosciutto crudo"_s
                                         << QStringList{u"1 × Prosciutto crudo «prosciutto» [] 0.9200"_s};
    QTest::newRow("four digits are no quantity")
        << u"1000 birre"_s << QStringList{u"1 × — «1000 birre» [] 0.0000 PIATTO_NON_RICONOSCIUTO"_s};
}

void TestOrderIntentParser::workedExamples()
{
    QFETCH(QString, transcript);
    QFETCH(QStringList, lines);
    checkParse(transcript, kMenu, lines);
}

void TestOrderIntentParser::edges_data()
{
    QTest::addColumn<QString>("transcript");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("empty") << QString() << QStringList();
    QTest::newRow("punctuation only") << u" ,;!? "_s << QStringList();
    QTest::newRow("quantity only") << u"due"_s << QStringList();
    QTest::newRow("starts with a keyword") << u"senza cipolla"_s << QStringList();
    QTest::newRow("zero kept") << u"0 margherite"_s << QStringList{u"0 × Margherita «margherite» [] 0.9000"_s};
    QTest::newRow("di cui capped at the quantity")
        << u"due carbonare di cui tre senza pepe"_s
        << QStringList{u"2 × Carbonara «carbonare» [REMOVE pepe ×2] 0.8889"_s};
    QTest::newRow("keyword inside a dish name")
        << u"una pasta con le sarde"_s << QStringList{u"1 × Pasta con le sarde «pasta» [ADD le sarde ×1] 0.9200"_s};
    QTest::newRow("poco gives no change")
        << u"una bistecca poco cotta"_s << QStringList{u"1 × Bistecca «bistecca» [] 1.0000"_s};
    QTest::newRow("ben cotto") << u"una bistecca ben cotto"_s
                               << QStringList{u"1 × Bistecca «bistecca» [VARIANT ben cotta ×1] 1.0000"_s};
    QTest::newRow("al sangue after a keyword")
        << u"una bistecca molto al sangue"_s << QStringList{u"1 × Bistecca «bistecca» [VARIANT al sangue ×1] 1.0000"_s};
    QTest::newRow("table inside a piece") << u"una carbonara al tavolo 7 senza pepe"_s
                                          << QStringList{u"1 × Carbonara «carbonara» [REMOVE pepe ×1] 1.0000"_s};
    QTest::newRow("unknown quantity word in a correction") << u"una margherita, anzi le margherite diventano doppie"_s
                                                           << QStringList{u"1 × Margherita «margherita» [] 1.0000"_s};
    QTest::newRow("correction to a dish not on the menu")
        << u"una margherita, anzi le lasagne diventano 2"_s << QStringList{u"1 × Margherita «margherita» [] 1.0000"_s};
    QTest::newRow("correction to zero") << u"una margherita, anzi la margherita diventa 0"_s
                                        << QStringList{u"1 × Margherita «margherita» [] 1.0000"_s};
    QTest::newRow("only the first correction")
        << u"una margherita, anzi la margherita diventa 2, anzi la margherita diventa 3"_s
        << QStringList{u"2 × Margherita «margherita» [] 1.0000"_s};
    QTest::newRow("correction keeps the changes")
        << u"una carbonara senza pepe, anzi la carbonara diventa 2"_s
        << QStringList{u"2 × Carbonara «carbonara» [REMOVE pepe ×1] 1.0000"_s};
    QTest::newRow("correction after a number")
        << u"una margherita, anzi 5 carbonare diventano 3"_s
        << QStringList{u"1 × Margherita «margherita» [] 1.0000"_s, u"3 × Carbonara «carbonare» [] 0.8889"_s};
}

void TestOrderIntentParser::edges()
{
    QFETCH(QString, transcript);
    QFETCH(QStringList, lines);
    checkParse(transcript, kMenu + QList<MenuItem>{dish(u"Pasta con le sarde"_s)}, lines);
}

void TestOrderIntentParser::splitSegments_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("segments");

    QTest::newRow("table dropped, e before a number")
        << u"Al tavolo 5 una carbonara senza pepe e due margherite"_s
        << QStringList{u"una carbonara senza pepe"_s, u"due margherite"_s};
    QTest::newRow("comma") << u"tre margherite, anzi le margherite diventano 2"_s
                           << QStringList{u"tre margherite"_s, u"anzi le margherite diventano 2"_s};
    QTest::newRow("e before a digit") << u"una carbonara e 3 birre"_s << QStringList{u"una carbonara"_s, u"3 birre"_s};
    QTest::newRow("apostrophe after un") << u"2 coca cola e un'acqua naturale"_s
                                         << QStringList{u"2 coca cola"_s, u"un acqua naturale"_s};
    QTest::newRow("e before an ingredient")
        << u"una carbonara senza pepe e sale"_s << QStringList{u"una carbonara senza pepe e sale"_s};
    QTest::newRow("dodici") << u"una carbonara e dodici birre"_s << QStringList{u"una carbonara e dodici birre"_s};
    QTest::newRow("quindici") << u"una carbonara e quindici birre"_s
                              << QStringList{u"una carbonara e quindici birre"_s};
    QTest::newRow("venti") << u"una carbonara e venti birre"_s << QStringList{u"una carbonara e venti birre"_s};
    // Only the start of the next word is looked at, and «undici» starts with «un».
    QTest::newRow("undici") << u"una carbonara e undici birre"_s << QStringList{u"una carbonara"_s, u"undici birre"_s};
    QTest::newRow("upper case") << u"Una carbonara E DUE birre"_s << QStringList{u"una carbonara"_s, u"due birre"_s};
    QTest::newRow("unicode blanks") << u"una carbonara\u00A0e\u2003due birre ,\u3000tre acque"_s
                                    << QStringList{u"una carbonara"_s, u"due birre"_s, u"tre acque"_s};
    QTest::newRow("only ASCII letters fold")
        << u"una carbonara e ſei birre"_s << QStringList{u"una carbonara e ei birre"_s};
    QTest::newRow("empty pieces dropped") << u" , ,una carbonara,, "_s << QStringList{u"una carbonara"_s};
    QTest::newRow("lone surrogate") << u"una carbonara"_s + QChar(0xD800) + u" e due birre"_s
                                    << QStringList{u"una carbonara"_s, u"due birre"_s};
    QTest::newRow("table inside a piece")
        << u"una carbonara al tavolo 7 senza pepe"_s << QStringList{u"una carbonara   senza pepe"_s};
    QTest::newRow("table reference only") << u"tavolo 12"_s << QStringList();
    QTest::newRow("tavolo without a number") << u"tavolo"_s << QStringList{u"tavolo"_s};
}

void TestOrderIntentParser::splitSegments()
{
    QFETCH(QString, text);
    QFETCH(QStringList, segments);
    QCOMPARE(orvenna::splitSegments(text), segments);
}

void TestOrderIntentParser::spokenNumber_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<int>("value"); // -1: none

    QTest::newRow("digit") << u"2"_s << 2;
    QTest::newRow("leading zeros") << u"007"_s << 7;
    QTest::newRow("zero") << u"0"_s << 0;
    QTest::newRow("three digits") << u"999"_s << 999;
    QTest::newRow("four digits") << u"1000"_s << -1;
    QTest::newRow("word") << u"quindici"_s << 15;
    QTest::newRow("un") << u"un"_s << 1;
    QTest::newRow("word outside the table") << u"tredici"_s << -1;
    QTest::newRow("digits and letters") << u"2x"_s << -1;
    QTest::newRow("non-ASCII digit") << u"\u0662"_s << -1;
    QTest::newRow("empty") << QString() << -1;
}

void TestOrderIntentParser::spokenNumber()
{
    QFETCH(QString, token);
    QFETCH(int, value);
    QCOMPARE(orvenna::spokenNumber(token).value_or(-1), value);
}

// The correction search skips work the plain pattern would do; on short tails the
// plain pattern is cheap and must give the same answer.
void TestOrderIntentParser::correctionSearchAgreesWithPlainPattern()
{
    static const QRegularExpression plain(
        uR"((?:le|la|lo|gli|i)?\s*([a-z\s]+?)\s+(?:diventa|diventano)\s+(\d{1,3}|[a-z]+))"_s);
    const QStringList vocabulary{u"le"_s, u"la"_s, u"i"_s, u"gli"_s, u"margherite"_s, u"x"_s, u"lasagne"_s,
        u"diventa"_s, u"diventano"_s, u"2"_s, u"1000"_s, u"tre"_s, u"5x"_s, u"a"_s};
    std::mt19937 random(20240611);
    for (int run = 0; run < 20000; ++run) {
        QStringList tokens;
        const int count = 1 + int(random() % 10);
        for (int i = 0; i < count; ++i)
            tokens << vocabulary.at(qsizetype(random() % vocabulary.size()));
        const QString tail = tokens.join(u' ');

        const QRegularExpressionMatch expected = plain.match(tail);
        const std::optional<detail::CorrectionMatch> actual = detail::findCorrection(tail);
        QVERIFY2(actual.has_value() == expected.hasMatch(), qPrintable(tail));
        if (actual) {
            QCOMPARE(actual->dishName, expected.captured(1));
            QCOMPARE(actual->quantityToken, expected.captured(2));
        }
    }
}

void TestOrderIntentParser::randomInputsKeepInvariants()
{
    const QStringList words{
        u"una"_s,
        u"un"_s,
        u"due"_s,
        u"tre"_s,
        u"dieci"_s,
        u"undici"_s,
        u"venti"_s,
        u"0"_s,
        u"7"_s,
        u"007"_s,
        u"1000"_s,
        u"e"_s,
        u"E"_s,
        u"senza"_s,
        u"con"_s,
        u"ben"_s,
        u"cotta"_s,
        u"cotto"_s,
        u"al"_s,
        u"sangue"_s,
        u"a parte"_s,
        u"in più"_s,
        u"di cui"_s,
        u"anzi"_s,
        u"diventa"_s,
        u"diventano"_s,
        u"le"_s,
        u"la"_s,
        u"i"_s,
        u"al tavolo"_s,
        u"tavolo"_s,
        u"Margherita"_s,
        u"carbonare"_s,
        u"tiramisù"_s,
        u"coca cola"_s,
        u"acqua"_s,
        u"crudo"_s,
        u"extra"_s,
        u"aggiunta"_s,
        u"poco"_s,
        u"molto"_s,
    };
    const QStringList separators{
        u" "_s, u"  "_s, u", "_s, u","_s, u"\u00A0"_s, u"\t"_s, u"\n"_s, u"'"_s, u"!"_s, u"…"_s, u""_s};
    std::mt19937 random(7);
    for (int run = 0; run < 3000; ++run) {
        QString input;
        const int pieces = int(random() % 26);
        for (int i = 0; i < pieces; ++i) {
            if (random() % 10 < 7) {
                input += words.at(qsizetype(random() % words.size()));
            } else {
                for (int units = 1 + int(random() % 3); units > 0; --units)
                    input += QChar(char16_t(random() % 0x10000)); // lone surrogates included
            }
            input += separators.at(qsizetype(random() % separators.size()));
        }

        const QString normalised = normalizeItalian(input);
        QVERIFY2(isCanonical(normalised), qPrintable(normalised));
        QCOMPARE(normalizeItalian(normalised), normalised);

        for (const QString &segment : orvenna::splitSegments(input)) {
            QVERIFY(!segment.isEmpty());
            QCOMPARE(segment.trimmed(), segment);
        }

        for (const ParsedOrderLine &line : parseOrderIntent(input, kMenu).lines())
            checkLineInvariants(line);
    }
}

void TestOrderIntentParser::hugeInputs()
{
    const QString order = u"due carbonare senza pepe e una margherita, "_s;
    QString repeated;
    while (repeated.size() < 200000)
        repeated += order;
    const qsizetype orders = repeated.size() / order.size();
    const ParsedOrder parsed = parseOrderIntent(repeated + u"anzi la margherita diventa 3"_s, kMenu);
    QCOMPARE(parsed.lines().size(), 2 * orders);
    QCOMPARE(parsed.lines().at(1).quantity, 3);

    QString noNumbers = u"una margherita anzi "_s;
    while (noNumbers.size() < 200000)
        noNumbers += u"a b "_s;
    const QList<QString> inputs{
        noNumbers + u"diventano"_s, // a verb with no quantity after it
        u"anzi 1 diventa "_s + noNumbers, // a verb right after a number
        QString(200000, u','),
        QString(200000, u' '),
        QString(200000, u'a'),
        QString(200000, QChar(0xDC00)) + u" una carbonara e due margherite"_s,
    };
    for (const QString &input : inputs) {
        for (const ParsedOrderLine &line : parseOrderIntent(input, kMenu).lines())
            checkLineInvariants(line);
    }
    QCOMPARE(parseOrderIntent(inputs.last(), kMenu).lines().size(), 2);
}

QTEST_GUILESS_MAIN(TestOrderIntentParser)
#include "tst_order_intent_parser.moc"
