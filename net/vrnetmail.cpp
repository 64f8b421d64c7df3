#include "vrnetmail.h"

#include "strtool.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int Backslash = 92;

// Formats into a fixed buffer of bufferBytes; false when the text and its terminator do not fit, so
// nothing longer than the buffer ever reaches the platform.
template <typename... Args>
bool FormatInto(
    std::vector<char>& buffer, std::size_t bufferBytes, int* length, const char* format, Args... args)
{
    buffer.assign(bufferBytes, '\0');
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int n = std::snprintf(buffer.data(), bufferBytes, format, args...);
#pragma GCC diagnostic pop
    if (n < 0 || static_cast<std::size_t>(n) >= bufferBytes)
        return false;
    *length = n;
    return true;
}

} // namespace

vrNetMail::vrNetMail(const NetPlatform& platform)
    : vrNetworkEnum(*platform.provider)
    , PollTimer(platform.timers->CreateTimer())
    , mailslots_(*platform.mailslots)
    , computerName_(*platform.computerName)
{
    PollTimer->SetInterval(PollIntervalMs);
    PollTimer->SetOnTimer([this] { PollTimerTimer(); });
    // Ticks from construction on; until a slot is open a tick does nothing.
    PollTimer->SetEnabled(true);
}

vrNetMail::~vrNetMail()
{
    PollTimer->SetEnabled(false);
    PollTimer->SetOnTimer({});
    if (SlotOpen())
        mailslots_.CloseHandle(SlotHandle);
}

bool vrNetMail::Open(::NotifyWindow* window, const std::string& slotName)
{
    // A failed open leaves the timer stopped: nothing is polled until a later open succeeds.
    PollTimer->SetEnabled(false);
    if (window == nullptr)
        return false;
    if (!Enumerate())
        return false;
    if (!GetLocalName())
        return false;
    if (!CreateSlot(slotName))
        return false;
    NotifyWindow = window;
    PollTimer->SetEnabled(true);
    return true;
}

bool vrNetMail::CreateSlot(const std::string& name)
{
    if (SlotOpen()) {
        mailslots_.CloseHandle(SlotHandle);
        SlotHandle = InvalidSlotHandle;
    }
    ReceiveQueue.clear();
    queuedBytes_ = 0;
    SlotName.clear();
    std::vector<char> path;
    int length = 0;
    if (!FormatInto(path, PathBufferBytes, &length, "\\\\.\\mailslot\\%s", name.c_str()))
        return false;
    const ::SlotHandle handle = mailslots_.CreateMailslot(path.data(), 0, MailslotWaitForever);
    if (handle == InvalidSlotHandle)
        return false;
    SlotHandle = handle;
    SlotName = name;
    return true;
}

bool vrNetMail::GetLocalName()
{
    LocalName.clear();
    char buffer[ComputerNameBufferBytes] = {};
    std::uint32_t size = ComputerNameBufferBytes - 1;
    if (!computerName_.GetComputerName(buffer, &size))
        return false;
    buffer[ComputerNameBufferBytes - 1] = '\0';
    if (buffer[0] == '\0')
        return false;
    LocalName = buffer;
    return true;
}

bool vrNetMail::Send(const std::string& target, const std::string& body)
{
    // An endpoint sends only while its own slot is open.
    if (!SlotOpen())
        return false;
    std::vector<char> path;
    int pathLength = 0;
    if (!FormatInto(
            path, PathBufferBytes, &pathLength, "\\\\%s\\mailslot\\%s", target.c_str(), SlotName.c_str()))
        return false;
    // Built before the write handle is opened, so a datagram too long for the buffer costs no handle.
    std::vector<char> datagram;
    int textLength = 0;
    if (!FormatInto(datagram, SendBufferBytes, &textLength, "%s\\%s", LocalName.c_str(), body.c_str()))
        return false;
    const ::SlotHandle handle = mailslots_.CreateFile(path.data());
    if (handle == InvalidSlotHandle)
        return false;
    std::uint32_t written = 0;
    // The terminating zero is part of the datagram.
    const bool wrote
        = mailslots_.WriteFile(handle, datagram.data(), static_cast<std::uint32_t>(textLength) + 1, &written);
    const bool closed = mailslots_.CloseHandle(handle);
    return wrote && closed;
}

