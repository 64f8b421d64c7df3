// One transport over real loopback sockets in the host scope: slot reads, sizes, what the receiver
// drops, and the enumeration contract.

#include "childprocess.h"
#include "udpmailslots.h"
#include "wirepacket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// Sends raw bytes to the transport's group on loopback, as a foreign or broken peer would.
class RawSender {
public:
    explicit RawSender(std::uint16_t port)
        : port_(port)
    {
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        int ttl = 0;
        setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
        in_addr loopback {htonl(INADDR_LOOPBACK)};
        setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_IF, &loopback, sizeof loopback);
    }
    ~RawSender() { close(fd_); }
    RawSender(const RawSender&) = delete;
    RawSender& operator=(const RawSender&) = delete;

    bool Send(const std::string& bytes)
    {
        sockaddr_in to {};
        to.sin_family = AF_INET;
        to.sin_port = htons(port_);
        inet_pton(AF_INET, TransportGroupAddress, &to.sin_addr);
        return sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to)
            == static_cast<ssize_t>(bytes.size());
    }

private:
    std::uint16_t port_;
    int fd_ = -1;
};

class Transport : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings_.computerName = "PC1";
        settings_.workgroup = TestWorkgroup("U");
        settings_.scope = NetworkScope::Host;
        settings_.port = static_cast<std::uint16_t>(TestPort(static_cast<unsigned>(
            std::hash<std::string>()(::testing::UnitTest::GetInstance()->current_test_info()->name()))));
        transport_ = std::make_unique<UdpMailslots>(settings_);
        std::string error;
        ASSERT_TRUE(transport_->Start(&error)) << error;
    }

    SlotHandle Open(const std::string& name)
    {
        return transport_->CreateMailslot(("\\\\.\\mailslot\\" + name).c_str(), 0, 0);
    }

    bool Send(const std::string& target, const std::string& slot, const std::string& bytes)
    {
        SlotHandle handle = transport_->CreateFile(("\\\\" + target + "\\mailslot\\" + slot).c_str());
        std::uint32_t written = 0;
        bool sent = handle != InvalidSlotHandle
            && transport_->WriteFile(
                handle, bytes.data(), static_cast<std::uint32_t>(bytes.size()), &written);
        transport_->CloseHandle(handle);
        return sent && written == bytes.size();
    }

    // Waits (bounded) until the receiver has taken count packets off the socket.
    void AwaitPackets(std::uint64_t count)
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (transport_->Counters().packetsReceived < count && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_GE(transport_->Counters().packetsReceived, count);
    }

    std::uint32_t Waiting(SlotHandle slot)
    {
        std::uint32_t nextSize = 0;
        std::uint32_t count = 0;
        EXPECT_TRUE(transport_->GetMailslotInfo(slot, &nextSize, &count));
        return count;
    }

    TransportSettings settings_;
    std::unique_ptr<UdpMailslots> transport_;
};

TEST_F(Transport, ReadsWholeDatagramsAndDiscardsOnesTooBigForTheBuffer)
{
    SlotHandle slot = Open("SYS");
    ASSERT_NE(slot, InvalidSlotHandle);
    std::uint32_t nextSize = 0;
    std::uint32_t count = 7;
    ASSERT_TRUE(transport_->GetMailslotInfo(slot, &nextSize, &count));
    EXPECT_EQ(nextSize, MailslotNoMessage);
    EXPECT_EQ(count, 0u);

    const std::string largest(MaxDatagramBytes, 'L');
    ASSERT_TRUE(Send("PC1", "SYS", largest));
    ASSERT_TRUE(Send(".", "SYS", "small"));
    EXPECT_FALSE(Send("PC1", "SYS", std::string(MaxDatagramBytes + 1, 'x'))) << "over 16000 bytes is refused";
    AwaitPackets(2);
    ASSERT_TRUE(transport_->GetMailslotInfo(slot, &nextSize, &count));
    EXPECT_EQ(nextSize, MaxDatagramBytes);
    EXPECT_EQ(count, 2u);

    // Too small a buffer: the read fails and the datagram is gone, so a reading loop ends.
    std::vector<char> buffer(MaxDatagramBytes);
    std::uint32_t read = 99;
    EXPECT_FALSE(transport_->ReadFile(slot, buffer.data(), MaxDatagramBytes - 1, &read));
    EXPECT_EQ(read, 0u);
    ASSERT_TRUE(transport_->ReadFile(slot, buffer.data(), MaxDatagramBytes, &read));
    EXPECT_EQ(std::string(buffer.data(), read), "small");
    EXPECT_FALSE(transport_->ReadFile(slot, buffer.data(), MaxDatagramBytes, &read)) << "nothing waits";

    // And the biggest fits a buffer of its size exactly.
    ASSERT_TRUE(Send("*", "SYS", largest));
    AwaitPackets(3);
    ASSERT_TRUE(transport_->ReadFile(slot, buffer.data(), MaxDatagramBytes, &read));
    EXPECT_EQ(std::string(buffer.data(), read), largest);
}

