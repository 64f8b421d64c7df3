// A room of three kelbo-peer members under a flood of valid, malformed, oversize and unknown packets on
// its chat slot and on every control slot: nobody crashes, memory stays within a stated bound, status
// queries are still answered during the flood, and the room carries a text and a drawing afterwards.
// How fast things happen is printed as figures; only what must happen at all is asserted, with timeouts
// generous enough for a machine whose cores are busy with other work.

#include "filepeer.h"
#include "transportsettings.h"
#include "udpmailslots.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Per member, whatever arrives. What a member holds of the network is bounded by its two slots: the
// transport keeps at most 16 MiB a slot, the endpoint's queue at most 16 MiB (and 10,000 texts), so
// 64 MiB in all, on top of some 20 MiB for the program itself; the rest is the allocator's slack.
#ifdef KELBO_SANITIZED
// AddressSanitizer keeps up to 256 MiB of freed memory in quarantine, and its shadow memory beside it.
constexpr long MemoryBoundKiB = 512 * 1024;
#else
constexpr long MemoryBoundKiB = 150 * 1024;
#endif
// Asked of the flood sender a little above the 20,000 a second it must reach, so the rate it reports
// over its whole run, start and end included, is not below that.
constexpr int FloodRate = 22000;
constexpr int FloodSeconds = 10;
// Functional timeouts: long enough for a loaded machine, far shorter than a member that stopped
// answering would need.
constexpr int ProbeTimeoutMs = 4000;
constexpr int StatusWaitMs = 3000;
constexpr int AfterFloodTimeoutMs = 30000;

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
    TransportCounters Counters() const { return mailslots_.Counters(); }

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
        const bool sent
            = mailslots_.WriteFile(out, query.data(), static_cast<std::uint32_t>(query.size()), &written);
        mailslots_.CloseHandle(out);
        if (!sent)
            return -1;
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

