#pragma once

// A kelbo-peer process whose events go to a file rather than a pipe, so that a member printing
// thousands of events under a flood never blocks on a reader that is busy elsewhere. Events are read
// back from the file on demand; only the ones asked for are looked at.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QThread>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <unistd.h>

class FilePeer {
public:
    FilePeer(QString network, QString workgroup, QString eventFile)
        : network_(std::move(network))
        , workgroup_(std::move(workgroup))
        , eventFile_(std::move(eventFile))
    {
    }
    ~FilePeer()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(2000);
        }
    }
    FilePeer(const FilePeer&) = delete;
    FilePeer& operator=(const FilePeer&) = delete;

    static QString PeerPath()
    {
        return qEnvironmentVariable("KELBO_BIN_DIR") + QStringLiteral("/kelbo-peer");
    }

    bool Start(const QString& name, const QStringList& args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KELBO_NETWORK"), network_);
        env.insert(QStringLiteral("KELBO_WORKGROUP"), workgroup_);
        env.remove(QStringLiteral("KELBO_COMPUTERNAME"));
        process_.setProcessEnvironment(env);
        process_.setStandardOutputFile(eventFile_);
        process_.setStandardErrorFile(eventFile_ + QStringLiteral(".err"));
        process_.start(
            PeerPath(), QStringList {QStringLiteral("--json"), QStringLiteral("--name"), name} + args);
        return process_.waitForStarted(5000);
    }

    void Send(const QString& line)
    {
        process_.write(line.toUtf8() + '\n');
        process_.waitForBytesWritten(1000);
    }

    bool Running() const { return process_.state() == QProcess::Running; }
    qint64 Pid() const { return process_.processId(); }
    QProcess& Process() { return process_; }

    // Reads events from where the last call stopped until one matches; false after timeoutMs.
    bool WaitFor(const std::function<bool(const QJsonObject&)>& match, int timeoutMs = 5000)
    {
        QDeadlineTimer deadline(timeoutMs);
        QFile file(eventFile_);
        for (;;) {
            if (file.isOpen() || file.open(QIODevice::ReadOnly)) {
                file.seek(offset_);
                pending_ += file.readAll();
                offset_ = file.pos();
                qsizetype end;
                while ((end = pending_.indexOf('\n')) >= 0) {
                    const QByteArray line = pending_.left(end);
                    pending_.remove(0, end + 1);
                    const QJsonDocument doc = QJsonDocument::fromJson(line);
                    if (doc.isObject() && match(doc.object()))
                        return true;
                }
            }
            if (deadline.hasExpired())
                return false;
            QThread::msleep(20);
        }
    }

    bool WaitForEvent(const QString& kind, int timeoutMs = 5000)
    {
        return WaitFor(
            [&](const QJsonObject& e) { return e.value(QStringLiteral("event")).toString() == kind; },
            timeoutMs);
    }

private:
    QString network_;
    QString workgroup_;
    QString eventFile_;
    QProcess process_;
    qint64 offset_ = 0;
    QByteArray pending_;
};

// The resident memory of a process in KiB (VmRSS), or -1 when it cannot be read.
inline long ResidentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Datagrams the kernel dropped at a process's IPv4 UDP sockets because their receive buffers were full,
// summed from /proc/net/udp over the sockets the process holds open; 0 when nothing can be read.
inline std::uint64_t SocketDrops(qint64 pid)
{
    std::set<QByteArray> inodes;
    const QString fdDir = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString& fd : QDir(fdDir).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[64] = {};
        const QByteArray path = (fdDir + QLatin1Char('/') + fd).toLocal8Bit();
        const ssize_t n = ::readlink(path.constData(), target, sizeof target - 1);
        const QByteArray link(target, n > 0 ? n : 0);
        if (link.startsWith("socket:[") && link.endsWith(']'))
            inodes.insert(link.mid(8, link.size() - 9));
    }
    QFile table(QStringLiteral("/proc/net/udp"));
    if (!table.open(QIODevice::ReadOnly))
        return 0;
    std::uint64_t drops = 0;
    // sl local rem st queues timer retrnsmt uid timeout inode ref pointer drops
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 13 && inodes.count(fields[9]) > 0)
            drops += fields[12].toULongLong();
    }
    return drops;
}

// A member's event: a text with this text, or a member entry of this name and icon.
inline std::function<bool(const QJsonObject&)> IsText(const QString& text)
{
    return [=](const QJsonObject& e) {
        return e.value("event").toString() == "text" && e.value("text").toString() == text;
    };
}
inline std::function<bool(const QJsonObject&)> IsMember(const QString& name, int icon)
{
    return [=](const QJsonObject& e) {
        return e.value("event").toString() == "member" && e.value("name").toString() == name
            && e.value("icon").toInt() == icon;
    };
}
inline std::function<bool(const QJsonObject&)> IsDraw(int x0, int y0, int x1, int y1)
{
    return [=](const QJsonObject& e) {
        return e.value("event").toString() == "draw" && e.value("x0").toInt() == x0
            && e.value("y0").toInt() == y0 && e.value("x1").toInt() == x1 && e.value("y1").toInt() == y1;
    };
}