TEST_F(Transport, HandlesAndPathsAreChecked)
{
    EXPECT_EQ(Open("a\\b"), InvalidSlotHandle);
    EXPECT_EQ(transport_->CreateMailslot("\\\\PC1\\mailslot\\SYS", 0, 0), InvalidSlotHandle)
        << "a slot is created on this computer only";
    EXPECT_EQ(transport_->CreateMailslot(nullptr, 0, 0), InvalidSlotHandle);
    EXPECT_EQ(transport_->CreateFile("\\\\PC1\\mailslot\\"), InvalidSlotHandle);

    SlotHandle slot = Open("SYS");
    ASSERT_NE(slot, InvalidSlotHandle);
    EXPECT_EQ(Open("SYS"), InvalidSlotHandle) << "the name is held";
    EXPECT_NE(Open("ROOM"), InvalidSlotHandle);
    std::uint32_t written = 0;
    EXPECT_FALSE(transport_->WriteFile(slot, "x", 1, &written)) << "a slot is no write handle";
    EXPECT_TRUE(transport_->CloseHandle(slot));
    EXPECT_FALSE(transport_->CloseHandle(slot)) << "closed twice";
    std::uint32_t nextSize = 0;
    std::uint32_t count = 0;
    EXPECT_FALSE(transport_->GetMailslotInfo(slot, &nextSize, &count));
    EXPECT_NE(Open("SYS"), InvalidSlotHandle) << "closing freed the name";

    char name[16] = {};
    std::uint32_t size = 2;
    EXPECT_FALSE(transport_->GetComputerName(name, &size));
    size = 15;
    ASSERT_TRUE(transport_->GetComputerName(name, &size));
    EXPECT_EQ(size, 3u);
    EXPECT_STREQ(name, "PC1");
}

