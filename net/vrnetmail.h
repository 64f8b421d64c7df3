#pragma once

#include "mailendpoint.h"
#include "netplatform.h"
#include "vrnetworkenum.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

// One named datagram endpoint: owns one slot on this computer, reads whatever arrives there on a
// 100 ms timer into a queue, tells a window by a message how many datagrams wait, and hands them out
// as (sender, body). Sends to the slot of the same name on one computer or, with "*", on all.
class vrNetMail : public vrNetworkEnum, public MailEndpoint {
public:
    static constexpr int PollIntervalMs = 100;
    static constexpr std::uint32_t SendBufferBytes = 16000; // datagram text and its terminator
    static constexpr std::uint32_t ReceiveBufferBytes = 63000; // one datagram as read
    static constexpr std::size_t PathBufferBytes = 256; // slot path and its terminator
    static constexpr std::size_t ComputerNameBufferBytes = 256;
    // The queue keeps at most this many texts, of at most this many bytes together; older ones are
    // dropped (and counted) beyond either, so a slot read while nobody takes from it cannot grow
    // without bound.
    static constexpr std::size_t ReceiveQueueLimit = 10000;
    static constexpr std::size_t ReceiveQueueBytesLimit = 16u << 20;

    // The platform objects are borrowed and must outlive the endpoint.
    explicit vrNetMail(const NetPlatform& platform);
    ~vrNetMail() override;

    // Enumerates, reads the local name, (re)creates the slot slotName and starts polling.
    bool Open(NotifyWindow* window, const std::string& slotName);
    bool Send(const std::string& target, const std::string& body) override;
    bool Receive(std::string& sender, std::string& body) override;
    // A negative offset switches notification off (result 0); otherwise sets it (result 1).
    int SetNotifyOffset(int offset);
    // Sets offset and window (result 1); a negative offset changes nothing (result 0).
    int SetNotify(int offset, NotifyWindow* window);

    bool CreateSlot(const std::string& name);
    bool GetLocalName();
    bool Poll();
    void PollTimerTimer();

    const std::string& GetLocalName() const override { return LocalName; }
    bool SlotOpen() const { return SlotHandle != InvalidSlotHandle; }
    // Texts dropped from the front of the full queue since construction.
    std::uint64_t DroppedTexts() const { return droppedTexts_; }

    std::string LocalName;
    int NotifyOffset = -1;
    ::SlotHandle SlotHandle = InvalidSlotHandle;
    ::NotifyWindow* NotifyWindow = nullptr;
    std::string SlotName;
    std::deque<std::string> ReceiveQueue;
    std::unique_ptr<Timer> PollTimer;

private:
    MailslotSystem& mailslots_;
    ComputerName& computerName_;
    std::uint64_t droppedTexts_ = 0;
    std::size_t queuedBytes_ = 0; // of the texts in ReceiveQueue
};
