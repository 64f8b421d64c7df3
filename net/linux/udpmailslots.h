#pragma once

// The real platform under the network logic on Linux: named slots per computer, datagrams over UDP
// multicast (loopback only in the host scope), and a browse that lists the workgroups and computers
// running this transport.

#include "netplatform.h"
#include "transportsettings.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>

// What the receiver thread has seen since start; for tests and benchmarks.
struct TransportCounters {
    std::uint64_t packetsReceived = 0; // every UDP packet read off the socket and dealt with
    std::uint64_t datagramsDelivered = 0; // queued into a slot of this transport
    std::uint64_t droppedMalformed = 0; // bad magic, version, kind, names or lengths
    std::uint64_t droppedForeignWorkgroup = 0; // datagrams of another workgroup
    std::uint64_t droppedForeignSource = 0; // host scope: a source outside 127.0.0.0/8
    std::uint64_t droppedOversize = 0; // larger than a slot carries
    std::uint64_t droppedBufferFull = 0; // the slot's buffer was full
    std::uint64_t droppedOtherTarget = 0; // addressed to another computer
    std::uint64_t droppedNoSlot = 0; // for this computer, but no such slot is open here
};

// One transport: one computer of one workgroup on one scope. Safe to call from any thread; the
// receiver thread only fills slot buffers and answers browse queries, it never calls out.
class UdpMailslots final : public MailslotSystem, public ComputerName, public NetworkProvider {
public:
    static constexpr std::size_t MaxQueuedDatagrams = 20000; // per slot
    static constexpr std::size_t MaxQueuedBytes = 16u << 20; // per slot
    static constexpr int BrowseCollectMs = 250; // how long an enumeration listens for answers
    static constexpr int BrowseReuseMs = 5000; // a container open within this reuses the last browse
    static constexpr int ReceiveBufferBytes = 4 << 20; // SO_RCVBUF asked for
    static constexpr const char* ProviderName = "Kelbo UDP";
    static constexpr int ErrorNoNetwork = 1222; // OpenEnum when the scope has no socket
    static constexpr int ErrorBadNetName = 67; // OpenEnum of an unknown container
    static constexpr int ErrorMoreData = 234; // EnumResource: the next record does not fit
    static constexpr int ErrorNoMoreItems = 259; // EnumResource: nothing left

    explicit UdpMailslots(TransportSettings settings);
    ~UdpMailslots() override;
    UdpMailslots(const UdpMailslots&) = delete;
    UdpMailslots& operator=(const UdpMailslots&) = delete;

    // Opens the sockets of the scope and starts the receiver thread. False with a one-line reason
    // in *error when the scope offers no socket; slots and enumerations then fail.
    bool Start(std::string* error);
    // Stops the receiver thread and closes every socket and handle; Start may follow again.
    void Stop();
    bool Started() const { return started_; }

    const TransportSettings& Settings() const { return settings_; }
    // A snapshot of the counters.
    TransportCounters Counters() const;

    // MailslotSystem
    SlotHandle CreateMailslot(
        const char* path, std::uint32_t maxMessageBytes, std::uint32_t readTimeout) override;
    bool GetMailslotInfo(SlotHandle slot, std::uint32_t* nextSize, std::uint32_t* messageCount) override;
    bool ReadFile(
        SlotHandle slot, char* buffer, std::uint32_t bufferBytes, std::uint32_t* bytesRead) override;
    SlotHandle CreateFile(const char* path) override;
    bool WriteFile(
        SlotHandle handle, const char* bytes, std::uint32_t count, std::uint32_t* written) override;
    bool CloseHandle(SlotHandle handle) override;

    // ComputerName
    bool GetComputerName(char* buffer, std::uint32_t* size) override;

    // NetworkProvider
    int OpenEnum(std::uint32_t scope, std::uint32_t type, std::uint32_t usage, const NetResource* container,
        EnumHandle* handle) override;
    int EnumResource(EnumHandle handle, std::int32_t* count, std::vector<NetResource>* records,
        std::uint32_t* bufferBytes) override;
    int CloseEnum(EnumHandle handle) override;

private:
    using Clock = std::chrono::steady_clock;
    struct Slot;
    struct WriteTarget {
        std::string target;
        std::string slot;
    };
    struct Enumeration {
        std::vector<NetResource> records;
        std::size_t next = 0;
    };
    // The workgroups and their computers that answered one browse.
    using BrowseResult = std::map<std::string, std::set<std::string>>;

    void ReceiveLoop();
    void HandlePacket(
        const std::uint8_t* bytes, std::size_t size, bool truncated, std::uint32_t sourceAddress);
    bool SendPacket(const std::string& packet);
    BrowseResult Browse();

    TransportSettings settings_;
    bool started_ = false;
    int sendSocket_ = -1;
    int receiveSocket_ = -1;
    int wakePipe_[2] = {-1, -1};
    std::uint32_t groupAddress_ = 0; // network order
    std::thread receiver_;

    mutable std::mutex mutex_;
    std::map<SlotHandle, std::shared_ptr<Slot>> slots_; // by handle
    std::map<std::string, std::shared_ptr<Slot>> slotsByName_;
    std::map<SlotHandle, WriteTarget> writeHandles_;
    SlotHandle nextHandle_ = 1;
    std::map<std::pair<std::string, std::string>, Clock::time_point> heard_; // (workgroup, computer)
    BrowseResult lastBrowse_;
    Clock::time_point lastBrowseAt_ {};
    std::map<EnumHandle, Enumeration> enumerations_;
    EnumHandle nextEnum_ = 1;

    struct AtomicCounters {
        std::atomic<std::uint64_t> packetsReceived {0};
        std::atomic<std::uint64_t> datagramsDelivered {0};
        std::atomic<std::uint64_t> droppedMalformed {0};
        std::atomic<std::uint64_t> droppedForeignWorkgroup {0};
        std::atomic<std::uint64_t> droppedForeignSource {0};
        std::atomic<std::uint64_t> droppedOversize {0};
        std::atomic<std::uint64_t> droppedBufferFull {0};
        std::atomic<std::uint64_t> droppedOtherTarget {0};
        std::atomic<std::uint64_t> droppedNoSlot {0};
    } counters_;
};
