// Joins under ever new names, as a flood sends them: the member list and the host's relay stay bounded,
// and the members who were there first keep being served.

#include "fakechatroom.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>

namespace {

FakeChatRoom HostWithGuest()
{
    FakeChatRoom room("H");
    room.state = RoomState {1, ChatRole::Host, "H"};
    room.members.Append("H", IconHost);
    room.members.Append("A", IconGuest);
    return room;
}

TEST(JoinFloodTest, JoinsUnderNewNamesStopAtTheMemberLimitAndTheRelayStaysBounded)
{
    FakeChatRoom room = HostWithGuest();
    constexpr int Joins = 10 * MaxRoomMembers;
    std::size_t mostSendsForOneJoin = 0;
    for (int i = 0; i < Joins; ++i) {
        const std::string name = "J" + std::to_string(i);
        room.chat.Deliver(name, "+" + name);
        const std::size_t before = room.chat.sent.size();
        OnChatMail(room);
        mostSendsForOneJoin = std::max(mostSendsForOneJoin, room.chat.sent.size() - before);
    }
    ASSERT_EQ(room.members.Count(), MaxRoomMembers);
    EXPECT_EQ(room.members.Name(0), "H");
    EXPECT_EQ(room.members.Name(1), "A");
    // One copy of the join and one newcomer join a guest: never more than two sends a listed guest.
    EXPECT_LE(mostSendsForOneJoin, static_cast<std::size_t>(2 * (MaxRoomMembers - 1)));
    // Once the list is full a join under a new name costs the host nothing.
    room.chat.sent.clear();
    room.chat.Deliver("LATE", "+LATE");
    OnChatMail(room);
    EXPECT_TRUE(room.chat.sent.empty());
    EXPECT_EQ(room.members.Find("LATE"), -1);

    // A listed guest's text still reaches every listed guest, the sender included, once each.
    room.chat.sent.clear();
    room.chat.Deliver("A", "TA\\still here\r\n");
    OnChatMail(room);
    std::set<std::string> targets;
    for (const FakeEndpoint::Sent& s : room.chat.sent) {
        EXPECT_EQ(s.body, "TA\\still here\r\n");
        targets.insert(s.target);
    }
    EXPECT_EQ(room.chat.sent.size(), static_cast<std::size_t>(MaxRoomMembers - 1));
    EXPECT_EQ(targets.size(), static_cast<std::size_t>(MaxRoomMembers - 1));
    EXPECT_TRUE(targets.count("A"));
    EXPECT_NE(room.log.find("A>>\r\nstill here\r\n"), std::string::npos);
}

TEST(JoinFloodTest, AFullListStillTakesLeavesAndThenNewcomers)
{
    FakeChatRoom room = HostWithGuest();
    for (int i = 0; i < 2 * MaxRoomMembers; ++i) {
        const std::string name = "J" + std::to_string(i);
        room.chat.Deliver(name, "+" + name);
    }
    OnChatMail(room);
    ASSERT_EQ(room.members.Count(), MaxRoomMembers);
    // A listed member's repeated join only sets its icon; a leave frees a place for the next newcomer.
    room.chat.Deliver("A", "+A");
    room.chat.Deliver("J0", "-J0");
    room.chat.Deliver("NEW", "+NEW");
    OnChatMail(room);
    EXPECT_EQ(room.members.Count(), MaxRoomMembers);
    EXPECT_EQ(room.members.Find("J0"), -1);
    EXPECT_EQ(room.members.Name(MaxRoomMembers - 1), "NEW");
    EXPECT_EQ(room.members.Icon(1), IconGuest);
}

struct OutsideBody {
    const char* label;
    std::string sender;
    std::string body;
};

std::ostream& operator<<(std::ostream& os, const OutsideBody& c)
{
    return os << c.label;
}

// What a flood sends in names the room does not know: at the host none of it is applied or relayed.
TEST(JoinFloodTest, TheHostTakesNothingButAJoinFromOutsideItsList)
{
    const OutsideBody cases[] = {
        {"text in its own name", "X1", "TX1\\flood\r\n"},
        {"drawing", "X2", "D:1:1:255:1:2:3:4"},
        {"clear", "X3", "E"},
        {"unknown kind", "X4", "Zwhatever"},
        {"empty body", "X5", ""},
        {"leave of a listed guest", "X6", "-A"},
        {"join of another name", "X7", "+X8"},
    };
    for (const OutsideBody& c : cases) {
        FakeChatRoom room = HostWithGuest();
        room.chat.Deliver(c.sender, c.body);
        OnChatMail(room);
        EXPECT_TRUE(room.chat.sent.empty()) << c;
        EXPECT_TRUE(room.log.empty()) << c;
        EXPECT_TRUE(room.events.empty()) << c;
        EXPECT_EQ(room.members.Count(), 2) << c;
    }
    // The same bodies from a listed guest are taken and relayed as ever.
    FakeChatRoom room = HostWithGuest();
    room.chat.Deliver("A", "Zwhatever");
    room.chat.Deliver("A", "D:1:1:255:1:2:3:4");
    OnChatMail(room);
    EXPECT_EQ(room.chat.sent.size(), 2u);
    EXPECT_EQ(room.events.size(), 1u);
}

} // namespace
