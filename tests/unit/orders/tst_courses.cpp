#include "features/orders/domain/course.h"
#include "features/orders/domain/order.h"
#include "features/orders/domain/order_draft.h"

#include <QJsonArray>
#include <QTest>

Q_DECLARE_METATYPE(orvenna::Course)

using namespace orvenna;
using namespace Qt::StringLiterals;

// Courses: what a category's name gives, what goes at once, what waits, and how a line
// reads and writes its course.
class TestCourses : public QObject {
    Q_OBJECT

private slots:
    void courseOfCategory_data();
    void courseOfCategory();
    void firedOnArrival_data();
    void firedOnArrival();
    void spokenCourses();
    void waitingLinesAsRead();
    void draftLineSendsOnlyAChosenCourse();
};

void TestCourses::courseOfCategory_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<Course>("course");
    QTest::newRow("antipasti") << u"Antipasti di mare"_s << Course::antipasti;
    QTest::newRow("primi piatti") << u"Primi piatti"_s << Course::primi;
    QTest::newRow("pasta fresca") << u"Pasta fresca"_s << Course::primi;
    QTest::newRow("risotti") << u"Risotti"_s << Course::primi;
    QTest::newRow("secondi") << u"Secondi di carne"_s << Course::secondi;
    QTest::newRow("dolci") << u"DOLCI"_s << Course::dolci;
    QTest::newRow("dessert") << u"Dessert"_s << Course::dolci;
    QTest::newRow("vini") << u"Vini rossi"_s << Course::bevande;
    QTest::newRow("birre") << u"Birre artigianali"_s << Course::bevande;
    QTest::newRow("caffetteria") << u"Caffetteria"_s << Course::bevande;
    QTest::newRow("a word inside another is no course") << u"Primizie"_s << Course::secondi;
    QTest::newRow("pizze tell nothing: secondi") << u"Pizze"_s << Course::secondi;
    QTest::newRow("no category") << QString() << Course::secondi;
}

void TestCourses::courseOfCategory()
{
    QFETCH(QString, category);
    QFETCH(Course, course);
    QCOMPARE(courseForCategory(category), course);
}

void TestCourses::firedOnArrival_data()
{
    QTest::addColumn<QList<Course>>("order");
    QTest::addColumn<QList<bool>>("fired");
    QTest::newRow("the first course and drinks go")
        << QList<Course>{Course::secondi, Course::primi, Course::bevande, Course::dolci}
        << QList<bool>{false, true, true, false};
    QTest::newRow("one course goes whole") << QList<Course>{Course::secondi, Course::secondi}
                                           << QList<bool>{true, true};
    QTest::newRow("drinks alone go") << QList<Course>{Course::bevande} << QList<bool>{true};
}

void TestCourses::firedOnArrival()
{
    QFETCH(QList<Course>, order);
    QFETCH(QList<bool>, fired);
    for (qsizetype i = 0; i < order.size(); ++i)
        QCOMPARE(orvenna::firedOnArrival(order.at(i), order), fired.at(i));
}

void TestCourses::spokenCourses()
{
    QCOMPARE(spokenCourse(u"secondo"_s), Course::secondi);
    QCOMPARE(spokenCourse(u"antipasti"_s), Course::antipasti);
    QCOMPARE(spokenCourse(u"dessert"_s), Course::dolci);
    QCOMPARE(spokenCourse(u"bibite"_s), Course::bevande);
    QCOMPARE(spokenCourse(u"carbonara"_s), std::nullopt);
    for (const Course course : allCourses())
        QCOMPARE(parseCourse(courseWire(course)), course);
    QCOMPARE(parseCourse(u"secondi"_s), std::nullopt); // wire texts are upper case
}

void TestCourses::waitingLinesAsRead()
{
    const QJsonObject order{{u"id"_s, u"o"_s}, {u"restaurant_id"_s, u"r"_s}, {u"table_id"_s, u"t"_s},
        {u"created_at"_s, u"2026-12-18T20:00:00.000Z"_s},
        {u"order_items"_s,
            QJsonArray{
                QJsonObject{{u"id"_s, u"a"_s}, {u"order_id"_s, u"o"_s}, {u"course"_s, u"PRIMI"_s},
                    {u"fired_at"_s, u"2026-12-18T20:00:00.000Z"_s}},
                QJsonObject{{u"id"_s, u"b"_s}, {u"order_id"_s, u"o"_s}, {u"course"_s, u"DOLCI"_s},
                    {u"fired_at"_s, QJsonValue()}},
                QJsonObject{{u"id"_s, u"c"_s}, {u"order_id"_s, u"o"_s}, {u"course"_s, u"SECONDI"_s},
                    {u"fired_at"_s, QJsonValue()}},
                // A backend without courses: made at once, a primo.
                QJsonObject{{u"id"_s, u"d"_s}, {u"order_id"_s, u"o"_s}},
            }},
        {u"kitchen_departures"_s,
            QJsonArray{QJsonObject{{u"created_at"_s, u"2026-12-18T20:10:00.000Z"_s},
                           {u"delivered_at"_s, u"2026-12-18T20:12:00.000Z"_s}},
                QJsonObject{{u"created_at"_s, u"2026-12-18T20:20:00.000Z"_s}, {u"delivered_at"_s, QJsonValue()}}}}};
    const Order parsed = Order::fromMap(order);
    QCOMPARE(parsed.heldItems().size(), 2);
    QCOMPARE(parsed.firedItems().size(), 2);
    QCOMPARE(parsed.items.at(3).course, Course::primi);
    QCOMPARE(parsed.nextHeldCourse(), Course::secondi);
    QCOMPARE(parsed.outgoingSince, QDateTime(QDate(2026, 12, 18), QTime(20, 20), Qt::UTC).toLocalTime());
}

void TestCourses::draftLineSendsOnlyAChosenCourse()
{
    const MenuCatalog catalog{.categories = {{.id = u"c"_s, .name = u"Dolci"_s}},
        .items = {{.id = u"d"_s, .categoryId = u"c"_s, .name = u"Tiramisù"_s}}};
    DraftLine line{.menuItem = catalog.items.first()};
    QVERIFY(!line.toOrderItemJson().contains(u"course"_s));
    QCOMPARE(line.courseIn(catalog), Course::dolci);
    line.course = Course::antipasti;
    QCOMPARE(line.toOrderItemJson().value(u"course"_s).toString(), u"ANTIPASTI"_s);
    QCOMPARE(line.copyWith(3).courseIn(catalog), Course::antipasti);
}

QTEST_GUILESS_MAIN(TestCourses)
#include "tst_courses.moc"
