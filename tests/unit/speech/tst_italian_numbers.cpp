#include "features/speech/domain/italian_numbers.h"

#include <QSet>
#include <QTest>

using namespace orvenna;
using namespace Qt::StringLiterals;

// The number words a kitchen says for its tables and orders, as a recogniser writes them.
class TestItalianNumbers : public QObject {
    Q_OBJECT

private slots:
    void values_data();
    void values();
    void everyNumberOnceListedAndReadBack();
};

void TestItalianNumbers::values_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<int>("value"); // -1: not a number word
    QTest::addColumn<bool>("listed"); // as the recogniser writes it

    struct Row {
        QString word;
        int value;
        bool listed;
    };
    const QList<Row> rows{
        {u"uno"_s, 1, true},
        {u"tre"_s, 3, true},
        {u"quattordici"_s, 14, true},
        {u"diciannove"_s, 19, true},
        {u"ventuno"_s, 21, true},
        {u"ventitré"_s, 23, true},
        {u"ventitre"_s, 23, false}, // normalised, as the backend compares
        {u"ventotto"_s, 28, true},
        {u"trentatré"_s, 33, true},
        {u"novantanove"_s, 99, true},
        {u"cento"_s, 100, true},
        {u"centouno"_s, 101, true},
        {u"centuno"_s, 101, true},
        {u"centotré"_s, 103, true},
        {u"centootto"_s, 108, true},
        {u"centotto"_s, 108, true},
        {u"centododici"_s, 112, true},
        {u"centottanta"_s, 180, true},
        {u"centoottanta"_s, 180, true},
        {u"duecentoventitré"_s, 223, true},
        {u"Quattrocentoquattro"_s, 404, false},
        {u"novecentonovantanove"_s, 999, true},
        {u"ventiuno"_s, -1, false},
        {u"mille"_s, -1, false},
        {u"zero"_s, -1, false},
        {u"carbonara"_s, -1, false},
        {u"14"_s, -1, false},
        {QString(), -1, false},
    };
    for (const Row &row : rows)
        QTest::newRow(qPrintable(row.word.isEmpty() ? u"(empty)"_s : row.word)) << row.word << row.value << row.listed;
}

void TestItalianNumbers::values()
{
    QFETCH(QString, word);
    QFETCH(int, value);
    QFETCH(bool, listed);
    QCOMPARE(italianNumberValue(word).value_or(-1), value);
    QCOMPARE(italianNumberWords().contains(word), listed);
}

void TestItalianNumbers::everyNumberOnceListedAndReadBack()
{
    const QStringList words = italianNumberWords();
    QCOMPARE(QSet<QString>(words.cbegin(), words.cend()).size(), words.size());
    QSet<int> values;
    for (const QString &word : words) {
        const std::optional<int> value = italianNumberValue(word);
        QVERIFY2(value, qPrintable(word));
        values.insert(*value);
    }
    QCOMPARE(values.size(), kLargestNumberWord);
    QVERIFY(values.contains(1) && values.contains(kLargestNumberWord));
}

QTEST_GUILESS_MAIN(TestItalianNumbers)
#include "tst_italian_numbers.moc"