TEST_F(Transport, BrokenAndForeignPacketsAreCountedAndNeverReachASlot)
{
    SlotHandle slot = Open("SYS");
    ASSERT_NE(slot, InvalidSlotHandle);
    auto datagram = [&](const std::string& workgroup, const std::string& target, const std::string& body) {
        std::string bytes;
        EXPECT_TRUE(EncodePacket({PacketKind::Datagram, workgroup, target, "SYS", body}, &bytes));
        return bytes;
    };
    std::string good = datagram(settings_.workgroup, "PC1", std::string("PC2\\ok", 7));
    RawSender raw(settings_.port);
    const std::string malformed[] = {
        "", "KLBO", good.substr(0, good.size() - 1), good + "x", "XLBO" + good.substr(4),
        good.substr(0, 4) + "\x02" + good.substr(5),
        good.substr(0, 12) + "W\\" + good.substr(14), // backslash in the workgroup
    };
    for (const std::string& bytes : malformed) {
        ASSERT_TRUE(raw.Send(bytes));
    }
    ASSERT_TRUE(raw.Send(datagram("OTHERWG", "PC1", "PC9\\intruder")));
    ASSERT_TRUE(raw.Send(datagram("OTHERWG", "*", "PC9\\intruder")));
    ASSERT_TRUE(raw.Send(datagram(settings_.workgroup, "PC2", "PC9\\not for us")));
    std::string oversize = good.substr(0, 10) + "\x3E\x81" + good.substr(12, 8) + std::string(16001, 'x');
    ASSERT_TRUE(raw.Send(oversize));
    ASSERT_TRUE(raw.Send(std::string(40000, 'z')));
    ASSERT_TRUE(raw.Send(good));
    AwaitPackets(std::size(malformed) + 6);

    std::vector<char> buffer(63000);
    std::uint32_t read = 0;
    ASSERT_TRUE(transport_->ReadFile(slot, buffer.data(), 63000, &read));
    EXPECT_EQ(std::string(buffer.data(), read), std::string("PC2\\ok", 7));
    EXPECT_EQ(Waiting(slot), 0u) << "only the good packet may arrive";
    TransportCounters counters = transport_->Counters();
    EXPECT_EQ(counters.droppedMalformed, std::size(malformed));
    EXPECT_EQ(counters.droppedForeignWorkgroup, 2u);
    EXPECT_EQ(counters.droppedOtherTarget, 1u);
    EXPECT_EQ(counters.droppedOversize, 2u);
    EXPECT_EQ(counters.datagramsDelivered, 1u);
}

TEST_F(Transport, AFullSlotDropsAndCountsInsteadOfGrowing)
{
    SlotHandle slot = Open("SYS");
    ASSERT_NE(slot, InvalidSlotHandle);
    const std::uint64_t extra = 50;
    for (std::uint64_t i = 0; i < UdpMailslots::MaxQueuedDatagrams + extra; ++i) {
        ASSERT_TRUE(Send("PC1", "SYS", "x"));
        if (i % 1000 == 999) {
            AwaitPackets(i + 1); // keep within the socket buffer: this is about the slot's own bound
        }
    }
    AwaitPackets(UdpMailslots::MaxQueuedDatagrams + extra);
    EXPECT_EQ(Waiting(slot), UdpMailslots::MaxQueuedDatagrams);
    EXPECT_EQ(transport_->Counters().droppedBufferFull, extra);
    // Reading makes room again.
    char byte = 0;
    std::uint32_t read = 0;
    ASSERT_TRUE(transport_->ReadFile(slot, &byte, 1, &read));
    ASSERT_TRUE(Send("PC1", "SYS", "y"));
    AwaitPackets(UdpMailslots::MaxQueuedDatagrams + extra + 1);
    EXPECT_EQ(Waiting(slot), UdpMailslots::MaxQueuedDatagrams);
}

