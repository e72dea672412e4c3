#pragma once

// The memory of a process tree, read from /proc: a benchmark's program with every process it
// started (a web engine's helpers, their renderers).

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QString>

// A process and all its descendants, the process first.
inline QList<qint64> treePids(qint64 root)
{
    QHash<qint64, QList<qint64>> children;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold spaces and parentheses.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            children[fields.at(1).toLongLong()].append(pid);
    }
    QList<qint64> tree;
    QList<qint64> pending{root};
    while (!pending.isEmpty()) {
        const qint64 pid = pending.takeLast();
        pending += children.value(pid);
        tree.append(pid);
    }
    return tree;
}

// The Pss of a process and all its descendants, in kB, and how many they are; with
// anonymousKb, also their anonymous memory (the heaps, thread stacks and other allocations),
// which unlike the Pss (and the private part) of the libraries they map does not move with the
// other programs running on the machine. With descendants false, the process alone.
inline qint64 treePssKb(qint64 root, int *processes, qint64 *anonymousKb = nullptr,
                        qint64 *residentKb = nullptr, bool descendants = true)
{
    qint64 total = 0;
    *processes = 0;
    for (const qint64 pid : descendants ? treePids(root) : QList<qint64>{root}) {
        QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
        if (!rollup.open(QIODevice::ReadOnly))
            continue;
        ++*processes;
        for (const QByteArray &line : rollup.readAll().split('\n')) {
            const qint64 kb
                = line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toLongLong();
            if (line.startsWith("Pss:"))
                total += kb;
            else if (anonymousKb && line.startsWith("Anonymous:"))
                *anonymousKb += kb;
            else if (residentKb && line.startsWith("Rss:"))
                *residentKb += kb;
        }
    }
    return total;
}
