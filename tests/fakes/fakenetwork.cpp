/*
 * Simulates mailslot computers in memory: each FakeComputer keeps its open read slots and its
 * write handles in maps keyed by handles from the shared FakeNetwork counter, so a handle number
 * is never reused across computers. WriteFile logs the datagram in the network's written list,
 * then asks the network to Route it into the slot of the same name on the target computers, where
 * GetMailslotInfo and ReadFile consume it oldest first. A slot must already be open through
 * CreateMailslot when a datagram is routed, or that computer drops it. Every platform call first
 * passes through Fails, which counts it and lets the test's failWhen veto it.
 */
#include "fakenetwork.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

// Splits "\\TARGET\mailslot\SLOT" into target and slot; nullopt for anything else.
struct SlotPath {
    std::string target;
    std::string slot;
};

// Example: "\\PC2\mailslot\chat" gives target "PC2" and slot "chat"; the slot runs to the end, so
// it may itself contain backslashes, while "\\PC2" alone or "\\PC2\other\x" gives nullopt.
std::optional<SlotPath> ParsePath(const char* path)
{
    const std::string text(path);
    if (text.size() < 2 || text[0] != '\\' || text[1] != '\\')
        return std::nullopt;
    const auto targetEnd = text.find('\\', 2);
    if (targetEnd == std::string::npos)
        return std::nullopt;
    const std::string middle = "\\mailslot\\";
    if (text.compare(targetEnd, middle.size(), middle) != 0)
        return std::nullopt;
    SlotPath result {text.substr(2, targetEnd - 2), text.substr(targetEnd + middle.size())};
    if (result.target.empty() || result.slot.empty())
        return std::nullopt;
    return result;
}

} // namespace

FakeComputer::FakeComputer(FakeNetwork& network, std::string computerName)
    : name(std::move(computerName))
    , network_(network)
{
}

// The call is counted before failWhen is asked, so calls also includes the failed ones; an empty
// failWhen never fails anything.
bool FakeComputer::Fails(FakeCall call)
{
    ++calls[call];
    return failWhen && failWhen(call);
}

FakeComputer::Slot* FakeComputer::FindSlot(const std::string& slotName)
{
    // A linear scan by name; CreateMailslot refuses duplicate names on one computer, so at most
    // one slot can match.
    for (auto& [handle, slot] : slots_) {
        if (slot.name == slotName)
            return &slot;
    }
    return nullptr;
}

bool FakeComputer::Deliver(const std::string& slot, const std::string& bytes)
{
    Slot* found = FindSlot(slot);
    if (found == nullptr)
        return false;
    found->waiting.push_back(bytes);
    return true;
}

std::vector<std::string> FakeComputer::Waiting(const std::string& slot) const
{
    for (const auto& [handle, open] : slots_) {
        if (open.name == slot)
            return {open.waiting.begin(), open.waiting.end()};
    }
    return {};
}

bool FakeComputer::HasSlot(const std::string& slot) const
{
    return std::any_of(
        slots_.begin(), slots_.end(), [&](const auto& entry) { return entry.second.name == slot; });
}

// Only local paths with target "." open a slot, and a name already open here is refused; the size
// and timeout arguments are ignored.
SlotHandle FakeComputer::CreateMailslot(const char* path, std::uint32_t, std::uint32_t)
{
    if (Fails(FakeCall::CreateMailslot))
        return InvalidSlotHandle;
    const auto parsed = ParsePath(path);
    if (!parsed || parsed->target != "." || HasSlot(parsed->slot))
        return InvalidSlotHandle;
    const SlotHandle handle = network_.NewHandle();
    slots_[handle] = Slot {parsed->slot, {}};
    return handle;
}

// nextSize describes the oldest waiting datagram, or is MailslotNoMessage with a count of 0 when
// none waits.
bool FakeComputer::GetMailslotInfo(SlotHandle slot, std::uint32_t* nextSize, std::uint32_t* messageCount)
{
    if (Fails(FakeCall::GetMailslotInfo))
        return false;
    const auto it = slots_.find(slot);
    if (it == slots_.end())
        return false;
    const auto& waiting = it->second.waiting;
    *nextSize = waiting.empty() ? MailslotNoMessage : static_cast<std::uint32_t>(waiting.front().size());
    *messageCount = static_cast<std::uint32_t>(waiting.size());
    return true;
}

