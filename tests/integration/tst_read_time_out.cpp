// A reader's statement still running after the reader's time-out ends with 57014 on
// either engine, alone or inside a snapshot, and the reader answers the next read: no
// read holds a reader thread for long.

#include "store/database.h"

#include <QTemporaryDir>
#include <QTest>

using namespace orvenna::server;
using namespace Qt::StringLiterals;

class TstReadTimeOut : public QObject {
    Q_OBJECT

private slots:
    void aLongReadEndsAndTheReaderGoesOn_data()
    {
        QTest::addColumn<bool>("inSnapshot");
        QTest::newRow("statement alone") << false;
        QTest::newRow("inside a snapshot") << true;
    }

    void aLongReadEndsAndTheReaderGoesOn()
    {
        QFETCH(bool, inSnapshot);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // With ORVENNA_TEST_POSTGRES the throwaway cluster's own database: only read here.
        const QString postgres = qEnvironmentVariable("ORVENNA_TEST_POSTGRES");
        const std::unique_ptr<Database> writer
            = Database::open(postgres.isEmpty() ? dir.filePath(u"db.sqlite"_s) : postgres, dir.path());
        const std::unique_ptr<Database> reader = writer->openReader(std::chrono::milliseconds(100));
        // Seconds of work, many times the time-out, on either engine.
        const QString longRead = reader->dialect() == Dialect::postgres
            ? u"SELECT pg_sleep(20)"_s
            : u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000000000) "
              "SELECT count(*) FROM n"_s;

        if (inSnapshot)
            reader->beginSnapshot();
        try {
            reader->exec(longRead);
            QFAIL("the long read ran to its end");
        } catch (const SqlError &error) {
            QCOMPARE(error.sqlState(), u"57014"_s);
        }
        if (inSnapshot)
            reader->rollback();
        QCOMPARE(reader->exec(u"SELECT 1 + 1"_s).scalar().toInt(), 2);
    }
};

QTEST_GUILESS_MAIN(TstReadTimeOut)
#include "tst_read_time_out.moc"