bool vrNetMail::Poll()
{
    if (!SlotOpen())
        return false;
    // Repeats are recognised within this one pass only; the empty start also drops an empty first text.
    std::string lastQueued;
    std::uint32_t nextSize = 0;
    std::uint32_t count = 0;
    if (!mailslots_.GetMailslotInfo(SlotHandle, &nextSize, &count) || nextSize == MailslotNoMessage)
        return false;
    std::vector<char> buffer(ReceiveBufferBytes, '\0');
    while (count != 0) {
        buffer[0] = '\0';
        std::uint32_t bytesRead = 0;
        // A failed read (such as a datagram too large for the buffer, which the platform discards)
        // yields the empty text.
        const bool read = mailslots_.ReadFile(SlotHandle, buffer.data(), ReceiveBufferBytes, &bytesRead);
        const std::size_t length = read ? std::min<std::size_t>(bytesRead, ReceiveBufferBytes) : 0;
        std::string text(buffer.data(), strnlen(buffer.data(), length));
        if (text != lastQueued) {
            queuedBytes_ += text.size();
            ReceiveQueue.push_back(text);
            lastQueued = std::move(text);
            // A slot read while nobody takes from it must not grow without bound.
            while (ReceiveQueue.size() > ReceiveQueueLimit
                || (queuedBytes_ > ReceiveQueueBytesLimit && ReceiveQueue.size() > 1)) {
                queuedBytes_ -= std::min(queuedBytes_, ReceiveQueue.front().size());
                ReceiveQueue.pop_front();
                ++droppedTexts_;
            }
        }
        if (!mailslots_.GetMailslotInfo(SlotHandle, &nextSize, &count) || nextSize == MailslotNoMessage)
            break;
    }
    return true;
}

void vrNetMail::PollTimerTimer()
{
    Poll();
    // Told again on every tick while texts wait, until the handler has drained them. A handler's loop
    // ends at a text without a backslash; the window is then told again at once, for as long as each
    // telling takes texts from the queue. Were the rest left for the next tick, every such text would
    // hold the slot back by a tick, and anyone sending a few of them a second would leave a member
    // answering nothing, its queue ever full.
    std::size_t n = ReceiveQueue.size();
    while (n > 0 && NotifyOffset >= 0 && NotifyWindow != nullptr) {
        NotifyWindow->SendMessage(WmUser + static_cast<unsigned>(NotifyOffset), n, 0);
        const std::size_t left = ReceiveQueue.size();
        if (left >= n)
            break; // the handler took nothing (or more came meanwhile): the next tick tells again
        n = left;
    }
}

bool vrNetMail::Receive(std::string& sender, std::string& body)
{
    sender.clear();
    body.clear();
    if (ReceiveQueue.empty())
        return false;
    const std::string text = std::move(ReceiveQueue.front());
    ReceiveQueue.pop_front();
    // Texts put in the queue by other hands than Poll's were never counted.
    queuedBytes_ -= std::min(queuedBytes_, text.size());
    StrTool tool;
    const int position = tool.FindChar(text.c_str(), Backslash);
    // A text without a backslash carries no datagram; it is gone, and the caller's loop stops here.
    if (position < 0)
        return false;
    const int length = static_cast<int>(text.size());
    std::vector<char> part(text.size() + 1, '\0');
    tool.CopyRange(part.data(), text.c_str(), 0, position - 1);
    sender = part.data();
    tool.CopyRange(part.data(), text.c_str(), position + 1, length - 1);
    body = part.data();
    return true;
}

int vrNetMail::SetNotifyOffset(int offset)
{
    if (offset < 0) {
        NotifyOffset = -1;
        return 0;
    }
    NotifyOffset = offset;
    return 1;
}

int vrNetMail::SetNotify(int offset, ::NotifyWindow* window)
{
    if (offset < 0)
        return 0;
    NotifyOffset = offset;
    NotifyWindow = window;
    return 1;
}
