#include "store/migrations.h"

#include "store/stored_values.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

// Resources must be initialised from the global namespace.
static void initMigrationResources()
{
    Q_INIT_RESOURCE(migrations);
}

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

// Statements end with ";" at the end of a line; the schema files keep to that.
QStringList statementsOf(const QString &script)
{
    static const QRegularExpression end(u";\\s*(\\n|$)"_s);
    QStringList statements;
    for (const QString &part : script.split(end)) {
        QStringList lines;
        for (const QString &line : part.split(u'\n')) {
            if (!line.trimmed().startsWith(u"--"))
                lines.append(line);
        }
        const QString statement = lines.join(u'\n').trimmed();
        if (!statement.isEmpty())
            statements.append(statement);
    }
    return statements;
}

} // namespace

int migrate(Database &db)
{
    initMigrationResources();
    db.exec(u"CREATE TABLE IF NOT EXISTS schema_migrations (version TEXT PRIMARY KEY, applied_at TEXT NOT NULL)"_s);
    QSet<QString> applied;
    for (const QVariantList &row : db.exec(u"SELECT version FROM schema_migrations"_s).rows)
        applied.insert(row.value(0).toString());

    const QString folder = db.dialect() == Dialect::sqlite ? u":/migrations/sqlite"_s : u":/migrations/postgres"_s;
    QStringList files = QDir(folder).entryList({u"*.sql"_s}, QDir::Files, QDir::Name);
    int count = 0;
    for (const QString &file : files) {
        const QString version = file.section(u'.', 0, 0);
        if (applied.contains(version))
            continue;
        QFile script(folder + u'/' + file);
        if (!script.open(QIODevice::ReadOnly))
            throw SqlError(u"58P01"_s, u"migration %1 cannot be read"_s.arg(file));
        Transaction transaction(db);
        for (const QString &statement : statementsOf(QString::fromUtf8(script.readAll())))
            db.exec(statement);
        db.exec(u"INSERT INTO schema_migrations (version, applied_at) VALUES (?, ?)"_s, {version, timestampNow()});
        transaction.commit();
        ++count;
    }
    return count;
}

} // namespace orvenna::server
