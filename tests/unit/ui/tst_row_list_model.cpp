#include "shared/ui/row_list_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace orvenna;
using namespace Qt::StringLiterals;

namespace {

struct Dish {
    QString name;
    double price;
};

const StateProvider<QList<Dish>> dishesProvider([](Ref) { return QList<Dish>(); });

QVariant roleValue(const QAbstractItemModel &model, int row, const QByteArray &role)
{
    return model.data(model.index(row, 0), model.roleNames().key(role));
}

} // namespace

// The list model every screen shows its lists with.
class TestRowListModel : public QObject {
    Q_OBJECT

private slots:
    void rowsAreReadByRoleName();
    void followsAProviderUntilDestroyed();
};

void TestRowListModel::rowsAreReadByRoleName()
{
    RowListModel model({"title", "done"});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy count(&model, &RowListModel::countChanged);
    model.setRows({{u"Crea i tavoli"_s, true}, {u"Prepara il menu"_s, false}});
    QCOMPARE(model.count(), 2);
    QCOMPARE(count.size(), 1);
    QCOMPARE(roleValue(model, 1, "title").toString(), u"Prepara il menu"_s);
    QCOMPARE(roleValue(model, 0, "done").toBool(), true);
    // Same number of rows: the rows change, the count does not.
    model.setRows({{u"Invita il personale"_s, false}, {u"Invia il primo ordine"_s, true}});
    QCOMPARE(count.size(), 1);
    QCOMPARE(roleValue(model, 0, "title").toString(), u"Invita il personale"_s);
    // Out of range asks get nothing, and no row has children.
    QVERIFY(!model.data(model.index(0, 0), Qt::UserRole + 5).isValid());
    QCOMPARE(model.rowCount(model.index(0, 0)), 0);
    model.setRows({});
    QCOMPARE(model.count(), 0);
}

void TestRowListModel::followsAProviderUntilDestroyed()
{
    ProviderContainer state;
    state.set(dishesProvider, {{u"Carbonara"_s, 12.5}});
    auto model = std::make_unique<RecordListModel<Dish>>(QList<RecordListModel<Dish>::Column>{
        {"name", [](const Dish &dish) { return dish.name; }},
        {"price", [](const Dish &dish) { return dish.price; }},
    });
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    model->follow(state, dishesProvider, {}, [](const QList<Dish> &dishes) { return dishes; });
    QCOMPARE(model->count(), 1);
    QCOMPARE(roleValue(*model, 0, "price").toDouble(), 12.5);

    state.set(dishesProvider, {{u"Carbonara"_s, 12.5}, {u"Tiramisù"_s, 6.0}});
    QCOMPARE(model->count(), 2);
    QCOMPARE(roleValue(*model, 1, "name").toString(), u"Tiramisù"_s);

    // A model that is gone no longer listens.
    model.reset();
    state.set(dishesProvider, {});
}

QTEST_GUILESS_MAIN(TestRowListModel)
#include "tst_row_list_model.moc"
