#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// A kelbo-peer process of a test: started with --json on the test's own network, fed lines on its
// standard input, its events collected as they arrive.
class PeerProcess {
public:
    // network: the KELBO_NETWORK value ("host:PORT"); workgroup: the test's own workgroup.
    PeerProcess(const QString& network, const QString& workgroup)
        : network_(network)
        , workgroup_(workgroup)
    {
    }
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // Starts kelbo-peer --json --name NAME ARGS...; false when it cannot be started.
    bool Start(const QString& name, const QStringList& args);
    void Send(const QString& line);
    void CloseInput();
    // Waits until an event satisfies match; false after timeoutMs.
    bool WaitFor(const std::function<bool(const QJsonObject&)>& match, int timeoutMs = 5000);
    bool WaitForEvent(const QString& kind, int timeoutMs = 5000);
    // Waits until the number of events of a kind reaches count.
    bool WaitForCount(const QString& kind, int count, int timeoutMs = 10000);
    bool WaitForExit(int timeoutMs = 5000);
    int ExitCode() const { return process_.exitCode(); }
    void Kill();

    std::vector<QJsonObject> Events(const QString& kind) const;
    QString Stderr() { return QString::fromUtf8(process_.readAllStandardError()); }
    qint64 Pid() const { return process_.processId(); }

    static QString PeerPath();
    // A port of this test process's own, so that tests running in parallel do not hear each other.
    static QString UniqueNetwork(int salt);

private:
    void Collect();

    QString network_;
    QString workgroup_;
    QProcess process_;
    QByteArray pending_;
    std::vector<QJsonObject> events_;
};
