#include "features/auth/domain/password_strength.h"

#include <QTest>

using namespace orvenna;
using namespace Qt::StringLiterals;

class TestPasswordStrength : public QObject {
    Q_OBJECT

private slots:
    void evaluate_data();
    void evaluate();
};

void TestPasswordStrength::evaluate_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("score");
    QTest::addColumn<QString>("label");

    QTest::newRow("empty") << QString() << 0 << u"Troppo corta"_s;
    QTest::newRow("7 chars of every kind") << u"aB3$xY!"_s << 0 << u"Troppo corta"_s;
    QTest::newRow("8 lower") << u"abcdefgh"_s << 1 << u"Debole"_s;
    QTest::newRow("12 lower") << u"abcdefghijkl"_s << 2 << u"Media"_s;
    QTest::newRow("8 with a capital") << u"abcdefgH"_s << 2 << u"Media"_s;
    QTest::newRow("12 mixed case share one point") << u"abcdefghijkL"_s << 2 << u"Media"_s;
    QTest::newRow("mixed case and digit") << u"abcdefG1"_s << 3 << u"Buona"_s;
    QTest::newRow("mixed, digit, symbol") << u"abcdeG1!"_s << 4 << u"Forte"_s;
    QTest::newRow("accented letters count as symbols") << u"èèèèèèèè"_s << 2 << u"Media"_s;
    QTest::newRow("space counts as symbol") << u"abcd efg"_s << 2 << u"Media"_s;
    QTest::newRow("not trimmed") << u"  abcdef"_s << 2 << u"Media"_s;
}

void TestPasswordStrength::evaluate()
{
    QFETCH(QString, password);
    QFETCH(int, score);
    QFETCH(QString, label);
    const PasswordStrength strength = PasswordStrength::evaluate(password);
    QCOMPARE(strength.score, score);
    QCOMPARE(strength.label, label);
}

QTEST_GUILESS_MAIN(TestPasswordStrength)
#include "tst_password_strength.moc"
