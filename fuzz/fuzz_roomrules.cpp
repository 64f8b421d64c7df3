// Feeds arbitrary (sender, body) pairs to the room rules in every room state and role, against an
// in-memory chat window. After every handler run the member list, the log and the sends must still make
// sense: no name twice, icons 2 and 3 only and 3 only for the room's host, nothing at all done outside
// a room (also for the bodies behind the one that left it), nothing sent by a guest but its own leave
// body, and the host never sending a body to itself.

#include "chattypes.h"
#include "fakeendpoint.h"
#include "fuzzcheck.h"
#include "roomrules.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr const char* LocalComputer = "PC1";
// Names the fuzzer can reach easily, so that joins and leaves meet entries of the list.
const std::vector<std::string> NamePool = {"PC1", "HOST", "A", "B", "pc1", "", "C\\D"};

class CheckedRoom : public ChatRoom {
public:
    CheckedRoom()
        : chat(LocalComputer)
    {
    }

    RoomState& State() override { return state; }
    NamedIconList& Members() override
    {
        // The rules may read the list outside a room, but by then it is empty and stays so.
        return members;
    }
    void AppendLog(const std::string& line) override
    {
        FUZZ_CHECK(state.Connected == 1);
        log.push_back(line);
    }
    MailEndpoint& Chat() override { return chat; }
    void LeaveRoom() override
    {
        FUZZ_CHECK(state.Connected == 1);
        ++leaves;
        chat.Send("*", LeaveBody(chat.GetLocalName()));
        state.Connected = 0;
        state.Role = ChatRole::Ready;
        state.RoomName.clear();
        members.Clear();
    }
    void ShowHostLeft() override
    {
        // Shown right after leaving, once per leave.
        FUZZ_CHECK(state.Connected == 0);
        ++hostLeftShown;
    }
    void ClearDrawing() override
    {
        FUZZ_CHECK(state.Connected == 1);
        ++clears;
    }
    void ApplyDrawCommand(const DrawCommand& command) override
    {
        FUZZ_CHECK(state.Connected == 1);
        drawn.push_back(command);
    }

    RoomState state;
    VectorNamedIconList members;
    FakeEndpoint chat;
    std::vector<std::string> log;
    std::vector<DrawCommand> drawn;
    int leaves = 0;
    int hostLeftShown = 0;
    int clears = 0;
};

std::string PickName(FuzzedDataProvider& provider)
{
    if (provider.ConsumeBool())
        return NamePool[provider.ConsumeIntegralInRange<std::size_t>(0, NamePool.size() - 1)];
    return provider.ConsumeRandomLengthString(24);
}

