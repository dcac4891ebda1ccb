#pragma once

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <unistd.h>

// CPU time of processes on this machine, as Linux's /proc tells it.

namespace process_cpu {

// The fields of /proc/<pid>/stat after the command name (which may hold spaces):
// [0] is the state, [1] the parent's id, [11] to [14] utime, stime, cutime, cstime.
inline QList<QByteArray> statFields(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray stat = file.readAll();
    return stat.mid(stat.lastIndexOf(')') + 2).split(' ');
}

inline QString commandLine(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(file.readAll().replace('\0', ' '));
}

inline QList<qint64> allProcesses()
{
    QList<qint64> pids;
    for (const QString &name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const qint64 pid = name.toLongLong(&isPid);
        if (isPid)
            pids.append(pid);
    }
    return pids;
}

// User plus system seconds the process has run; with `reaped`, also those of the
// children it has waited for. 0 for a process that is gone.
inline double seconds(qint64 pid, bool reaped = false)
{
    const QList<QByteArray> f = statFields(pid);
    if (f.size() < 15)
        return 0;
    qint64 ticks = f[11].toLongLong() + f[12].toLongLong();
    if (reaped)
        ticks += f[13].toLongLong() + f[14].toLongLong();
    return double(ticks) / double(sysconf(_SC_CLK_TCK));
}

// Seconds the process's main thread was ready to run but waited for a core that other
// work held (the second figure of /proc/<pid>/schedstat).
inline double waitingSeconds(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/schedstat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return double(file.readAll().split(' ').value(1).toLongLong()) / 1e9;
}

// The first process whose command line holds `text` (and, when `parent` is not 0,
// whose parent is `parent`); 0 when there is none.
inline qint64 find(const QString &text, qint64 parent = 0)
{
    for (const qint64 pid : allProcesses()) {
        if (parent != 0 && statFields(pid).value(1).toLongLong() != parent)
            continue;
        if (pid != getpid() && commandLine(pid).contains(text))
            return pid;
    }
    return 0;
}

// A process with every child it has or had, one level down (a database server and
// its backends).
inline double treeSeconds(qint64 pid)
{
    double total = seconds(pid, true);
    for (const qint64 child : allProcesses()) {
        if (statFields(child).value(1).toLongLong() == pid)
            total += seconds(child);
    }
    return total;
}

} // namespace process_cpu
