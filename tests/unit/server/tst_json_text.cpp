// Reads write their JSON straight from the rows; what they write must be exactly what
// the decoded value would serialise to, for every column type and awkward text.

#include "rest/json_text.h"
#include "rest/row_codec.h"
#include "store/database.h"

#include <QTemporaryDir>
#include <QTest>

using namespace orvenna::server;
using namespace Qt::StringLiterals;

class TstJsonText : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_db = Database::open(QString(), m_dir.path());
    }

    void matchesTheDecodedValue_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("stored");
        const auto text = [](const char *tag, const QString &value) {
            QTest::newRow(tag) << int(ColumnType::text) << QVariant(value);
        };
        text("plain", u"Margherita"_s);
        text("quote and backslash", u"il \"vero\" C:\\forno"_s);
        text("control characters", u"riga\nriga\ttab\r\u0001\u001f\b\f"_s);
        text("accents and emoji", u"caffè € 😀"_s);
        text("empty", QString());
        QTest::newRow("uuid") << int(ColumnType::uuid) << QVariant(u"0b7c3c3e-8d1f-4f59-9a3e-2a1c5d6e7f80"_s);
        QTest::newRow("null") << int(ColumnType::text) << QVariant();
        QTest::newRow("integer") << int(ColumnType::integer) << QVariant(qlonglong(-9007199254740993));
        QTest::newRow("whole real") << int(ColumnType::real) << QVariant(10.0);
        QTest::newRow("fraction") << int(ColumnType::real) << QVariant(0.1);
        QTest::newRow("third") << int(ColumnType::real) << QVariant(1.0 / 3);
        QTest::newRow("large real") << int(ColumnType::real) << QVariant(1e21);
        QTest::newRow("true") << int(ColumnType::boolean) << QVariant(1);
        QTest::newRow("false") << int(ColumnType::boolean) << QVariant(0);
        QTest::newRow("json") << int(ColumnType::json) << QVariant(u"{\"b\":[1,2.5,\"x\"],\"a\":null}"_s);
        QTest::newRow("bad json") << int(ColumnType::json) << QVariant(u"{non json"_s);
    }

    void matchesTheDecodedValue()
    {
        QFETCH(int, type);
        QFETCH(QVariant, stored);
        const Column column{u"c"_s, ColumnType(type)};
        const QVariant read = m_db->exec(u"SELECT ?"_s, {stored}).scalar();
        QByteArray written;
        m_db->each(u"SELECT ?"_s, {stored}, [&](const RowCursor &row) { appendJsonValue(written, row, 0, column); });
        QCOMPARE(QString::fromUtf8(written), jsonText(decodeValue(read, column)));
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Database> m_db;
};

QTEST_GUILESS_MAIN(TstJsonText)
#include "tst_json_text.moc"
