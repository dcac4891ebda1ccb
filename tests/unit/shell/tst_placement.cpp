#include "core/router/routes.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace orvenna;
using namespace Qt::StringLiterals;

// Where things live, checked over the source tree: a feature's providers in its
// application/<feature>_providers files, the shared sync ones in data/sync, every
// screen of a route in the presentation of the feature the route names, and no route
// path written in a screen.
class TestPlacement : public QObject {
    Q_OBJECT

private slots:
    void providersSitInTheirFeature();
    void screensSitInTheirFeature();
    void screensSpellNoPath();

private:
    static QString app() { return QStringLiteral(ORVENNA_APP_DIR); }
};

void TestPlacement::providersSitInTheirFeature()
{
    // A provider declared in a header, or defined in a source.
    static const QRegularExpression provider(uR"(^(extern )?const \w*Provider<.*> \w+[;(])"_s,
        QRegularExpression::MultilineOption);
    static const QRegularExpression allowed(
        uR"(^(features/(\w+)/application/\2_providers|data/sync/sync_providers|core/\w+/\w+_providers)\.(h|cpp)$)"_s);
    int files = 0;
    QDirIterator sources(app(), {u"*.h"_s, u"*.cpp"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (sources.hasNext()) {
        const QString path = sources.next();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        if (!provider.match(QString::fromUtf8(file.readAll())).hasMatch())
            continue;
        const QString relative = path.mid(app().size() + 1);
        QVERIFY2(allowed.match(relative).hasMatch(), qPrintable(relative + u" declares a provider"_s));
        ++files;
    }
    QVERIFY(files > 10); // the tree was found and read
}

void TestPlacement::screensSitInTheirFeature()
{
    QList<Screen> screens{notFoundScreen()};
    for (const Route &route : routes()) {
        screens.append(route.screen);
        for (const DepartmentTab &tab : route.tabs)
            screens.append(tab.screen);
    }
    for (const Screen &screen : screens)
        QVERIFY2(QFile::exists(app() + u'/' + screen.sourcePath()), qPrintable(screen.sourcePath() + u" is missing"_s));
}

void TestPlacement::screensSpellNoPath()
{
    // Screens open pages by their enum; a path written in QML escapes the route table.
    int files = 0;
    QDirIterator screens(app(), {u"*.qml"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (screens.hasNext()) {
        const QString path = screens.next();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        for (const Route &route : routes()) {
            const bool spelt = text.contains(u'"' + route.path + u'"') || text.contains(u'"' + route.path + u'?');
            QVERIFY2(!spelt, qPrintable(path.mid(app().size() + 1) + u" spells "_s + route.path));
        }
        ++files;
    }
    QVERIFY(files > 10);
}

QTEST_GUILESS_MAIN(TestPlacement)
#include "tst_placement.moc"
