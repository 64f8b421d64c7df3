/*
 * Emulates mailslots over UDP multicast for one workgroup and computer. Start opens a receive
 * socket joined to the group, a send socket and a wake pipe, then runs ReceiveLoop on its own
 * thread. That thread decodes each packet in HandlePacket and queues datagrams in the matching
 * Slot, answering or recording browse packets. Callers use handle-based calls that share mutex_
 * with the receiver: CreateMailslot/ReadFile for reading, CreateFile/WriteFile for writing,
 * OpenEnum/EnumResource for listing. All of them except Start and Stop need a started transport;
 * Stop wakes the thread, joins it and releases every handle.
 */
#include "udpmailslots.h"

#include "slotpath.h"
#include "wirepacket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// A slot's state is shared between the receiver thread and readers, always under mutex_.
// queuedBytes equals the total size of the datagrams in queue: it is raised on push in
// HandlePacket and lowered on pop in ReadFile.
struct UdpMailslots::Slot {
    std::string name;
    int holdSocket = -1; // keeps the name exclusive on this computer while open
    std::uint32_t readTimeoutMs = 0;
    std::deque<std::string> queue;
    std::size_t queuedBytes = 0;
    // Set by CloseHandle or Stop so that a reader blocked in ReadFile wakes and returns false
    // instead of waiting on a slot nobody feeds.
    bool closed = false;
    std::condition_variable arrived;
};

