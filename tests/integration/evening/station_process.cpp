#include "station_process.h"

#include <QTest>

StationProcess::StationProcess(QString name, const QElapsedTimer &clock)
    : m_name(std::move(name))
    , m_clock(clock)
{
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { read(); });
    // Read as it comes, so that a talkative station never blocks on a full pipe.
    QObject::connect(&m_process, &QProcess::readyReadStandardError, [this] {
        m_errors = (m_errors + m_process.readAllStandardError()).right(8000);
    });
}

StationProcess::~StationProcess()
{
    quit();
}

bool StationProcess::start(const QString &role, const QProcessEnvironment &environment)
{
    m_process.setProcessEnvironment(environment);
    m_process.start(QStringLiteral(ORVENNA_EVENING_STATION), {role});
    return m_process.waitForStarted(10000);
}

void StationProcess::send(const QString &command)
{
    m_process.write(command.toUtf8() + '\n');
}

void StationProcess::read()
{
    m_partial.append(m_process.readAllStandardOutput());
    qsizetype end;
    while ((end = m_partial.indexOf('\n')) >= 0) {
        m_lines.append({m_clock.elapsed(), QString::fromUtf8(m_partial.left(end))});
        m_partial.remove(0, end + 1);
    }
}

std::optional<StationProcess::Line> StationProcess::waitFor(
    const std::function<bool(const QString &)> &test, int timeoutMs, qsizetype from)
{
    std::optional<Line> found;
    (void)QTest::qWaitFor(
        [&] {
            read();
            for (qsizetype i = from; i < m_lines.size() && !found; ++i) {
                if (test(m_lines[i].text))
                    found = m_lines[i];
            }
            return found || m_process.state() != QProcess::Running;
        },
        timeoutMs);
    return found;
}

QByteArray StationProcess::errors()
{
    m_errors = (m_errors + m_process.readAllStandardError()).right(8000);
    return m_name.toUtf8() + ": " + m_errors;
}

void StationProcess::quit()
{
    if (m_process.state() == QProcess::Running) {
        send(QStringLiteral("quit"));
        if (!m_process.waitForFinished(10000))
            m_process.kill();
    }
}
