#include "features/menu/domain/dish_form.h"

#include <QTest>

using namespace orvenna;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(std::optional<double>)

// How the menu editor reads the numbers typed into it.
class TestDishForm : public QObject {
    Q_OBJECT

private slots:
    void price_data();
    void price();
    void wholeNumbersAndNames();
};

void TestDishForm::price_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<std::optional<double>>("read");
    QTest::newRow("decimal comma") << u"7,5"_s << std::optional<double>(7.5);
    QTest::newRow("decimal point") << u"12.50"_s << std::optional<double>(12.5);
    QTest::newRow("free") << u"0"_s << std::optional<double>(0.0);
    QTest::newRow("empty") << QString() << std::optional<double>();
    QTest::newRow("below zero") << u"-1"_s << std::optional<double>();
    QTest::newRow("letters") << u"dodici"_s << std::optional<double>();
    QTest::newRow("infinite") << u"inf"_s << std::optional<double>();
}

void TestDishForm::price()
{
    QFETCH(QString, typed);
    QFETCH(std::optional<double>, read);
    QCOMPARE(dish_form::price(typed), read);
}

void TestDishForm::wholeNumbersAndNames()
{
    QCOMPARE(dish_form::priceText(12.5), u"12,50"_s);
    QCOMPARE(dish_form::wholeNumber(u" 15 "_s), std::optional<int>(15));
    QCOMPARE(dish_form::wholeNumber(u"dieci"_s), std::nullopt);
    QCOMPARE(dish_form::wholeNumber(u"7,5"_s), std::nullopt);
    QCOMPARE(dish_form::nameError(u"   "_s), u"Inserisci un nome"_s);
    QCOMPARE(dish_form::nameError(u"Primi"_s), QString());
}

QTEST_GUILESS_MAIN(TestDishForm)
#include "tst_dish_form.moc"