bool FakeComputer::ReadFile(
    SlotHandle slot, char* buffer, std::uint32_t bufferBytes, std::uint32_t* bytesRead)
{
    *bytesRead = 0;
    if (Fails(FakeCall::ReadFile))
        return false;
    const auto it = slots_.find(slot);
    if (it == slots_.end() || it->second.waiting.empty())
        return false;
    auto& waiting = it->second.waiting;
    // The datagram is removed before the size check, so an oversized one is gone even though the
    // call returns false.
    const std::string datagram = waiting.front();
    waiting.pop_front();
    // A datagram too large for the buffer is lost, so that a reading loop cannot stall on it.
    if (datagram.size() > bufferBytes)
        return false;
    std::memcpy(buffer, datagram.data(), datagram.size());
    *bytesRead = static_cast<std::uint32_t>(datagram.size());
    return true;
}

// Any parsable path is accepted, including "*" or a computer that does not exist; nothing is
// checked until a write.
SlotHandle FakeComputer::CreateFile(const char* path)
{
    if (Fails(FakeCall::CreateFile))
        return InvalidSlotHandle;
    const auto parsed = ParsePath(path);
    if (!parsed)
        return InvalidSlotHandle;
    const SlotHandle handle = network_.NewHandle();
    writeHandles_[handle] = WriteHandle {parsed->target, parsed->slot, path};
    return handle;
}

bool FakeComputer::WriteFile(
    SlotHandle handle, const char* bytes, std::uint32_t count, std::uint32_t* written)
{
    *written = 0;
    if (Fails(FakeCall::WriteFile))
        return false;
    const auto it = writeHandles_.find(handle);
    if (it == writeHandles_.end())
        return false;
    // Exactly count bytes are taken, embedded zeros included.
    const std::string datagram(bytes, count);
    // Logged before routing and whether or not any computer receives it, since the Route result is
    // ignored.
    network_.written.push_back({name, it->second.path, datagram});
    // "." stands for this computer, so a local write reaches its own slot; "*" passes through
    // unchanged and broadcasts to every computer, the sender included.
    const std::string target = it->second.target == "." ? name : it->second.target;
    network_.Route(target, it->second.slot, datagram);
    *written = count;
    return true;
}

bool FakeComputer::CloseHandle(SlotHandle handle)
{
    if (Fails(FakeCall::CloseHandle))
        return false;
    // Handles are unique network-wide, so a handle is in at most one of the two maps and the sum
    // is 0 or 1; an unknown or already closed handle gives false.
    return slots_.erase(handle) + writeHandles_.erase(handle) > 0;
}

bool FakeComputer::GetComputerName(char* buffer, std::uint32_t* size)
{
    // A name longer than *size fails with *size unchanged; on success the name is copied with its
    // terminating zero and *size becomes its length without it.
    if (Fails(FakeCall::GetComputerName) || name.size() > *size)
        return false;
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    *size = static_cast<std::uint32_t>(name.size());
    return true;
}

FakeComputer& FakeNetwork::AddComputer(const std::string& name)
{
    // Held by unique_ptr, so the returned reference stays valid when later computers grow the
    // vector.
    computers_.push_back(std::make_unique<FakeComputer>(*this, name));
    return *computers_.back();
}

// AddComputer does not reject duplicate names; Find returns the first one added.
FakeComputer* FakeNetwork::Find(const std::string& name)
{
    for (auto& computer : computers_) {
        if (computer->name == name)
            return computer.get();
    }
    return nullptr;
}

// Example: with three computers of which two have "chat" open, Route("*", "chat", ...) returns 2;
// a named target that lacks the slot counts 0.
int FakeNetwork::Route(const std::string& target, const std::string& slot, const std::string& bytes)
{
    int reached = 0;
    for (auto& computer : computers_) {
        if ((target == "*" || computer->name == target) && computer->Deliver(slot, bytes))
            ++reached;
    }
    return reached;
}

NetPlatform MakeFakePlatform(FakeComputer& computer, NetworkProvider& provider, TimerFactory& timers)
{
    // The same computer serves both as the mailslot system and as the name source.
    return NetPlatform {&provider, &computer, &computer, &timers};
}
