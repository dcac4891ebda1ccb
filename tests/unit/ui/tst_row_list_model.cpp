/*
 * Exercises the list model in three ways: reading values by role name, following a state provider
 * until the model is destroyed, and changing rows in place by key. Rows enter through setRows or
 * the provider and are read back through roleValue. A QAbstractItemModelTester attached to each
 * model checks that its signals and structure stay consistent as rows change.
 */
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
    // Finds the role number from its name by searching the hash's values. An unknown name gives 0,
    // which is Qt::DisplayRole, and not an error.
    return model.data(model.index(row, 0), model.roleNames().key(role));
}

} // namespace

// The list model every screen shows its lists with.
class TestRowListModel : public QObject {
    Q_OBJECT

private slots:
    void rowsAreReadByRoleName();
    void followsAProviderUntilDestroyed();
    void rowsChangeInPlaceByKey_data();
    void rowsChangeInPlaceByKey();
};

void TestRowListModel::rowsAreReadByRoleName()
{
    RowListModel model({"title", "done"});
    // Attached before the rows are set, so that it sees the changes; in this mode a broken model
    // rule is reported as a test failure.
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
    // Each column pairs a role name with a function that reads its value from a Dish. The model is
    // on the heap so that it can be destroyed before the state it follows.
    auto model = std::make_unique<RecordListModel<Dish>>(QList<RecordListModel<Dish>::Column>{
        {"name", [](const Dish &dish) { return dish.name; }},
        {"price", [](const Dish &dish) { return dish.price; }},
    });
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Following fills the model at once with the provider's current value, so one row is there
    // before any further change. The last function picks the list to show, here the whole value.
    model->follow(state, dishesProvider, {}, [](const QList<Dish> &dishes) { return dishes; });
    QCOMPARE(model->count(), 1);
    QCOMPARE(roleValue(*model, 0, "price").toDouble(), 12.5);

    state.set(dishesProvider, {{u"Carbonara"_s, 12.5}, {u"Tiramisù"_s, 6.0}});
    QCOMPARE(model->count(), 2);
    QCOMPARE(roleValue(*model, 1, "name").toString(), u"Tiramisù"_s);

    // A model that is gone no longer listens.
    model.reset();
    // The check is that this call returns normally: a subscription that outlived the model would
    // reach a destroyed object.
    state.set(dishesProvider, {});
}

void TestRowListModel::rowsChangeInPlaceByKey_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::newRow("one arrives in the middle") << QStringList{u"a"_s, u"c"_s} << QStringList{u"a"_s, u"b"_s, u"c"_s};
    QTest::newRow("one leaves") << QStringList{u"a"_s, u"b"_s, u"c"_s} << QStringList{u"a"_s, u"c"_s};
    QTest::newRow("reversed") << QStringList{u"a"_s, u"b"_s, u"c"_s} << QStringList{u"c"_s, u"b"_s, u"a"_s};
    QTest::newRow("all new") << QStringList{u"a"_s, u"b"_s} << QStringList{u"x"_s, u"y"_s, u"z"_s};
    // One of the two rows with key a has to go, while the other ends up behind b.
    QTest::newRow("a key twice, then once") << QStringList{u"a"_s, u"a"_s, u"b"_s} << QStringList{u"b"_s, u"a"_s};
    QTest::newRow("emptied") << QStringList{u"a"_s, u"b"_s} << QStringList{};
}

void TestRowListModel::rowsChangeInPlaceByKey()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    // The prefix changes the label while the key stays, so a kept row must also have its data
    // refreshed: "old a" becomes "new a".
    const auto rowsOf = [](const QStringList &keys, const QString &label) {
        QList<RowListModel::Row> rows;
        for (const QString &key : keys)
            rows.append({key, label + key});
        return rows;
    };
    RowListModel model({"key", "label"});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setRows(rowsOf(before, u"old "_s));
    // Persistent indexes follow their rows through inserts, moves and removals, and turn invalid
    // when the row is removed. They must be taken before the second setRows to show which rows
    // survived it.
    QList<QPersistentModelIndex> kept;
    for (int row = 0; row < model.count(); ++row)
        kept.append(model.index(row));
    // Created after the first fill, so only resets caused by the second one are counted.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    model.setRows(rowsOf(after, u"new "_s));
    QCOMPARE(resets.size(), 0);
    QCOMPARE(model.count(), after.size());
    for (int row = 0; row < model.count(); ++row) {
        QCOMPARE(roleValue(model, row, "key").toString(), after.at(row));
        QCOMPARE(roleValue(model, row, "label").toString(), u"new "_s + after.at(row));
    }
    // A row still listed is the same row, wherever it went.
    for (int row = 0; row < kept.size(); ++row) {
        // A row may vanish only if its key is now listed fewer times. Going from a, a, b to b, a,
        // one a may be lost because 1 < 2, but b must survive because 1 < 1 is false.
        if (kept.at(row).isValid())
            QCOMPARE(kept.at(row).data(model.roleNames().key("key")).toString(), before.at(row));
        else
            QVERIFY(after.count(before.at(row)) < before.count(before.at(row)));
    }
}

QTEST_GUILESS_MAIN(TestRowListModel)
#include "tst_row_list_model.moc"
