#include "features/speech/domain/menu_matcher.h"

#include <QTest>

using namespace orvenna;
using namespace Qt::StringLiterals;

namespace {

MenuItem dish(const QString &id, const QString &name, bool active = true, bool available = true)
{
    MenuItem item;
    item.id = id;
    item.name = name;
    item.active = active;
    item.available = available;
    return item;
}

const QList<MenuItem> kMenu{
    dish(u"carbonara"_s, u"Spaghetti alla Carbonara"_s),
    dish(u"margherita"_s, u"Pizza Margherita"_s),
    dish(u"acqua"_s, u"Acqua naturale"_s),
};

} // namespace

class TestMenuMatcher : public QObject {
    Q_OBJECT

private slots:
    void matchMenuItem_data();
    void matchMenuItem();
};

void TestMenuMatcher::matchMenuItem_data()
{
    QTest::addColumn<QList<MenuItem>>("menu");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("expectedId"); // empty: no match
    QTest::addColumn<double>("score");

    QTest::newRow("exact") << kMenu << u"Pizza Margherita!"_s << u"margherita"_s << 1.0;
    QTest::newRow("all name words, any order") << kMenu << u"carbonara spaghetti alla"_s << u"carbonara"_s << 0.86;
    QTest::newRow("only name words, one missing") << kMenu << u"spaghetti carbonara"_s << u"carbonara"_s << 0.82;
    QTest::newRow("two words swapped") << kMenu << u"naturale acqua"_s << u"acqua"_s << 0.86;
    QTest::newRow("just above the threshold") << kMenu << u"margherite"_s << u"margherita"_s << 1.0 - 7.0 / 16.0;
    QTest::newRow("unknown dish") << kMenu << u"birre"_s << QString() << 0.0;
    QTest::newRow("empty query") << kMenu << QString() << QString() << 0.0;
    QTest::newRow("punctuation query") << kMenu << u"?!"_s << QString() << 0.0;
    QTest::newRow("empty menu") << QList<MenuItem>() << u"carbonara"_s << QString() << 0.0;

    const QList<MenuItem> archived{dish(u"old"_s, u"Carbonara"_s, false), dish(u"new"_s, u"Carbonara al tartufo"_s)};
    QTest::newRow("inactive never returned") << archived << u"carbonara"_s << u"new"_s << 0.92;
    QTest::newRow("only inactive") << archived.mid(0, 1) << u"carbonara"_s << QString() << 0.0;
    QTest::newRow("unavailable still matched")
        << QList<MenuItem>{dish(u"sold-out"_s, u"Carbonara"_s, true, false)} << u"carbonara"_s << u"sold-out"_s << 1.0;

    const QList<MenuItem> beers{dish(u"media"_s, u"Birra media"_s), dish(u"piccola"_s, u"Birra piccola"_s)};
    QTest::newRow("tie goes to the earlier dish") << beers << u"birra"_s << u"media"_s << 0.92;

    // 20 letters against 20 letters: 9 edits give exactly 0.55, 10 give 0.50.
    const QList<MenuItem> letters{dish(u"letters"_s, u"abcdefghijklmnopqrst"_s)};
    QTest::newRow("exactly at the threshold") << letters << u"abcdefghijkvvvvvvvvv"_s << u"letters"_s << 0.55;
    QTest::newRow("below the threshold") << letters << u"abcdefghijvvvvvvvvvv"_s << QString() << 0.0;

    // «di» and «re» are too short to count: without a boost this scores 0.2.
    QTest::newRow("short words give no boost")
        << QList<MenuItem>{dish(u"short"_s, u"Di Re"_s)} << u"re di"_s << QString() << 0.0;
}

void TestMenuMatcher::matchMenuItem()
{
    QFETCH(QList<MenuItem>, menu);
    QFETCH(QString, query);
    QFETCH(QString, expectedId);
    QFETCH(double, score);

    const std::optional<MenuMatch> match = orvenna::matchMenuItem(query, menu);
    if (expectedId.isEmpty()) {
        QVERIFY2(!match, qPrintable(match ? match->item.name : QString()));
        return;
    }
    QVERIFY(match);
    QCOMPARE(match->item.id, expectedId);
    QCOMPARE(match->score, score);
}

QTEST_GUILESS_MAIN(TestMenuMatcher)
#include "tst_menu_matcher.moc"