// Samples the resident memory of some processes every 20 ms on a thread of its own, so that a test
// blocked on a probe or a process still sees the peaks.
class PeakSampler {
public:
    explicit PeakSampler(std::map<QString, qint64> pids)
        : pids_(std::move(pids))
        , thread_([this] {
            while (!stop_) {
                Sample();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        })
    {
    }
    ~PeakSampler() { Stop(); }
    void Stop()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    std::map<QString, long> PeaksKiB()
    {
        std::lock_guard lock(mutex_);
        return peaks_;
    }

private:
    void Sample()
    {
        for (const auto& [name, pid] : pids_) {
            const long rss = ResidentKiB(pid);
            std::lock_guard lock(mutex_);
            peaks_[name] = std::max(peaks_[name], rss);
        }
    }
    std::map<QString, qint64> pids_;
    std::mutex mutex_;
    std::map<QString, long> peaks_;
    std::atomic<bool> stop_ {false};
    std::thread thread_;
};

long Median(std::vector<long> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// "NAME<TAB>WORD" lines of the status command, by name.
std::map<std::string, std::string> StatusListing(const QString& output)
{
    std::map<std::string, std::string> listing;
    for (const QString& line : output.split('\n', Qt::SkipEmptyParts))
        listing[line.section('\t', 0, 0).toStdString()] = line.section('\t', 1).toStdString();
    return listing;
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
    ASSERT_GE(probe.Ask("H", "!Host", ProbeTimeoutMs), 0) << "the host answers before the flood";

    std::map<QString, qint64> pids;
    for (auto& [name, peer] : peers)
        pids[name] = peer->Pid();
    std::map<QString, std::uint64_t> dropsBefore;
    for (auto& [name, pid] : pids)
        dropsBefore[name] = SocketDrops(pid);
    PeakSampler sampler(pids);
    const TransportCounters probeBefore = probe.Counters();

    QProcess flooder;
    flooder.start(qEnvironmentVariable("KELBO_BIN_DIR") + "/kelbo-flood",
        {"--port", QString::number(port), "--workgroup", workgroup, "--room", "H", "--computers", "H,A,B",
            "--rate", QString::number(FloodRate), "--seconds", QString::number(FloodSeconds)});
    ASSERT_TRUE(flooder.waitForStarted(5000));
    QElapsedTimer clock;
    clock.start();
    const qint64 floodEndsMs = FloodSeconds * 1000;

    // The host is asked once a second through the flood; an answer counts as one during the flood when
    // it came before the flood's end.
    std::vector<long> answerMs;
    int asked = 0;
    int lateOrLost = 0;
    QProcess status;
    qint64 statusStartedMs = -1;
    while (clock.elapsed() < floodEndsMs - 1000) {
        const qint64 askedAt = clock.elapsed();
        ++asked;
        const long ms = probe.Ask("H", "!Host", ProbeTimeoutMs);
        if (ms >= 0 && askedAt + ms < floodEndsMs)
            answerMs.push_back(ms);
        else
            ++lateOrLost;
        if (statusStartedMs < 0 && clock.elapsed() >= 2000) {
            // The command-line status query, as a user would run it, in the middle of the flood.
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("KELBO_NETWORK", network);
            env.insert("KELBO_WORKGROUP", workgroup);
            env.remove("KELBO_COMPUTERNAME");
            status.setProcessEnvironment(env);
            status.start(
                FilePeer::PeerPath(), {"--name", "Q", "status", "--wait", QString::number(StatusWaitMs)});
            statusStartedMs = clock.elapsed();
        }
        const qint64 next = askedAt + 1000;
        while (clock.elapsed() < next)
            QThread::msleep(10);
    }
    ASSERT_GE(statusStartedMs, 0);
    ASSERT_TRUE(status.waitForFinished(StatusWaitMs + 10000));
    ASSERT_TRUE(flooder.waitForFinished((FloodSeconds + 20) * 1000)) << "the flood stops by itself";
    EXPECT_EQ(flooder.exitCode(), 0) << flooder.readAllStandardError().toStdString();
    const QJsonObject floodReport = QJsonDocument::fromJson(flooder.readAllStandardOutput()).object();
    const TransportCounters probeAfter = probe.Counters();

    // Everyone in the room answered the status query while the flood went on, with the role they hold;
    // the answers forged by the flood are listed too, as any answering computer is.
    EXPECT_EQ(status.exitCode(), 0);
    const std::map<std::string, std::string> listing
        = StatusListing(QString::fromUtf8(status.readAllStandardOutput()));
    EXPECT_EQ(listing.count("H") ? listing.at("H") : "(missing)", "Host") << "H in the status listing";
    EXPECT_EQ(listing.count("A") ? listing.at("A") : "(missing)", "Guest") << "A in the status listing";
    EXPECT_EQ(listing.count("B") ? listing.at("B") : "(missing)", "Guest") << "B in the status listing";
    EXPECT_FALSE(answerMs.empty()) << "the host answered none of " << asked
                                   << " status queries during the flood";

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
        EXPECT_TRUE(peer->WaitFor(both, AfterFloodTimeoutMs))
            << name.toStdString() << " text " << text << " drawing " << draw;
        arrivedMs[name] = after.elapsed();
    }
    sampler.Stop();
    const std::map<QString, long> peakKiB = sampler.PeaksKiB();
    for (auto& [name, peer] : peers) {
        EXPECT_TRUE(peer->Running()) << name.toStdString() << " died after the flood";
        EXPECT_GT(peakKiB.at(name), 0);
        EXPECT_LE(peakKiB.at(name), MemoryBoundKiB) << name.toStdString();
    }
    // A flood that did not happen proves nothing.
    const double sent = floodReport.value("sent").toDouble();
    EXPECT_GE(sent, FloodRate * FloodSeconds / 2.0);

    std::printf(
        "flood report: sent %.0f datagrams in %.2f s, %.0f a second (failed sends %.0f); the probe's "
        "transport read %llu packets during it: %llu to its slots, %llu malformed, %llu oversize, %llu "
        "for other computers, %llu for slots it has not\n",
        sent, floodReport.value("seconds").toDouble(), floodReport.value("rate").toDouble(),
        floodReport.value("failed").toDouble(),
        static_cast<unsigned long long>(probeAfter.packetsReceived - probeBefore.packetsReceived),
        static_cast<unsigned long long>(probeAfter.datagramsDelivered - probeBefore.datagramsDelivered),
        static_cast<unsigned long long>(probeAfter.droppedMalformed - probeBefore.droppedMalformed),
        static_cast<unsigned long long>(probeAfter.droppedOversize - probeBefore.droppedOversize),
        static_cast<unsigned long long>(probeAfter.droppedOtherTarget - probeBefore.droppedOtherTarget),
        static_cast<unsigned long long>(probeAfter.droppedNoSlot - probeBefore.droppedNoSlot));
    for (const auto& [name, peak] : peakKiB)
        std::printf(
            "flood report: %s peak VmRSS %.1f MiB (bound %ld MiB); datagrams its sockets dropped in the "
            "kernel %llu; after the flood the text and the drawing had arrived within %lld ms\n",
            name.toUtf8().constData(), static_cast<double>(peak) / 1024.0, MemoryBoundKiB / 1024,
            static_cast<unsigned long long>(SocketDrops(pids.at(name)) - dropsBefore.at(name)),
            static_cast<long long>(arrivedMs[name]));
    std::printf("flood report: host's status answer during the flood: %zu of %d answered, median %ld ms, max "
                "%ld ms, %ld within 1 s, %d late or lost\n",
        answerMs.size(), asked, Median(answerMs),
        answerMs.empty() ? -1L : *std::max_element(answerMs.begin(), answerMs.end()),
        static_cast<long>(
            std::count_if(answerMs.begin(), answerMs.end(), [](long ms) { return ms <= 1000; })),
        lateOrLost);
    std::printf(
        "flood report: the status command, run %.1f s into the flood for %d ms, listed %zu computers\n",
        static_cast<double>(statusStartedMs) / 1000.0, StatusWaitMs, listing.size());
    std::fflush(stdout);
}

} // namespace
