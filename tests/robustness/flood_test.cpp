// A room of three kelbo-peer members under a flood of valid, malformed, oversize and unknown packets on
// its chat slot and on every control slot: nobody crashes, memory stays bounded, status queries are
// still answered, and the room works afterwards. The figures are printed, not asserted.

#include "filepeer.h"
#include "transportsettings.h"
#include "udpmailslots.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr long MemoryBoundKiB = 150 * 1024; // per member, whatever arrives
constexpr int FloodRate = 20000; // datagrams a second
constexpr int FloodSeconds = 10;

// This computer's side of a status query, in process: sends "?Cond" to one computer's control slot and
// times the answer. Under the flood the probe's own slot also fills with flood datagrams, read past.
class StatusProbe {
public:
    StatusProbe(std::uint16_t port, const std::string& workgroup)
        : mailslots_(TransportSettings {"PROBE", workgroup, NetworkScope::Host, "", port})
    {
        std::string error;
        started_ = mailslots_.Start(&error);
        if (started_)
            slot_ = mailslots_.CreateMailslot("\\\\.\\mailslot\\SYS", 0, 20);
    }
    bool Ok() const { return started_ && slot_ != InvalidSlotHandle; }

    // Milliseconds until target answered expected, or -1 after timeoutMs.
    long Ask(const std::string& target, const std::string& expected, int timeoutMs)
    {
        // Whatever waits from earlier is not this query's answer.
        std::vector<char> buffer(64000);
        std::uint32_t read = 0;
        std::uint32_t next = 0;
        std::uint32_t count = 0;
        while (mailslots_.GetMailslotInfo(slot_, &next, &count) && count > 0)
            mailslots_.ReadFile(slot_, buffer.data(), static_cast<std::uint32_t>(buffer.size()), &read);
        const SlotHandle out = mailslots_.CreateFile(("\\\\" + target + "\\mailslot\\SYS").c_str());
        const std::string query("PROBE\\?Cond", 12);
        std::uint32_t written = 0;
        QElapsedTimer clock;
        clock.start();
        mailslots_.WriteFile(out, query.data(), static_cast<std::uint32_t>(query.size()), &written);
        mailslots_.CloseHandle(out);
        const std::string answer = target + "\\" + expected;
        while (clock.elapsed() < timeoutMs) {
            if (mailslots_.ReadFile(slot_, buffer.data(), static_cast<std::uint32_t>(buffer.size()), &read)
                && std::string(buffer.data(), strnlen(buffer.data(), read)) == answer)
                return static_cast<long>(clock.elapsed());
        }
        return -1;
    }

private:
    UdpMailslots mailslots_;
    bool started_ = false;
    SlotHandle slot_ = InvalidSlotHandle;
};

