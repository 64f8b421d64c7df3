#pragma once

#include "netplatform.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// An in-memory network of named computers for tests. Each computer is a MailslotSystem and a
// ComputerName; a datagram written to "\\NAME\mailslot\SLOT" lands whole in that computer's slot
// SLOT, one written to "\\*\mailslot\SLOT" in the slot SLOT of every computer, the sender's too.
// Every datagram written is also kept, byte for byte, in FakeNetwork::written.

// The platform calls of a fake computer, for FakeComputer::failWhen and FakeComputer::calls.
enum class FakeCall {
    CreateMailslot,
    GetMailslotInfo,
    ReadFile,
    CreateFile,
    WriteFile,
    CloseHandle,
    GetComputerName,
};

class FakeNetwork;

class FakeComputer : public MailslotSystem, public ComputerName {
public:
    // Made by FakeNetwork::AddComputer; the network owns it.
    FakeComputer(FakeNetwork& network, std::string computerName);

    // What GetComputerName reports; a test may change it (also to the empty text).
    std::string name;
    // Asked before every call; true makes that call fail without effect (a failed ReadFile leaves the
    // datagram waiting, so fail reads a bounded number of times). Empty: nothing fails.
    std::function<bool(FakeCall)> failWhen;
    // How many times each call was made (failed calls included).
    std::map<FakeCall, int> calls;

    // Puts raw bytes into this computer's slot `slot` as one arriving datagram; false when no such
    // slot is open here.
    bool Deliver(const std::string& slot, const std::string& bytes);
    // The datagrams waiting in slot `slot`, oldest first (empty when the slot is not open).
    std::vector<std::string> Waiting(const std::string& slot) const;
    // True while a slot of this name is open on this computer.
    bool HasSlot(const std::string& slot) const;
    // Number of slots open on this computer.
    std::size_t OpenSlots() const { return slots_.size(); }
    // Number of write handles opened on this computer and not yet closed.
    std::size_t OpenWriteHandles() const { return writeHandles_.size(); }

    SlotHandle CreateMailslot(
        const char* path, std::uint32_t maxMessageBytes, std::uint32_t readTimeout) override;
    bool GetMailslotInfo(SlotHandle slot, std::uint32_t* nextSize, std::uint32_t* messageCount) override;
    bool ReadFile(
        SlotHandle slot, char* buffer, std::uint32_t bufferBytes, std::uint32_t* bytesRead) override;
    SlotHandle CreateFile(const char* path) override;
    bool WriteFile(
        SlotHandle handle, const char* bytes, std::uint32_t count, std::uint32_t* written) override;
    bool CloseHandle(SlotHandle handle) override;
    bool GetComputerName(char* buffer, std::uint32_t* size) override;

private:
    struct Slot {
        std::string name;
        std::deque<std::string> waiting;
    };
    struct WriteHandle {
        std::string target;
        std::string slot;
        std::string path;
    };
    bool Fails(FakeCall call);
    Slot* FindSlot(const std::string& slotName);

    FakeNetwork& network_;
    std::map<SlotHandle, Slot> slots_;
    std::map<SlotHandle, WriteHandle> writeHandles_;
};

class FakeNetwork {
public:
    // One datagram as written: the writing computer, the path it was written to, its bytes exactly.
    struct Datagram {
        std::string from;
        std::string path;
        std::string bytes;
        bool operator==(const Datagram&) const = default;
    };

    // Adds a computer named name and returns it; it lives as long as the network.
    FakeComputer& AddComputer(const std::string& name);
    // The computer named name (byte for byte), or nullptr.
    FakeComputer* Find(const std::string& name);
    // Every datagram written on this network, in order.
    std::vector<Datagram> written;

    // Hands out handles unique across the network (never 0 or InvalidSlotHandle).
    SlotHandle NewHandle() { return nextHandle_++; }
    // Delivers bytes to slot on target ("*": every computer); the count of computers reached.
    int Route(const std::string& target, const std::string& slot, const std::string& bytes);

private:
    std::vector<std::unique_ptr<FakeComputer>> computers_;
    SlotHandle nextHandle_ = 100;
};

// The platform of one fake computer: its slots and name, with the given provider and timers.
NetPlatform MakeFakePlatform(FakeComputer& computer, NetworkProvider& provider, TimerFactory& timers);