void CheckRoom(const CheckedRoom& room, const RoomState& before, std::size_t sentBefore,
    std::size_t logBefore, std::size_t drawnBefore, int clearsBefore, int leavesBefore)
{
    const std::vector<FakeEndpoint::Sent>& sent = room.chat.sent;
    const int leftNow = room.leaves - leavesBefore;
    FUZZ_CHECK(leftNow <= 1);
    FUZZ_CHECK(room.hostLeftShown == room.leaves);
    if (before.Connected == 0) {
        // Outside a room every body is taken and dropped.
        FUZZ_CHECK(sent.size() == sentBefore && room.log.size() == logBefore);
        FUZZ_CHECK(room.drawn.size() == drawnBefore && room.clears == clearsBefore && leftNow == 0);
        FUZZ_CHECK(room.state.Connected == 0 && room.state.Role == before.Role);
        FUZZ_CHECK(room.state.RoomName == before.RoomName);
    }
    if (leftNow == 1) {
        FUZZ_CHECK(room.state.Connected == 0 && room.state.Role == ChatRole::Ready);
        FUZZ_CHECK(room.state.RoomName.empty() && room.members.entries.empty());
        // The leave body is the last thing sent: nothing is relayed behind it.
        FUZZ_CHECK(!sent.empty() && sent.back() == (FakeEndpoint::Sent {"*", LeaveBody(LocalComputer)}));
    } else {
        FUZZ_CHECK(room.state.Connected == before.Connected && room.state.Role == before.Role);
        FUZZ_CHECK(room.state.RoomName == before.RoomName);
    }
    for (std::size_t i = sentBefore; i < sent.size(); ++i) {
        const bool leaveBody = leftNow == 1 && i + 1 == sent.size();
        if (leaveBody)
            continue;
        // Only the host sends, and never to itself: the relay skips its own entry.
        FUZZ_CHECK(before.Role == ChatRole::Host);
        const bool newcomerJoin = !sent[i].body.empty() && sent[i].body[0] == '+' && i > sentBefore
            && sent[i - 1].body.size() > 0 && sent[i - 1].body[0] == '+';
        if (!newcomerJoin)
            FUZZ_CHECK(sent[i].target != before.RoomName);
    }
    // The log grows by name lines ending in ">>", each followed by one text entry.
    FUZZ_CHECK(room.log.size() % 2 == 0);
    for (std::size_t i = logBefore; i < room.log.size(); i += 2) {
        const std::string& nameLine = room.log[i];
        FUZZ_CHECK(nameLine.size() >= 2 && nameLine.compare(nameLine.size() - 2, 2, ">>") == 0);
        FUZZ_CHECK(nameLine.find('\\') == std::string::npos);
    }
    std::set<std::string> seen;
    for (const NamedIcon& entry : room.members.entries) {
        FUZZ_CHECK(seen.insert(entry.name).second);
        FUZZ_CHECK(entry.icon == IconGuest || entry.icon == IconHost);
        if (entry.icon == IconHost)
            FUZZ_CHECK(entry.name == room.state.RoomName);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider provider(data, size);
    CheckedRoom room;
    room.state.Connected = provider.ConsumeBool() ? 1 : 0;
    room.state.Role = static_cast<ChatRole>(provider.ConsumeIntegralInRange<int>(1, 3));
    room.state.RoomName = provider.ConsumeBool() ? std::string(LocalComputer) : PickName(provider);
    if (room.state.Connected == 1) {
        // Entering a room starts the list with the host; a few guests may be there already.
        room.members.Append(room.state.RoomName, IconHost);
        const int guests = provider.ConsumeIntegralInRange<int>(0, 3);
        for (int i = 0; i < guests; ++i) {
            const std::string name = PickName(provider);
            if (room.members.Find(name) < 0)
                room.members.Append(name, IconGuest);
        }
    }

    while (provider.remaining_bytes() > 0) {
        const int batch = provider.ConsumeIntegralInRange<int>(1, 4);
        for (int i = 0; i < batch; ++i) {
            if (provider.ConsumeIntegralInRange<int>(0, 15) == 0) {
                room.chat.DeliverRaw(provider.ConsumeRandomLengthString(40));
                continue;
            }
            const std::string sender = PickName(provider);
            std::string body;
            switch (provider.ConsumeIntegralInRange<int>(0, 4)) {
            case 0:
                body = "+" + PickName(provider);
                break;
            case 1:
                body = "-" + PickName(provider);
                break;
            case 2:
                body = "T" + PickName(provider) + "\\" + provider.ConsumeRandomLengthString(300);
                break;
            default:
                body = provider.ConsumeRandomLengthString(300);
                break;
            }
            room.chat.Deliver(sender, body);
        }
        const RoomState before = room.state;
        const std::size_t sentBefore = room.chat.sent.size();
        const std::size_t logBefore = room.log.size();
        const std::size_t drawnBefore = room.drawn.size();
        const int clearsBefore = room.clears;
        const int leavesBefore = room.leaves;
        OnChatMail(room);
        CheckRoom(room, before, sentBefore, logBefore, drawnBefore, clearsBefore, leavesBefore);
    }
    return 0;
}