long Median(std::vector<long> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

TEST(FloodTest, ARoomSurvivesAFloodAndWorksAfterwards)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int port = 20000 + static_cast<int>((QCoreApplication::applicationPid() * 7919) % 40000);
    const QString network = QStringLiteral("host:%1").arg(port);
    const QString workgroup = QStringLiteral("FL%1").arg(QCoreApplication::applicationPid() % 100000);

    std::map<QString, std::unique_ptr<FilePeer>> peers;
    const auto start = [&](const QString& name, const QStringList& args) {
        peers[name] = std::make_unique<FilePeer>(network, workgroup, dir.filePath(name + ".events"));
        return peers[name]->Start(name, args);
    };
    ASSERT_TRUE(start("H", {"host"}));
    ASSERT_TRUE(peers["H"]->WaitForEvent("joined"));
    ASSERT_TRUE(start("A", {"join", "H"}));
    ASSERT_TRUE(peers["H"]->WaitFor(IsMember("A", 2)));
    ASSERT_TRUE(start("B", {"join", "H"}));
    for (const char* name : {"H", "A", "B"})
        ASSERT_TRUE(peers[name]->WaitFor(IsMember("B", 2))) << name;

    StatusProbe probe(static_cast<std::uint16_t>(port), workgroup.toStdString());
    ASSERT_TRUE(probe.Ok());
    ASSERT_GE(probe.Ask("H", "!Host", 2000), 0) << "the host answers before the flood";

    QProcess flooder;
    flooder.start(qEnvironmentVariable("KELBO_BIN_DIR") + "/kelbo-flood",
        {"--port", QString::number(port), "--workgroup", workgroup, "--room", "H", "--computers", "H,A,B",
            "--rate", QString::number(FloodRate), "--seconds", QString::number(FloodSeconds)});
    ASSERT_TRUE(flooder.waitForStarted(5000));

    std::map<QString, long> peakKiB;
    const auto sample = [&] {
        for (auto& [name, peer] : peers) {
            const long rss = ResidentKiB(peer->Pid());
            if (rss > peakKiB[name])
                peakKiB[name] = rss;
        }
    };
    std::vector<long> answerMs;
    int unanswered = 0;
    QProcess status;
    bool statusStarted = false;
    QElapsedTimer clock;
    clock.start();
    qint64 lastProbe = 0;
    while (flooder.state() != QProcess::NotRunning && clock.elapsed() < (FloodSeconds + 20) * 1000) {
        sample();
        if (clock.elapsed() - lastProbe >= 1000 && clock.elapsed() < FloodSeconds * 1000) {
            lastProbe = clock.elapsed();
            const long ms = probe.Ask("H", "!Host", 1000);
            if (ms < 0)
                ++unanswered;
            else
                answerMs.push_back(ms);
        }
        if (!statusStarted && clock.elapsed() > FloodSeconds * 400) {
            // The command-line status query, as a user would run it, in the middle of the flood.
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("KELBO_NETWORK", network);
            env.insert("KELBO_WORKGROUP", workgroup);
            status.setProcessEnvironment(env);
            status.start(FilePeer::PeerPath(), {"--name", "Q", "status", "--wait", "1000"});
            statusStarted = true;
        }
        flooder.waitForFinished(50);
    }
    ASSERT_EQ(flooder.state(), QProcess::NotRunning) << "the flood stops by itself";
    EXPECT_EQ(flooder.exitCode(), 0) << flooder.readAllStandardError().toStdString();
    const QJsonObject floodReport = QJsonDocument::fromJson(flooder.readAllStandardOutput()).object();
    ASSERT_TRUE(statusStarted);
    ASSERT_TRUE(status.waitForFinished(10000));
    const QString statusAnswer = QString::fromUtf8(status.readAllStandardOutput());
    EXPECT_TRUE(statusAnswer.split('\n').contains("H\tHost")) << statusAnswer.toStdString();

    for (auto& [name, peer] : peers)
        EXPECT_TRUE(peer->Running()) << name.toStdString() << " died in the flood";

    // The room still works: a text from one guest and a drawing from the other reach every member.
    QElapsedTimer after;
    after.start();
    peers["A"]->Send("after the flood");
    peers["B"]->Send("/draw 1 3 255 11 22 33 44");
    std::map<QString, qint64> arrivedMs;
    for (auto& [name, peer] : peers) {
        bool text = false;
        bool draw = false;
        const auto both = [&](const QJsonObject& e) {
            text = text || IsText("after the flood")(e);
            draw = draw || IsDraw(11, 22, 33, 44)(e);
            return text && draw;
        };
        EXPECT_TRUE(peer->WaitFor(both, 60000))
            << name.toStdString() << " text " << text << " drawing " << draw;
        arrivedMs[name] = after.elapsed();
        sample();
    }
    sample();
    for (auto& [name, peer] : peers) {
        EXPECT_TRUE(peer->Running()) << name.toStdString() << " died after the flood";
        EXPECT_GT(peakKiB[name], 0);
        EXPECT_LE(peakKiB[name], MemoryBoundKiB) << name.toStdString();
    }

    std::printf("flood report: sent %lld datagrams in %.2f s, %.0f a second (failed sends %lld)\n",
        static_cast<long long>(floodReport.value("sent").toDouble()), floodReport.value("seconds").toDouble(),
        floodReport.value("rate").toDouble(), static_cast<long long>(floodReport.value("failed").toDouble()));
    for (auto& [name, peak] : peakKiB)
        std::printf("flood report: %s peak VmRSS %.1f MiB (bound %ld MiB); after the flood the text and the "
                    "drawing had arrived within %lld ms\n",
            name.toUtf8().constData(), static_cast<double>(peak) / 1024.0, MemoryBoundKiB / 1024,
            static_cast<long long>(arrivedMs[name]));
    std::printf("flood report: host's status answer during the flood: %zu answered, median %ld ms, max %ld "
                "ms, %d unanswered within 1 s\n",
        answerMs.size(), Median(answerMs),
        answerMs.empty() ? -1L : *std::max_element(answerMs.begin(), answerMs.end()), unanswered);
    std::fflush(stdout);
    EXPECT_FALSE(answerMs.empty()) << "the host answered no status query during the flood";
}

} // namespace
