/*
 * Runs one kelbo-peer child and reads its JSON event stream. Start gives the child this test's
 * network and workgroup and launches it with --json. Send writes lines to its standard input.
 * Collect drains standard output into pending_, splits it at newlines and appends each JSON object
 * to events_, which only grows. The wait methods repeat Collect with reads of up to 100 ms until a
 * condition holds, the time runs out or the process ends. The destructor kills a child that is
 * still running.
 */
#include "peerprocess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>

#include <unistd.h>

PeerProcess::~PeerProcess()
{
    // Only a running child is killed, and the wait for it is at most 2 s.
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(2000);
    }
}

QString PeerProcess::PeerPath()
{
    return qEnvironmentVariable("KELBO_BIN_DIR") + QStringLiteral("/kelbo-peer");
}

// Unsigned arithmetic wraps instead of overflowing. For a pid of 1000 and salt 1: 7919000 + 131 =
// 7919131, mod 40000 is 39131, giving port 59131.
QString PeerProcess::UniqueNetwork(int salt)
{
    // Ports 20000-59999, spread by process id so that parallel tests do not collide.
    const int port = 20000
        + static_cast<int>(
            (static_cast<unsigned>(::getpid()) * 7919u + static_cast<unsigned>(salt) * 131u) % 40000u);
    return QStringLiteral("host:%1").arg(port);
}

bool PeerProcess::Start(const QString& name, const QStringList& args)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KELBO_NETWORK"), network_);
    env.insert(QStringLiteral("KELBO_WORKGROUP"), workgroup_);
    // The child must not inherit the runner's computer name; its name comes from --name.
    env.remove(QStringLiteral("KELBO_COMPUTERNAME"));
    process_.setProcessEnvironment(env);
    process_.start(PeerPath(), QStringList {QStringLiteral("--json"), QStringLiteral("--name"), name} + args);
    // False if the child has not started within 5 s.
    return process_.waitForStarted(5000);
}

void PeerProcess::Send(const QString& line)
{
    // Each line is terminated with a newline. The write waits at most 1 s.
    process_.write(line.toUtf8() + '\n');
    process_.waitForBytesWritten(1000);
}

void PeerProcess::CloseInput()
{
    process_.closeWriteChannel();
}

void PeerProcess::Collect()
{
    pending_.append(process_.readAllStandardOutput());
    qsizetype end;
    // A partial last line stays in pending_ until its newline arrives.
    while ((end = pending_.indexOf('\n')) >= 0) {
        const QByteArray line = pending_.left(end);
        pending_.remove(0, end + 1);
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        // Lines that are not JSON objects are dropped.
        if (doc.isObject())
            events_.push_back(doc.object());
    }
}

bool PeerProcess::WaitFor(const std::function<bool(const QJsonObject&)>& match, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // seen starts at 0, so events collected before the call also count. Each event is tested once
    // per call.
    std::size_t seen = 0;
    for (;;) {
        Collect();
        for (; seen < events_.size(); ++seen)
            if (match(events_[seen]))
                return true;
        if (deadline.hasExpired())
            return false;
        // After the child exits, one more Collect reads its last output before giving up.
        if (process_.state() == QProcess::NotRunning) {
            Collect();
            for (; seen < events_.size(); ++seen)
                if (match(events_[seen]))
                    return true;
            return false;
        }
        process_.waitForReadyRead(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 100)));
    }
}

bool PeerProcess::WaitForEvent(const QString& kind, int timeoutMs)
{
    return WaitFor(
        [&](const QJsonObject& e) { return e.value(QStringLiteral("event")).toString() == kind; }, timeoutMs);
}

bool PeerProcess::WaitForCount(const QString& kind, int count, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        Collect();
        // Counts all events of the kind collected so far, including those from before the call.
        if (static_cast<int>(Events(kind).size()) >= count)
            return true;
        if (deadline.hasExpired() || process_.state() == QProcess::NotRunning)
            return false;
        process_.waitForReadyRead(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 100)));
    }
}

bool PeerProcess::WaitForExit(int timeoutMs)
{
    const bool finished = process_.state() == QProcess::NotRunning || process_.waitForFinished(timeoutMs);
    // Collects after the exit so that the final output is in events_.
    Collect();
    return finished;
}

void PeerProcess::Kill()
{
    process_.kill();
    process_.waitForFinished(2000);
}

// Returns copies in arrival order.
std::vector<QJsonObject> PeerProcess::Events(const QString& kind) const
{
    std::vector<QJsonObject> out;
    for (const QJsonObject& e : events_)
        if (e.value(QStringLiteral("event")).toString() == kind)
            out.push_back(e);
    return out;
}