TEST_F(Transport, EnumerationHonoursCountAndBufferSize)
{
    NetResource top {};
    EnumHandle handle = 0;
    ASSERT_EQ(transport_->OpenEnum(ResourceGlobalNet, ResourceTypeAny, 0, &top, &handle), 0);
    std::int32_t count = -1;
    std::uint32_t bufferBytes = 0x4000;
    std::vector<NetResource> records;
    transport_->EnumResource(handle, &count, &records, &bufferBytes);
    ASSERT_EQ(count, 1);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].dwUsage, ResourceUsageContainer);
    EXPECT_EQ(records[0].lpRemoteName, settings_.workgroup);
    EXPECT_EQ(records[0].lpProvider, std::string(UdpMailslots::ProviderName));
    count = -1;
    EXPECT_EQ(
        transport_->EnumResource(handle, &count, &records, &bufferBytes), UdpMailslots::ErrorNoMoreItems);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(transport_->CloseEnum(handle), 0);
    EXPECT_NE(transport_->CloseEnum(handle), 0);

    // Three computers of the workgroup; the records are read as far as the buffer or the count goes.
    auto pc2 = std::make_unique<UdpMailslots>(
        TransportSettings {"PC2", settings_.workgroup, NetworkScope::Host, "", settings_.port});
    auto pc3 = std::make_unique<UdpMailslots>(
        TransportSettings {"PC3", settings_.workgroup, NetworkScope::Host, "", settings_.port});
    ASSERT_TRUE(pc2->Start(nullptr));
    ASSERT_TRUE(pc3->Start(nullptr));
    ASSERT_EQ(transport_->OpenEnum(ResourceGlobalNet, ResourceTypeAny, 0, &top, &handle), 0);
    transport_->CloseEnum(handle);
    NetResource container {};
    container.lpRemoteName = settings_.workgroup;
    ASSERT_EQ(transport_->OpenEnum(ResourceGlobalNet, ResourceTypeAny, 0, &container, &handle), 0);
    NetResource first;
    first.lpRemoteName = "\\\\PC1";
    first.lpProvider = UdpMailslots::ProviderName;
    std::uint32_t oneRecord = static_cast<std::uint32_t>(NetResourceBytes(first));

    bufferBytes = oneRecord + oneRecord / 2;
    count = -1;
    EXPECT_EQ(transport_->EnumResource(handle, &count, &records, &bufferBytes), 0);
    ASSERT_EQ(count, 1) << "as many as fit";
    EXPECT_EQ(records[0].lpRemoteName, "\\\\PC1");

    bufferBytes = oneRecord - 1;
    count = -1;
    EXPECT_EQ(transport_->EnumResource(handle, &count, &records, &bufferBytes), UdpMailslots::ErrorMoreData);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(bufferBytes, oneRecord) << "the room the next record needs";

    bufferBytes = 0x4000;
    count = 1;
    EXPECT_EQ(transport_->EnumResource(handle, &count, &records, &bufferBytes), 0);
    ASSERT_EQ(count, 1) << "no more than asked for";
    EXPECT_EQ(records[0].lpRemoteName, "\\\\PC2");
    count = -1;
    EXPECT_EQ(transport_->EnumResource(handle, &count, &records, &bufferBytes), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(records[0].lpRemoteName, "\\\\PC3");
    transport_->CloseEnum(handle);

    container.lpRemoteName = "NOSUCHGROUP";
    EXPECT_NE(transport_->OpenEnum(ResourceGlobalNet, ResourceTypeAny, 0, &container, &handle), 0);
}

TEST(TransportStart, NoSocketOnTheScopeMeansNoNetwork)
{
    // An interface that does not exist: Start fails before anything is sent.
    UdpMailslots transport({"PC1", "WG", NetworkScope::Lan, "nosuchif0", 40000});
    std::string error;
    EXPECT_FALSE(transport.Start(&error));
    EXPECT_EQ(error, "network interface \"nosuchif0\" not found");
    EnumHandle handle = 7;
    NetResource top {};
    EXPECT_EQ(transport.OpenEnum(ResourceGlobalNet, ResourceTypeAny, 0, &top, &handle),
        UdpMailslots::ErrorNoNetwork);
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(transport.CreateMailslot("\\\\.\\mailslot\\SYS", 0, 0), InvalidSlotHandle);
    EXPECT_EQ(transport.CreateFile("\\\\*\\mailslot\\SYS"), InvalidSlotHandle);
}

TEST_F(Transport, AWaitingReadWakesWhenADatagramArrivesOrTheSlotCloses)
{
    SlotHandle slot = transport_->CreateMailslot("\\\\.\\mailslot\\WAIT", 0, MailslotWaitForever);
    ASSERT_NE(slot, InvalidSlotHandle);
    std::thread sender([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Send("PC1", "WAIT", "late");
    });
    char buffer[16] = {};
    std::uint32_t read = 0;
    EXPECT_TRUE(transport_->ReadFile(slot, buffer, sizeof buffer, &read));
    EXPECT_EQ(std::string(buffer, read), "late");
    sender.join();

    std::thread closer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        transport_->CloseHandle(slot);
    });
    EXPECT_FALSE(transport_->ReadFile(slot, buffer, sizeof buffer, &read));
    closer.join();
}

} // namespace
