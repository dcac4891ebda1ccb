#include "core/router/routes.h"
#include "shell/program.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>

#include <memory>

using namespace orvenna;
using namespace Qt::StringLiterals;

// Every route and every department tab opens a screen that the program carries and
// that compiles: a route without a page fails here, not in front of a user.
class TestRouteScreens : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void screenCompiles_data();
    void screenCompiles();

private:
    std::unique_ptr<Program> m_program;
};

void TestRouteScreens::initTestCase()
{
    // The program registers its QML modules; without a backend it loads no page itself.
    m_program = std::make_unique<Program>(nullptr);
}

void TestRouteScreens::cleanupTestCase()
{
    m_program.reset();
}

void TestRouteScreens::screenCompiles_data()
{
    QTest::addColumn<QUrl>("screen");
    QTest::newRow("not found") << notFoundScreen().url();
    for (const Route &route : routes()) {
        QTest::newRow(qPrintable(route.path)) << route.screen.url();
        for (const DepartmentTab &tab : route.tabs)
            QTest::addRow("%s tab %s", qPrintable(route.path), qPrintable(tab.label)) << tab.screen.url();
    }
}

void TestRouteScreens::screenCompiles()
{
    QFETCH(QUrl, screen);
    QQmlEngine engine;
    engine.addImportPath(u"qrc:/qt/qml"_s);
    QQmlComponent component(&engine, screen);
    QVERIFY2(component.isReady(), qPrintable(component.errorString()));
}

QTEST_MAIN(TestRouteScreens)
#include "tst_route_screens.moc"
