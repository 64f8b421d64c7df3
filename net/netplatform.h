#pragma once

// The platform under the network logic, as small interfaces of our own. The logic calls nothing else
// of the world; the Linux transport implements them for real, the tests with in-memory fakes.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// --- Network provider: lists containers (workgroups) and their entries (computers) ---

constexpr std::uint32_t ResourceGlobalNet = 2; // dwScope of every open
constexpr std::uint32_t ResourceTypeAny = 0; // dwType of every open
constexpr std::uint32_t ResourceDisplayTypeDomain = 1; // dwDisplayType of a domain container
constexpr std::uint32_t ResourceUsageContainer = 2; // dwUsage of a container, exactly
constexpr std::uint32_t ResourceUsageConnectable = 1;

// One entry of an enumeration. A std::nullopt string is a null pointer; an empty string is an empty
// text, which the platform tells apart.
struct NetResource {
    std::uint32_t dwScope = 0;
    std::uint32_t dwType = 0;
    std::uint32_t dwDisplayType = 0;
    std::uint32_t dwUsage = 0;
    std::optional<std::string> lpLocalName;
    std::optional<std::string> lpRemoteName;
    std::optional<std::string> lpComment;
    std::optional<std::string> lpProvider;
};

// Bytes one record takes in an enumeration buffer: the fixed part of eight 32-bit fields, then each
// non-null string with its terminating zero. A read returns as many whole records as fit.
std::size_t NetResourceBytes(const NetResource& record);

using EnumHandle = std::uintptr_t; // 0 is no handle

class NetworkProvider {
public:
    virtual ~NetworkProvider() = default;
    // Opens the enumeration of container (the top level for a record with every field zero or null).
    // 0 means success and sets *handle; anything else is failure.
    virtual int OpenEnum(std::uint32_t scope, std::uint32_t type, std::uint32_t usage,
        const NetResource* container, EnumHandle* handle)
        = 0;
    // Reads entries into records: *count in is the number wanted (-1 as many as fit in bufferBytes),
    // out the number read (as a signed value; 0 when nothing is left). Returns a result code that the
    // caller need not examine.
    virtual int EnumResource(
        EnumHandle handle, std::int32_t* count, std::vector<NetResource>* records, std::uint32_t* bufferBytes)
        = 0;
    // Ends the enumeration. 0 on success.
    virtual int CloseEnum(EnumHandle handle) = 0;
};

// --- Mailslots: named datagram slots on a computer ---

using SlotHandle = std::intptr_t;
constexpr SlotHandle InvalidSlotHandle = -1;
constexpr std::uint32_t MailslotNoMessage = 0xFFFFFFFFu; // next size when nothing waits
constexpr std::uint32_t MailslotWaitForever = 0xFFFFFFFFu;

class MailslotSystem {
public:
    virtual ~MailslotSystem() = default;
    // Creates this computer's slot at the path "\\.\mailslot\NAME" (maxMessageBytes 0: no limit).
    // InvalidSlotHandle on failure, for instance when the name is already held on this computer.
    virtual SlotHandle CreateMailslot(
        const char* path, std::uint32_t maxMessageBytes, std::uint32_t readTimeout)
        = 0;
    // What waits in the slot: *nextSize is MailslotNoMessage when nothing waits, *messageCount the
    // number of waiting datagrams. False on failure.
    virtual bool GetMailslotInfo(SlotHandle slot, std::uint32_t* nextSize, std::uint32_t* messageCount) = 0;
    // Takes the oldest waiting datagram whole into buffer. A datagram larger than bufferBytes is
    // discarded and the read fails, so a reading loop always ends.
    virtual bool ReadFile(SlotHandle slot, char* buffer, std::uint32_t bufferBytes, std::uint32_t* bytesRead)
        = 0;
    // Opens a write handle to the slot at the path "\\TARGET\mailslot\NAME" (TARGET "*" for every
    // computer of the workgroup). InvalidSlotHandle on failure.
    virtual SlotHandle CreateFile(const char* path) = 0;
    // Sends bytes as one datagram through a write handle. False on failure.
    virtual bool WriteFile(SlotHandle handle, const char* bytes, std::uint32_t count, std::uint32_t* written)
        = 0;
    // Closes a slot or a write handle. False on failure (an unknown handle).
    virtual bool CloseHandle(SlotHandle handle) = 0;
};

class ComputerName {
public:
    virtual ~ComputerName() = default;
    // Writes this computer's name, terminated, into buffer; *size in is the room for the name without
    // its terminator, out the name's length. False on failure.
    virtual bool GetComputerName(char* buffer, std::uint32_t* size) = 0;
};

// --- The timer and the window, which the user interface supplies ---

// A repeating timer of the event loop. It fires OnTimer every interval while enabled, on the thread
// that owns it.
class Timer {
public:
    virtual ~Timer() = default;
    virtual void SetInterval(int intervalMs) = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual bool Enabled() const = 0;
    virtual void SetOnTimer(std::function<void()> onTimer) = 0;
};

class TimerFactory {
public:
    virtual ~TimerFactory() = default;
    virtual std::unique_ptr<Timer> CreateTimer() = 0;
};

constexpr unsigned WmUser = 1024;

// A window that takes a message synchronously: the handler has run when SendMessage returns.
class NotifyWindow {
public:
    virtual ~NotifyWindow() = default;
    virtual long SendMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) = 0;
};

// Everything the network logic needs of the platform, borrowed (the caller keeps them alive).
struct NetPlatform {
    NetworkProvider* provider = nullptr;
    MailslotSystem* mailslots = nullptr;
    ComputerName* computerName = nullptr;
    TimerFactory* timers = nullptr;
};
