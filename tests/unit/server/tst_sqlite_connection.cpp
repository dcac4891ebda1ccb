// The server keeps its SQLite statements prepared between calls; a kept statement must
// behave like a fresh one whatever ran before it.

#include "store/database.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace orvenna::server;
using namespace Qt::StringLiterals;

class TstSqliteConnection : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_db = Database::open(m_dir.filePath(u"db.sqlite"_s), QString());
        m_db->exec(u"DROP TABLE IF EXISTS t"_s);
        m_db->exec(u"CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE)"_s);
        for (int i = 1; i <= 3; ++i)
            m_db->exec(u"INSERT INTO t (id, name) VALUES (?, ?)"_s, {i, u"n%1"_s.arg(i)});
    }

    void aStatementRunInsideItsOwnRowsReadsItsOwnValues()
    {
        const QString byId = u"SELECT name FROM t WHERE id = ?"_s;
        QStringList seen;
        m_db->each(u"SELECT id FROM t ORDER BY id"_s, {}, [&](const RowCursor &row) {
            m_db->each(byId, {row.integer(0)}, [&](const RowCursor &outer) {
                seen.append(QString::fromUtf8(outer.text(0)));
                // The same text again while the outer run is still on its row.
                seen.append(m_db->exec(byId, {row.integer(0) % 3 + 1}).scalar().toString());
                seen.append(QString::fromUtf8(outer.text(0)));
            });
        });
        QCOMPARE(seen, QStringList({u"n1"_s, u"n2"_s, u"n1"_s, u"n2"_s, u"n3"_s, u"n2"_s, u"n3"_s, u"n1"_s, u"n3"_s}));
    }

    void aFailedRunLeavesTheStatementUsable()
    {
        const QString insert = u"INSERT INTO t (id, name) VALUES (?, ?)"_s;
        try {
            m_db->exec(insert, {9, u"n1"_s});
            QFAIL("a duplicate name was accepted");
        } catch (const SqlError &error) {
            QCOMPARE(error.sqlState(), u"23505"_s);
        }
        QVERIFY_THROWS_EXCEPTION(SqlError, m_db->exec(insert, {10}));
        m_db->exec(insert, {11, u"n11"_s});
        QCOMPARE(m_db->exec(u"SELECT name FROM t WHERE id = ?"_s, {11}).scalar().toString(), u"n11"_s);
        QCOMPARE(m_db->exec(u"SELECT COUNT(*) FROM t"_s).scalar().toInt(), 4);
    }

    void manyDistinctStatementsStillRunCorrectly()
    {
        // More texts than are kept: the oldest are dropped and prepared again when needed.
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < 600; ++i) {
                const QString sql = u"SELECT ? + %1"_s.arg(i);
                QCOMPARE(m_db->exec(sql, {round}).scalar().toLongLong(), qlonglong(i + round));
            }
        }
    }

    void aReaderSeesCommittedRowsOnly()
    {
        const std::unique_ptr<Database> reader = m_db->openReader();
        m_db->begin();
        m_db->exec(u"INSERT INTO t (id, name) VALUES (4, 'n4')"_s);
        QCOMPARE(reader->exec(u"SELECT COUNT(*) FROM t"_s).scalar().toInt(), 3);
        m_db->commit();
        QCOMPARE(reader->exec(u"SELECT COUNT(*) FROM t"_s).scalar().toInt(), 4);
        QVERIFY_THROWS_EXCEPTION(SqlError, reader->exec(u"DELETE FROM t"_s));
    }

    void theLogIsCopiedBackIntoTheDatabaseFile()
    {
        // The log must not grow for ever: its pages reach the database file.
        const QString file = m_dir.filePath(u"db.sqlite"_s);
        const qint64 before = QFileInfo(file).size();
        const QString text(1024, u'x');
        for (int i = 0; i < 1500; ++i)
            m_db->exec(u"INSERT INTO t (id, name) VALUES (?, ?)"_s, {100 + i, text + QString::number(i)});
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(file).size() > before + 1024 * 1024, 10000);
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Database> m_db;
};

QTEST_GUILESS_MAIN(TstSqliteConnection)
#include "tst_sqlite_connection.moc"