namespace {

std::string ErrnoText(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

bool SetOption(
    int fd, int level, int name, const void* value, socklen_t size, std::string* error, const char* what)
{
    if (setsockopt(fd, level, name, value, size) != 0) {
        if (error) {
            *error = ErrnoText(what);
        }
        return false;
    }
    return true;
}

bool SetIntOption(int fd, int level, int name, int value, std::string* error, const char* what)
{
    return SetOption(fd, level, name, &value, sizeof value, error, what);
}

void CloseFd(int& fd)
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// The abstract unix socket name that holds a slot: unique per (port, workgroup, computer, slot), freed by
// the kernel when the holder closes it or dies. No file system path is ever made from network names.
std::string HoldName(const TransportSettings& settings, const std::string& slot)
{
    // The leading zero byte puts the name in Linux's abstract socket namespace. Port 17523,
    // workgroup WORKGROUP, computer PC1 and slot SYS give "\0kelbo/17523/WORKGROUP/PC1/SYS".
    std::string name(1, '\0');
    name += "kelbo/" + std::to_string(settings.port) + "/" + settings.workgroup + "/" + settings.computerName
        + "/" + slot;
    return name;
}

int HoldSlotName(const std::string& holdName)
{
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // An abstract name is not zero-terminated, so it may fill sun_path completely, and the address
    // length below counts exactly its bytes.
    if (holdName.size() > sizeof address.sun_path) {
        ::close(fd);
        return -1;
    }
    std::memcpy(address.sun_path, holdName.data(), holdName.size());
    auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + holdName.size());
    // bind fails if another socket already holds the same abstract name, which is what keeps a
    // slot name exclusive.
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool IsLoopback(std::uint32_t addressNetworkOrder)
{
    return (ntohl(addressNetworkOrder) >> 24) == 127;
}

} // namespace

UdpMailslots::UdpMailslots(TransportSettings settings)
    : settings_(std::move(settings))
{
}

UdpMailslots::~UdpMailslots()
{
    // Stopping in the destructor means the receiver thread never outlives the object whose members
    // it uses.
    Stop();
}

bool UdpMailslots::Start(std::string* error)
{
    // A second Start is a no-op, so it never opens a second set of sockets or a second thread.
    if (started_) {
        return true;
    }
    std::string reason;
    // Every failure closes all four descriptors. CloseFd skips unopened ones and resets each to
    // -1, so a later Start can begin from scratch.
    auto fail = [&](std::string text) {
        CloseFd(sendSocket_);
        CloseFd(receiveSocket_);
        CloseFd(wakePipe_[0]);
        CloseFd(wakePipe_[1]);
        if (error) {
            *error = std::move(text);
        }
        return false;
    };
    in_addr group {};
    inet_pton(AF_INET, TransportGroupAddress, &group);
    groupAddress_ = group.s_addr;

    // The interface that carries the group: loopback in the host scope, the named one (or the one the
    // routing table picks, index 0) in the LAN scope.
    ip_mreqn membership {};
    membership.imr_multiaddr = group;
    if (settings_.scope == NetworkScope::Host) {
        membership.imr_address.s_addr = htonl(INADDR_LOOPBACK);
        // In the host scope the group is joined on "lo", which keeps both reception and sending on
        // this machine.
        membership.imr_ifindex = static_cast<int>(if_nametoindex("lo"));
    } else if (!settings_.interfaceName.empty()) {
        membership.imr_ifindex = static_cast<int>(if_nametoindex(settings_.interfaceName.c_str()));
        if (membership.imr_ifindex == 0) {
            return fail("network interface \"" + settings_.interfaceName + "\" not found");
        }
    }

    receiveSocket_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sendSocket_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (receiveSocket_ < 0 || sendSocket_ < 0) {
        return fail(ErrnoText("socket"));
    }
    // SO_REUSEADDR lets several transports on this machine bind the same group address and port.
    if (!SetIntOption(receiveSocket_, SOL_SOCKET, SO_REUSEADDR, 1, &reason, "SO_REUSEADDR")) {
        return fail(reason);
    }
    // Other members on this machine hold the same group and port; a bigger buffer rides out bursts
    // between two reads of the receiver thread. FORCE passes rmem_max when we may; else take what we get.
    if (setsockopt(receiveSocket_, SOL_SOCKET, SO_RCVBUFFORCE, &ReceiveBufferBytes, sizeof ReceiveBufferBytes)
        != 0) {
        setsockopt(receiveSocket_, SOL_SOCKET, SO_RCVBUF, &ReceiveBufferBytes, sizeof ReceiveBufferBytes);
    }
    sockaddr_in bindAddress {};
    bindAddress.sin_family = AF_INET;
    bindAddress.sin_port = htons(settings_.port);
    bindAddress.sin_addr = group; // only the group's packets, never unicast to the port
    if (bind(receiveSocket_, reinterpret_cast<const sockaddr*>(&bindAddress), sizeof bindAddress) != 0) {
        return fail(ErrnoText("bind to the group"));
    }
    if (!SetOption(receiveSocket_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership, &reason,
            "join the group")) {
        return fail(reason + " (no multicast on this scope)");
    }
    // Without this, a socket bound to the group would also get the group's packets joined by other
    // sockets of this host on other interfaces.
    SetIntOption(receiveSocket_, IPPROTO_IP, IP_MULTICAST_ALL, 0, nullptr, "");

    // TTL 0 keeps packets on this host. Loopback set to 1 lets other members on this machine, this
    // one included, receive what is sent.
    int ttl = settings_.scope == NetworkScope::Host ? 0 : 1;
    if (!SetIntOption(sendSocket_, IPPROTO_IP, IP_MULTICAST_TTL, ttl, &reason, "IP_MULTICAST_TTL")
        || !SetIntOption(sendSocket_, IPPROTO_IP, IP_MULTICAST_LOOP, 1, &reason, "IP_MULTICAST_LOOP")) {
        return fail(reason);
    }
    ip_mreqn outgoing {};
    outgoing.imr_address = membership.imr_address;
    outgoing.imr_ifindex = membership.imr_ifindex;
    // With a LAN scope and no named interface the outgoing interface is left to the routing table,
    // matching the join with index 0.
    if ((settings_.scope == NetworkScope::Host || membership.imr_ifindex != 0)
        && !SetOption(sendSocket_, IPPROTO_IP, IP_MULTICAST_IF, &outgoing, sizeof outgoing, &reason,
            "IP_MULTICAST_IF")) {
        return fail(reason);
    }
    if (settings_.scope == NetworkScope::Host) {
        // The source address of every packet stays on loopback too.
        sockaddr_in local {};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(sendSocket_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
            return fail(ErrnoText("bind the sender to loopback"));
        }
    }
    // The pipe is non-blocking so the single wake byte written by Stop never blocks it.
    if (pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        return fail(ErrnoText("pipe"));
    }
    // started_ is set before the thread starts, and the thread only touches descriptors that are
    // already open.
    started_ = true;
    receiver_ = std::thread([this] { ReceiveLoop(); });
    return true;
}

void UdpMailslots::Stop()
{
    if (!started_) {
        return;
    }
    char wake = 1;
    // Any byte makes the pipe readable, which ReceiveLoop treats as the order to return. It is
    // joined before any slot or socket is torn down.
    [[maybe_unused]] auto ignored = ::write(wakePipe_[1], &wake, 1);
    receiver_.join();
    started_ = false;
    std::lock_guard lock(mutex_);
    for (auto& [handle, slot] : slots_) {
        // Readers waiting in ReadFile hold their own shared_ptr to the Slot, so marking it closed
        // and notifying is enough for them to wake and return false after the maps are cleared.
        slot->closed = true;
        CloseFd(slot->holdSocket);
        slot->arrived.notify_all();
    }
    slots_.clear();
    slotsByName_.clear();
    writeHandles_.clear();
    enumerations_.clear();
    CloseFd(sendSocket_);
    CloseFd(receiveSocket_);
    CloseFd(wakePipe_[0]);
    CloseFd(wakePipe_[1]);
}

TransportCounters UdpMailslots::Counters() const
{
    TransportCounters c;
    // packetsReceived is read first. It is raised only after a packet's other counter, so every
    // packet it counts already shows in whichever fate counter that packet raised.
    c.packetsReceived = counters_.packetsReceived;
    c.datagramsDelivered = counters_.datagramsDelivered;
    c.droppedMalformed = counters_.droppedMalformed;
    c.droppedForeignWorkgroup = counters_.droppedForeignWorkgroup;
    c.droppedForeignSource = counters_.droppedForeignSource;
    c.droppedOversize = counters_.droppedOversize;
    c.droppedBufferFull = counters_.droppedBufferFull;
    c.droppedOtherTarget = counters_.droppedOtherTarget;
    c.droppedNoSlot = counters_.droppedNoSlot;
    return c;
}

void UdpMailslots::ReceiveLoop()
{
    // One byte more than any packet we accept, so an oversize one shows as such even when cut.
    std::vector<std::uint8_t> buffer(MaxWirePacketBytes + 1);
    // poll waits on the receive socket and the wake pipe together, so Stop can end the wait at
    // once.
    pollfd fds[2] = {{receiveSocket_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
    for (;;) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            // Any poll error other than an interrupt ends the thread for good.
            return;
        }
        // The wake pipe is checked before the socket, so Stop is obeyed even while packets keep
        // arriving.
        if (fds[1].revents != 0) {
            return;
        }
        // Drain everything waiting before polling again: fewer wake-ups under a burst.
        for (;;) {
            sockaddr_in source {};
            socklen_t sourceLength = sizeof source;
            // With MSG_TRUNC, recvfrom returns the datagram's real length even when it is cut to
            // the buffer. A 9000-byte datagram therefore reports 9000 and is marked truncated.
            // MSG_DONTWAIT ends the drain loop once the queue is empty.
            ssize_t got = recvfrom(receiveSocket_, buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC,
                reinterpret_cast<sockaddr*>(&source), &sourceLength);
            if (got < 0) {
                break;
            }
            auto size = static_cast<std::size_t>(got);
            bool truncated = size > buffer.size();
            HandlePacket(buffer.data(), truncated ? buffer.size() : size, truncated, source.sin_addr.s_addr);
        }
    }
}

void UdpMailslots::HandlePacket(
    const std::uint8_t* bytes, std::size_t size, bool truncated, std::uint32_t sourceAddress)
{
    // Counted once the packet's fate is settled (queued, answered or dropped), so that whoever sees
    // the count also sees what became of every packet it counts.
    struct CountWhenDone {
        std::atomic<std::uint64_t>& count;
        ~CountWhenDone() { ++count; }
    } counted {counters_.packetsReceived};
    // In the host scope a packet from a non-loopback source is dropped before it is even decoded.
    if (settings_.scope == NetworkScope::Host && !IsLoopback(sourceAddress)) {
        ++counters_.droppedForeignSource;
        return;
    }
    // A truncated packet arrives with size Max+1, and an untruncated one of exactly Max+1 bytes
    // also has size above Max, so both count as oversize here.
    if (truncated || size > MaxWirePacketBytes) {
        ++counters_.droppedOversize;
        return;
    }
    WirePacket packet;
    WireError result = DecodePacket(bytes, size, &packet);
    if (result == WireError::Oversize) {
        ++counters_.droppedOversize;
        return;
    }
    if (result != WireError::None) {
        ++counters_.droppedMalformed;
        return;
    }
    switch (packet.kind) {
    // The answer carries this computer's name as payload and goes to the group with target "*", so
    // every asker hears it.
    case PacketKind::BrowseQuery: {
        // Every transport answers, whatever its workgroup: the asker lists all workgroups it hears.
        WirePacket answer {PacketKind::BrowseAnswer, settings_.workgroup, "*", "", settings_.computerName};
        std::string encoded;
        if (EncodePacket(answer, &encoded)) {
            SendPacket(encoded);
        }
        return;
    }
    case PacketKind::BrowseAnswer: {
        std::lock_guard lock(mutex_);
        // The key is (workgroup, computer name), so repeat answers only refresh the time, which
        // Browse compares with the moment it asked.
        heard_[{packet.workgroup, packet.payload}] = Clock::now();
        return;
    }
    case PacketKind::Datagram:
        break;
    }
    // Only datagrams reach these checks, in order: workgroup, then target, then slot, then room.
    // The first one that fails decides which counter is raised.
    if (packet.workgroup != settings_.workgroup) {
        ++counters_.droppedForeignWorkgroup;
        return;
    }
    if (packet.target != "*" && packet.target != settings_.computerName) {
        ++counters_.droppedOtherTarget;
        return;
    }
    std::lock_guard lock(mutex_);
    auto found = slotsByName_.find(packet.slot);
    if (found == slotsByName_.end()) {
        ++counters_.droppedNoSlot;
        return;
    }
    Slot& slot = *found->second;
    // Either limit refuses the new datagram whole; the waiting ones are kept and nothing is cut.
    if (slot.queue.size() >= MaxQueuedDatagrams
        || slot.queuedBytes + packet.payload.size() > MaxQueuedBytes) {
        ++counters_.droppedBufferFull;
        return;
    }
    slot.queuedBytes += packet.payload.size();
    slot.queue.push_back(std::move(packet.payload));
    ++counters_.datagramsDelivered;
    slot.arrived.notify_all();
}

bool UdpMailslots::SendPacket(const std::string& packet)
{
    sockaddr_in destination {};
    destination.sin_family = AF_INET;
    destination.sin_port = htons(settings_.port);
    destination.sin_addr.s_addr = groupAddress_;
    ssize_t sent = sendto(sendSocket_, packet.data(), packet.size(), 0,
        reinterpret_cast<const sockaddr*>(&destination), sizeof destination);
    // A partial send counts as failure, since a cut packet would not decode.
    return sent == static_cast<ssize_t>(packet.size());
}

// The second argument (the maximum message size) is ignored. Only the read timeout is kept, for
// ReadFile.
SlotHandle UdpMailslots::CreateMailslot(const char* path, std::uint32_t, std::uint32_t readTimeout)
{
    std::string name;
    if (!started_ || !path || !ParseCreatePath(path, &name)) {
        return InvalidSlotHandle;
    }
    int hold = HoldSlotName(HoldName(settings_, name));
    if (hold < 0) {
        // Holding the abstract name before touching the maps means a second CreateMailslot for the
        // same name fails there and never replaces the slot in slotsByName_.
        return InvalidSlotHandle; // another endpoint on this computer holds the name
    }
    auto slot = std::make_shared<Slot>();
    slot->name = name;
    slot->holdSocket = hold;
    slot->readTimeoutMs = readTimeout;
    std::lock_guard lock(mutex_);
    // Slots and write handles draw from one counter, so a handle value belongs to only one map,
    // which lets CloseHandle try both.
    SlotHandle handle = nextHandle_++;
    slots_[handle] = slot;
    slotsByName_[name] = slot;
    return handle;
}

bool UdpMailslots::GetMailslotInfo(SlotHandle handle, std::uint32_t* nextSize, std::uint32_t* messageCount)
{
    std::lock_guard lock(mutex_);
    auto found = slots_.find(handle);
    if (found == slots_.end()) {
        return false;
    }
    const Slot& slot = *found->second;
    if (nextSize) {
        *nextSize
            = slot.queue.empty() ? MailslotNoMessage : static_cast<std::uint32_t>(slot.queue.front().size());
    }
    if (messageCount) {
        *messageCount = static_cast<std::uint32_t>(slot.queue.size());
    }
    return true;
}

bool UdpMailslots::ReadFile(
    SlotHandle handle, char* buffer, std::uint32_t bufferBytes, std::uint32_t* bytesRead)
{
    if (bytesRead) {
        *bytesRead = 0;
    }
    std::unique_lock lock(mutex_);
    auto found = slots_.find(handle);
    if (found == slots_.end()) {
        return false;
    }
    // The shared_ptr keeps the Slot alive during the wait even if CloseHandle or Stop removes it
    // from the map meanwhile.
    std::shared_ptr<Slot> slot = found->second;
    auto ready = [&] { return slot->closed || !slot->queue.empty(); };
    // MailslotWaitForever waits until data or close, a positive timeout waits at most that long,
    // and 0 does not wait at all.
    if (slot->readTimeoutMs == MailslotWaitForever) {
        slot->arrived.wait(lock, ready);
    } else if (slot->readTimeoutMs > 0) {
        slot->arrived.wait_for(lock, std::chrono::milliseconds(slot->readTimeoutMs), ready);
    }
    if (slot->closed || slot->queue.empty()) {
        return false;
    }
    std::string datagram = std::move(slot->queue.front());
    slot->queue.pop_front();
    slot->queuedBytes -= datagram.size();
    // A datagram that does not fit is gone, so a reading loop always moves on.
    if (datagram.size() > bufferBytes || (!buffer && !datagram.empty())) {
        return false;
    }
    if (!datagram.empty()) {
        std::memcpy(buffer, datagram.data(), datagram.size());
    }
    if (bytesRead) {
        *bytesRead = static_cast<std::uint32_t>(datagram.size());
    }
    return true;
}

SlotHandle UdpMailslots::CreateFile(const char* path)
{
    WriteTarget target;
    if (!started_ || !path || !ParseWritePath(path, &target.target, &target.slot)) {
        return InvalidSlotHandle;
    }
    if (target.target == ".") {
        // A write to "." is addressed by this computer's name, so every packet's target is the
        // name receivers compare in HandlePacket.
        target.target = settings_.computerName;
    }
    std::lock_guard lock(mutex_);
    SlotHandle handle = nextHandle_++;
    writeHandles_[handle] = std::move(target);
    return handle;
}

bool UdpMailslots::WriteFile(
    SlotHandle handle, const char* bytes, std::uint32_t count, std::uint32_t* written)
{
    if (written) {
        *written = 0;
    }
    // An oversize count is refused before the lock is taken, and nothing is written.
    if (count > MaxDatagramBytes || (!bytes && count > 0)) {
        return false;
    }
    WirePacket packet;
    {
        std::lock_guard lock(mutex_);
        auto found = writeHandles_.find(handle);
        if (found == writeHandles_.end()) {
            return false;
        }
        // The packet is built under the lock, but encoding and sending happen outside it, so a
        // slow sendto does not hold up HandlePacket on the receiver thread.
        packet = {PacketKind::Datagram, settings_.workgroup, found->second.target, found->second.slot,
            std::string(bytes ? bytes : "", count)};
    }
    std::string encoded;
    if (!EncodePacket(packet, &encoded) || !SendPacket(encoded)) {
        return false;
    }
    if (written) {
        *written = count;
    }
    return true;
}

bool UdpMailslots::CloseHandle(SlotHandle handle)
{
    std::lock_guard lock(mutex_);
    // Write handles have no state beyond their map entry, so erasing one is the whole close.
    if (writeHandles_.erase(handle) > 0) {
        return true;
    }
    auto found = slots_.find(handle);
    if (found == slots_.end()) {
        return false;
    }
    std::shared_ptr<Slot> slot = found->second;
    slots_.erase(found);
    slotsByName_.erase(slot->name);
    slot->closed = true;
    // Closing the hold socket frees the abstract name, so another endpoint on this computer can
    // create the slot again.
    CloseFd(slot->holdSocket);
    slot->arrived.notify_all();
    return true;
}

bool UdpMailslots::GetComputerName(char* buffer, std::uint32_t* size)
{
    if (!buffer || !size) {
        return false;
    }
    const std::string& name = settings_.computerName;
    // When *size is smaller than the name, *size is set to the name's length without the
    // terminator and nothing is copied.
    if (*size < name.size()) {
        *size = static_cast<std::uint32_t>(name.size());
        return false;
    }
    std::memcpy(buffer, name.data(), name.size());
    buffer[name.size()] = '\0';
    *size = static_cast<std::uint32_t>(name.size());
    return true;
}

UdpMailslots::BrowseResult UdpMailslots::Browse()
{
    // The query is addressed to "*" with an empty slot and payload. Every transport that hears it
    // answers in HandlePacket, whatever its workgroup.
    WirePacket query {PacketKind::BrowseQuery, settings_.workgroup, "*", "", ""};
    std::string encoded;
    EncodePacket(query, &encoded);
    Clock::time_point askedAt = Clock::now();
    // Asked twice, so one lost query on a busy network does not hide everyone; answers are merged.
    SendPacket(encoded);
    std::this_thread::sleep_for(std::chrono::milliseconds(BrowseCollectMs / 2));
    SendPacket(encoded);
    std::this_thread::sleep_for(std::chrono::milliseconds(BrowseCollectMs - BrowseCollectMs / 2));

    BrowseResult result;
    // This computer and its workgroup are always in the result, even if no answer arrives.
    result[settings_.workgroup].insert(settings_.computerName);
    std::lock_guard lock(mutex_);
    for (auto it = heard_.begin(); it != heard_.end();) {
        if (it->second >= askedAt) {
            result[it->first.first].insert(it->first.second);
            ++it;
        } else {
            it = heard_.erase(it); // silent since the last browse: gone
        }
    }
    // Kept for OpenEnum, which reuses it for a container listing that follows soon after.
    lastBrowse_ = result;
    lastBrowseAt_ = Clock::now();
    return result;
}

int UdpMailslots::OpenEnum(
    std::uint32_t, std::uint32_t, std::uint32_t, const NetResource* container, EnumHandle* handle)
{
    if (!handle) {
        return ErrorNoNetwork;
    }
    *handle = 0;
    if (!started_) {
        return ErrorNoNetwork;
    }
    // A null container, or one without a remote name, asks for the workgroups. Otherwise the
    // request is for the computers of the named workgroup.
    bool topLevel = !container || !container->lpRemoteName;
    Enumeration enumeration;
    if (topLevel) {
        BrowseResult result = Browse();
        // Our own workgroup first, the others in byte order.
        auto addWorkgroup = [&](const std::string& workgroup) {
            NetResource record;
            record.dwScope = ResourceGlobalNet;
            record.dwType = ResourceTypeAny;
            record.dwDisplayType = ResourceDisplayTypeDomain;
            record.dwUsage = ResourceUsageContainer;
            record.lpRemoteName = workgroup;
            record.lpProvider = ProviderName;
            enumeration.records.push_back(std::move(record));
        };
        addWorkgroup(settings_.workgroup);
        for (const auto& [workgroup, computers] : result) {
            if (workgroup != settings_.workgroup) {
                addWorkgroup(workgroup);
            }
        }
    } else {
        BrowseResult result;
        {
            std::lock_guard lock(mutex_);
            // lastBrowse_ is used only if it is younger than BrowseReuseMs. A stale one leaves
            // result empty, which triggers a fresh Browse below.
            if (Clock::now() - lastBrowseAt_ < std::chrono::milliseconds(BrowseReuseMs)) {
                result = lastBrowse_;
            }
        }
        if (result.empty()) {
            result = Browse();
        }
        // The lookup is an exact byte compare, so an unheard workgroup gives ErrorBadNetName and
        // opens no handle.
        auto found = result.find(*container->lpRemoteName);
        if (found == result.end()) {
            return ErrorBadNetName;
        }
        for (const std::string& computer : found->second) {
            NetResource record;
            record.dwScope = ResourceGlobalNet;
            record.dwType = ResourceTypeAny;
            record.dwDisplayType = 2; // a server
            record.dwUsage = ResourceUsageContainer;
            record.lpRemoteName = "\\\\" + computer;
            record.lpProvider = ProviderName;
            enumeration.records.push_back(std::move(record));
        }
    }
    std::lock_guard lock(mutex_);
    *handle = nextEnum_++;
    enumerations_[*handle] = std::move(enumeration);
    return 0;
}

int UdpMailslots::EnumResource(
    EnumHandle handle, std::int32_t* count, std::vector<NetResource>* records, std::uint32_t* bufferBytes)
{
    if (!count || !records || !bufferBytes) {
        return ErrorNoNetwork;
    }
    std::lock_guard lock(mutex_);
    auto found = enumerations_.find(handle);
    if (found == enumerations_.end()) {
        *count = 0;
        return ErrorNoNetwork;
    }
    Enumeration& enumeration = found->second;
    records->clear();
    if (enumeration.next >= enumeration.records.size()) {
        *count = 0;
        return ErrorNoMoreItems;
    }
    // A negative *count asks for as many records as fit. Records are taken in order until the
    // count is reached or the next one would overflow *bufferBytes.
    std::size_t wanted = *count < 0 ? enumeration.records.size() : static_cast<std::size_t>(*count);
    std::size_t used = 0;
    while (records->size() < wanted && enumeration.next < enumeration.records.size()) {
        const NetResource& record = enumeration.records[enumeration.next];
        std::size_t bytes = NetResourceBytes(record);
        if (used + bytes > *bufferBytes) {
            break;
        }
        used += bytes;
        records->push_back(record);
        ++enumeration.next;
    }
    *count = static_cast<std::int32_t>(records->size());
    // next is not advanced, so retrying with the buffer size reported here returns the same
    // record.
    if (records->empty()) {
        // Not even one record fits: say how much room the next one needs.
        *bufferBytes = static_cast<std::uint32_t>(NetResourceBytes(enumeration.records[enumeration.next]));
        return ErrorMoreData;
    }
    return 0;
}

int UdpMailslots::CloseEnum(EnumHandle handle)
{
    std::lock_guard lock(mutex_);
    // 0 for a handle that was open, ErrorNoNetwork for one that was not, including a second close
    // of the same handle.
    return enumerations_.erase(handle) > 0 ? 0 : ErrorNoNetwork;
}
