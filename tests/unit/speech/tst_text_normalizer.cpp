#include "features/speech/domain/text_normalizer.h"

#include <QTest>

using namespace orvenna;
using namespace Qt::StringLiterals;

namespace {

const QString kAccented = u"àáâäèéêëìíîïòóôöùúûüçñ"_s;
const QString kFolded = u"aaaaeeeeiiiioooouuuucn"_s;

// The steps spelled out on the whole text with Qt's own full lower-casing, to hold
// the one-code-point-at-a-time version to.
QString referenceNormalize(const QString &text)
{
    QString lower = text.toLower();
    for (qsizetype i = 0; i < kAccented.size(); ++i)
        lower.replace(kAccented.at(i), kFolded.at(i));
    for (QChar &c : lower) {
        const bool keep = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
        if (!keep)
            c = u' ';
    }
    return lower.simplified();
}

} // namespace

class TestTextNormalizer : public QObject {
    Q_OBJECT

private slots:
    void normalizeItalian_data();
    void normalizeItalian();
    void normalizeMatchesFullLowerCasingForEveryCodePoint();
    void levenshtein_data();
    void levenshtein();
    void similarity_data();
    void similarity();
};

void TestTextNormalizer::normalizeItalian_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("blanks and punctuation") << u"  Caffè  Macchiato! "_s << u"caffe macchiato"_s;
    QTest::newRow("apostrophe") << u"Dell'Orto"_s << u"dell orto"_s;
    QTest::newRow("upper-case accents") << u"PIÙ  Ñandú"_s << u"piu nandu"_s;
    QTest::newRow("whole accent table") << kAccented.toUpper() + u' ' + kAccented << kFolded + u' ' + kFolded;
    QTest::newRow("letters outside the table") << u"Straße São"_s << u"stra e s o"_s;
    QTest::newRow("dotted capital I") << u"İstanbul"_s << u"i stanbul"_s;
    QTest::newRow("kelvin sign") << u"\u212Aebab"_s << u"kebab"_s;
    QTest::newRow("unicode blanks") << u"a\u00A0b\tc\nd\u3000e\uFEFFf"_s << u"a b c d e f"_s;
    QTest::newRow("digits kept") << u"Tavolo 12, 2x"_s << u"tavolo 12 2x"_s;
    QTest::newRow("emoji") << u"pizza🍕margherita"_s << u"pizza margherita"_s;
    QTest::newRow("lone surrogates") << u"a"_s + QChar(0xD800) + u"b"_s + QChar(0xDC00) << u"a b"_s;
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("punctuation only") << u" ?!, … "_s << QString();
}

void TestTextNormalizer::normalizeItalian()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(orvenna::normalizeItalian(text), expected);
}

void TestTextNormalizer::normalizeMatchesFullLowerCasingForEveryCodePoint()
{
    constexpr char32_t kBlock = 64;
    for (char32_t first = 0; first <= 0x10FFFF; first += kBlock) {
        QString text;
        for (char32_t c = first; c < first + kBlock && c <= 0x10FFFF; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            text += u'x' + QString::fromUcs4(&c, 1);
        }
        if (orvenna::normalizeItalian(text) != referenceNormalize(text))
            QFAIL(qPrintable(u"Differs in the block starting at U+%1"_s.arg(uint(first), 4, 16, QChar(u'0'))));
    }
}

void TestTextNormalizer::levenshtein_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<qsizetype>("distance");

    QTest::newRow("equal") << u"carbonara"_s << u"carbonara"_s << qsizetype(0);
    QTest::newRow("first empty") << QString() << u"abc"_s << qsizetype(3);
    QTest::newRow("second empty") << u"abc"_s << QString() << qsizetype(3);
    QTest::newRow("classic") << u"kitten"_s << u"sitting"_s << qsizetype(3);
    QTest::newRow("shorter first") << u"flaw"_s << u"lawn"_s << qsizetype(2);
    QTest::newRow("longer first") << u"spaghetti alla carbonara"_s << u"spaghetti carbonara"_s << qsizetype(5);
    // Code units, not what people see: a decomposed «é» is two units.
    QTest::newRow("decomposed accent") << u"\u00E9"_s << u"e\u0301"_s << qsizetype(2);
    QTest::newRow("surrogate pair") << u"😀"_s << u"😁"_s << qsizetype(1);
}

void TestTextNormalizer::levenshtein()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(qsizetype, distance);
    QCOMPARE(orvenna::levenshtein(a, b), distance);
    QCOMPARE(orvenna::levenshtein(b, a), distance);
}

void TestTextNormalizer::similarity_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<double>("score");

    QTest::newRow("empty") << QString() << u"pizza"_s << 0.0;
    QTest::newRow("punctuation only") << u"pizza"_s << u"?!"_s << 0.0;
    QTest::newRow("equal once normalised") << u"tiramisu"_s << u"Tiramisù"_s << 1.0;
    QTest::newRow("query holds the name") << u"pizza margherita"_s << u"margherita"_s << 0.92;
    QTest::newRow("name holds the query") << u"birra"_s << u"birra media"_s << 0.92;
    QTest::newRow("prefix") << u"coca"_s << u"coca cola"_s << 0.92;
    QTest::newRow("one letter off") << u"carbonare"_s << u"carbonara"_s << 1.0 - 1.0 / 9.0;
    QTest::newRow("word missing") << u"spaghetti carbonara"_s << u"spaghetti alla carbonara"_s << 1.0 - 5.0 / 24.0;
    QTest::newRow("nothing in common") << u"abc"_s << u"xyz"_s << 0.0;
}

void TestTextNormalizer::similarity()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(double, score);
    QCOMPARE(orvenna::similarity(a, b), score);
    QCOMPARE(orvenna::similarity(b, a), score);
}

QTEST_GUILESS_MAIN(TestTextNormalizer)
#include "tst_text_normalizer.moc"
