#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <functional>
#include <optional>

// A machine of the restaurant run as a process of its own (evening_station), and what it
// printed, each line with the moment it arrived on the common clock the caller gives.
class StationProcess {
public:
    struct Line {
        qint64 atMs;
        QString text;
    };

    StationProcess(QString name, const QElapsedTimer &clock);
    ~StationProcess();

    // Starts the station as `role` ("kitchen" or "dining") with its settings.
    bool start(const QString &role, const QProcessEnvironment &environment);
    void send(const QString &command);
    // Waits, keeping this process's event loop turning, for a line from `from` on that
    // passes `test`; the first such line, or nothing when the time ran out or the
    // station ended.
    std::optional<Line> waitFor(const std::function<bool(const QString &)> &test, int timeoutMs, qsizetype from = 0);
    // Everything printed so far.
    const QList<Line> &lines() const { return m_lines; }
    // What the station printed on its error output, for a failure's message.
    QByteArray errors();
    void quit();

private:
    void read();

    QString m_name;
    const QElapsedTimer &m_clock;
    QProcess m_process;
    QByteArray m_partial;
    QByteArray m_errors;
    QList<Line> m_lines;
};
