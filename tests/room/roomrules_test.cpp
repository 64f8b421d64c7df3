/*
 * Tests the room rules in OnChatMail against a FakeChatRoom. Each case builds a member list from
 * short text such as "H:3 A:2", queues mail on the fake chat endpoint, and calls OnChatMail once.
 * It then compares the member list, the log text, the sends in order and the window trace with the
 * expected values. The tables cover joins and leaves, the host's relay, checks of the sender
 * against the names inside bodies, and the text log's layout. Separate tests cover a disconnected
 * room, the host leaving, a malformed datagram and the body builders.
 */
#include "fakechatroom.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using Sent = FakeEndpoint::Sent;

// gtest prints mismatched sent lists with this, so each pair shows as {target <- "body"} instead
// of raw bytes.
std::ostream& operator<<(std::ostream& os, const Sent& s)
{
    return os << "{" << s.target << " <- \"" << s.body << "\"}";
}

namespace {

// One name for three roles: the host's local name, the RoomName that EnterRoom sets, and the
// sender of mail a guest receives from the host.
constexpr const char* HostName = "H";

// "H:3 A:2" <-> the member list, so that the tables read like the room.
void SetMembers(NamedIconList& list, const std::string& text)
{
    // Entries are separated by whitespace, so member names in these tables cannot contain spaces.
    std::istringstream in(text);
    std::string entry;
    while (in >> entry) {
        // The last colon splits the entry: "PC1:2" appends "PC1" with icon 2, and a name that
        // contains colons keeps all of them. Entries are appended to what the list already holds,
        // so it is called only on a fresh room.
        const auto colon = entry.rfind(':');
        list.Append(entry.substr(0, colon), std::stoi(entry.substr(colon + 1)));
    }
}

// The inverse of SetMembers, so expected lists read in the same "name:icon" form separated by
// single spaces, and an empty list gives "".
std::string MembersText(const NamedIconList& list)
{
    std::string text;
    for (int i = 0; i < list.Count(); ++i)
        text += (i ? " " : "") + list.Name(i) + ":" + std::to_string(list.Icon(i));
    return text;
}

// A room at the host H (local H) or at a guest (local name given), with RoomName H and connected.
void EnterRoom(FakeChatRoom& room, ChatRole role, const std::string& members)
{
    // The room is connected, in the case's role, and named after the host, whatever the local name
    // is.
    room.state = RoomState {1, role, HostName};
    SetMembers(room.members, members);
}

// One queued datagram: the name in its envelope and the body after the backslash.
struct Mail {
    std::string sender;
    std::string body;
};

// One table row. membersBefore and membersAfter use the SetMembers text; sent lists the expected
// target and body pairs in send order; events is FakeChatRoom's trace of window calls.
struct ChatMailCase {
    std::string what;
    ChatRole role;
    std::string local;
    std::string membersBefore;
    std::vector<Mail> mail;
    std::string membersAfter;
    std::string log;
    std::vector<Sent> sent;
    std::vector<std::string> events;
};

// gtest names a failing row with this: its description, the role and local name, and every
// sender\body it delivered.
std::ostream& operator<<(std::ostream& os, const ChatMailCase& c)
{
    os << c.what << " (" << (c.role == ChatRole::Host ? "host " : "guest ") << c.local << "; mail";
    for (const Mail& m : c.mail)
        os << " " << m.sender << "\\\"" << m.body << "\"";
    return os << ")";
}

// Delivers the case's mail in one notification and compares every effect the rules can have.
class ChatMailTest : public ::testing::TestWithParam<ChatMailCase> { };

TEST_P(ChatMailTest, AppliesAndRelays)
{
    const ChatMailCase& c = GetParam();
    FakeChatRoom room(c.local);
    EnterRoom(room, c.role, c.membersBefore);
    for (const Mail& m : c.mail)
        room.chat.Deliver(m.sender, m.body);

    // All the case's mail goes through a single call, so order effects within one notification are
    // part of what each row checks.
    OnChatMail(room);

    // An empty queue means the rules drained every datagram, refused ones included, in that one
    // call.
    EXPECT_TRUE(room.chat.queue.empty());
    EXPECT_EQ(MembersText(room.members), c.membersAfter);
    EXPECT_EQ(room.log, c.log);
    EXPECT_EQ(room.chat.sent, c.sent);
    EXPECT_EQ(room.events, c.events);
}

// A drawing body and the trace ApplyDrawCommand leaves for it: the seven numbers after "D:" are
// printed in the same order, separated by spaces.
const std::string Draw = "D:1:3:255:10:20:30:40";
const std::string Drawn = "draw 1 3 255 10 20 30 40";

// Every row runs at a guest, so the expected sends are always empty and only the member list
// changes. Names are matched with case, so "pc1" is a newcomer beside "PC1".
INSTANTIATE_TEST_SUITE_P(JoinAndLeave, ChatMailTest,
    ::testing::Values(ChatMailCase {"join appends a newcomer with icon 2", ChatRole::Guest, "A", "H:3 A:2",
                          {{"B", "+B"}}, "H:3 A:2 B:2", "", {}, {}},
        ChatMailCase {"a second join of a listed member changes nothing", ChatRole::Guest, "A", "H:3 A:2 B:2",
            {{"B", "+B"}, {HostName, "+B"}}, "H:3 A:2 B:2", "", {}, {}},
        ChatMailCase {"join of the host sets icon 3 and appends nothing", ChatRole::Guest, "A", "H:2 A:2",
            {{HostName, "+H"}}, "H:3 A:2", "", {}, {}},
        ChatMailCase {"join of a listed guest sets icon 2", ChatRole::Guest, "A", "H:3 A:3", {{"A", "+A"}},
            "H:3 A:2", "", {}, {}},
        ChatMailCase {"names differ by case", ChatRole::Guest, "A", "H:3 PC1:2", {{"pc1", "+pc1"}},
            "H:3 PC1:2 pc1:2", "", {}, {}},
        ChatMailCase {"leave removes the member and keeps the order", ChatRole::Guest, "A", "H:3 A:2 B:2 C:2",
            {{"B", "-B"}}, "H:3 A:2 C:2", "", {}, {}},
        ChatMailCase {"leave of an unlisted name, or another case, does nothing", ChatRole::Guest, "A",
            "H:3 A:2 B:2", {{"Z", "-Z"}, {"b", "-b"}}, "H:3 A:2 B:2", "", {}, {}},
        ChatMailCase {"bodies of one notification apply in order", ChatRole::Guest, "A", "H:3 A:2 B:2",
            {{"C", "+C"}, {"B", "-B"}, {"D", "+D"}, {HostName, "-C"}}, "H:3 A:2 D:2", "", {}, {}}));

// In the first row A gets the copy of B's join, and B gets +A, +B and +B. No send ever targets the
// host's own name, which is why a text from A goes to A and B only.
INSTANTIATE_TEST_SUITE_P(HostRelay, ChatMailTest,
    ::testing::Values(
        ChatMailCase {"newcomer learns the room", ChatRole::Host, HostName, "H:3 A:2", {{"B", "+B"}},
            "H:3 A:2 B:2", "", {{"A", "+B"}, {"B", "+A"}, {"B", "+B"}, {"B", "+B"}}, {}},
        ChatMailCase {"text is logged, then sent to every guest, the sender included", ChatRole::Host,
            HostName, "H:3 A:2 B:2", {{"A", "TA\\hi\r\n"}}, "H:3 A:2 B:2", "A>>\r\nhi\r\n\r\n",
            {{"A", "TA\\hi\r\n"}, {"B", "TA\\hi\r\n"}}, {}},
        ChatMailCase {"the host's own text comes through its own slot", ChatRole::Host, HostName,
            "H:3 A:2 B:2", {{HostName, "TH\\hi\r\n"}}, "H:3 A:2 B:2", "H>>\r\nhi\r\n\r\n",
            {{"A", "TH\\hi\r\n"}, {"B", "TH\\hi\r\n"}}, {}},
        ChatMailCase {"leave is relayed to the guests still listed", ChatRole::Host, HostName, "H:3 A:2 B:2",
            {{"A", "-A"}}, "H:3 B:2", "", {{"B", "-A"}}, {}},
        ChatMailCase {"drawing and clear bodies are applied and relayed", ChatRole::Host, HostName,
            "H:3 A:2 B:2", {{"A", Draw}, {"B", "Exyz"}}, "H:3 A:2 B:2", "",
            {{"A", Draw}, {"B", Draw}, {"A", "Exyz"}, {"B", "Exyz"}}, {Drawn, "clear"}},
        ChatMailCase {"unknown kinds and the empty body are relayed unchanged", ChatRole::Host, HostName,
            "H:3 A:2 B:2", {{"A", "X\\1"}, {"B", ""}}, "H:3 A:2 B:2", "",
            {{"A", "X\\1"}, {"B", "X\\1"}, {"A", ""}, {"B", ""}}, {}},
        ChatMailCase {"the host is skipped by name, wherever it stands", ChatRole::Host, HostName,
            "A:2 H:3 B:2", {{"A", "X"}}, "A:2 H:3 B:2", "", {{"A", "X"}, {"B", "X"}}, {}},
        ChatMailCase {"a guest never relays, whatever the kind", ChatRole::Guest, "A", "H:3 A:2 B:2",
            {{HostName, "+C"}, {HostName, "-B"}, {HostName, "TH\\hi\r\n"}, {HostName, Draw}, {HostName, "E"},
                {HostName, "X"}, {HostName, ""}},
            "H:3 A:2 C:2", "H>>\r\nhi\r\n\r\n", {}, {Drawn, "clear"}}));

// Names inside bodies are not proof of the sender: refused bodies change nothing and are not relayed.
INSTANTIATE_TEST_SUITE_P(SenderChecks, ChatMailTest,
    ::testing::Values(ChatMailCase {"host: forged leave of another member", ChatRole::Host, HostName,
                          "H:3 A:2 B:2", {{"B", "-A"}}, "H:3 A:2 B:2", "", {}, {}},
        ChatMailCase {"host: forged join", ChatRole::Host, HostName, "H:3 A:2 B:2", {{"B", "+C"}},
            "H:3 A:2 B:2", "", {}, {}},
        ChatMailCase {"host: forged leave of the host", ChatRole::Host, HostName, "H:3 A:2 B:2",
            {{"A", "-H"}}, "H:3 A:2 B:2", "", {}, {}},
        ChatMailCase {"host: text under another member's name", ChatRole::Host, HostName, "H:3 A:2 B:2",
            {{"B", "TA\\hi\r\n"}, {"B", "TA"}}, "H:3 A:2 B:2", "", {}, {}},
        ChatMailCase {"host: only the accepted of mixed bodies is logged and relayed", ChatRole::Host,
            HostName, "H:3 A:2 B:2", {{"B", "TA\\x\r\n"}, {"A", "TA\\y\r\n"}, {"B", "-A"}}, "H:3 A:2 B:2",
            "A>>\r\ny\r\n\r\n", {{"A", "TA\\y\r\n"}, {"B", "TA\\y\r\n"}}, {}},
        ChatMailCase {"guest: forged leave of the host", ChatRole::Guest, "A", "H:3 A:2 B:2", {{"B", "-H"}},
            "H:3 A:2 B:2", "", {}, {}},
        ChatMailCase {"guest: forged leave and join", ChatRole::Guest, "A", "H:3 A:2 B:2",
            {{"C", "-B"}, {"C", "+D"}}, "H:3 A:2 B:2", "", {}, {}},
        ChatMailCase {"guest: text, drawing and clear not from the host", ChatRole::Guest, "A", "H:3 A:2 B:2",
            {{"B", "TB\\hi\r\n"}, {"B", Draw}, {"B", "E"}}, "H:3 A:2 B:2", "", {}, {}},
        ChatMailCase {"guest: the newcomer relay and direct joins are accepted", ChatRole::Guest, "B", "H:3",
            {{HostName, "+A"}, {HostName, "+B"}, {"B", "+B"}, {"C", "+C"}, {HostName, "+B"}},
            "H:3 A:2 B:2 C:2", "", {}, {}},
        ChatMailCase {"guest: the relayed leave of another member is accepted", ChatRole::Guest, "A",
            "H:3 A:2 B:2", {{HostName, "-B"}}, "H:3 A:2", "", {}, {}}));

// The log's text grows by the name, ">>", CR LF, the text as it came, CR LF.
INSTANTIATE_TEST_SUITE_P(TextLog, ChatMailTest,
    ::testing::Values(
        ChatMailCase {"two lines", ChatRole::Guest, "A", "H:3", {{HostName, "TPC2\\hello\r\nbye\r\n"}}, "H:3",
            "PC2>>\r\nhello\r\nbye\r\n\r\n", {}, {}},
        ChatMailCase {"Shift-JIS characters whose second byte is a backslash", ChatRole::Guest, "A", "H:3",
            {{HostName, "TPC2\\\x83\x5C\x95\x5C\r\n"}}, "H:3", "PC2>>\r\n\x83\x5C\x95\x5C\r\n\r\n", {}, {}},
        ChatMailCase {"typed backslashes", ChatRole::Guest, "A", "H:3", {{HostName, "TPC2\\a\\b\\\r\n"}},
            "H:3", "PC2>>\r\na\\b\\\r\n\r\n", {}, {}},
        ChatMailCase {"no backslash: all of it is the name", ChatRole::Guest, "A", "H:3",
            {{HostName, "TPC2"}}, "H:3", "PC2>>\r\n\r\n", {}, {}},
        ChatMailCase {"a leading backslash: no name", ChatRole::Guest, "A", "H:3", {{HostName, "T\\hi\r\n"}},
            "H:3", ">>\r\nhi\r\n\r\n", {}, {}},
        ChatMailCase {
            "the kind alone", ChatRole::Guest, "A", "H:3", {{HostName, "T"}}, "H:3", ">>\r\n\r\n", {}, {}},
        ChatMailCase {"beyond the receiving sizes, taken whole", ChatRole::Guest, "A", "H:3",
            {{HostName, "T" + std::string(100, 'N') + "\\" + std::string(300, 'x') + "\r\n"}}, "H:3",
            std::string(100, 'N') + ">>\r\n" + std::string(300, 'x') + "\r\n\r\n", {}, {}}));

// Connected is 0 while the role and list still say host. Every body, the join included, is drained
// from the queue, and none of them touches the list, the log, the sends or the trace.
TEST(ChatMail, DropsEverythingWhileNotConnected)
{
    FakeChatRoom room(HostName);
    EnterRoom(room, ChatRole::Host, "H:3 A:2");
    room.state.Connected = 0;
    for (const std::string& body : std::vector<std::string> {"+B", "-A", "TA\\hi\r\n", Draw, "E", "X", ""})
        room.chat.Deliver("A", body);

    OnChatMail(room);

    EXPECT_TRUE(room.chat.queue.empty());
    EXPECT_EQ(MembersText(room.members), "H:3 A:2");
    EXPECT_EQ(room.log, "");
    EXPECT_TRUE(room.chat.sent.empty());
    EXPECT_TRUE(room.events.empty());
}

// The host's leave at a guest runs LeaveRoom and then ShowHostLeft. The text and join queued after
// it are drained without being applied, because the room is no longer connected.
TEST(ChatMail, HostLeavingEndsTheRoomAndDropsWhatFollows)
{
    FakeChatRoom room("A");
    EnterRoom(room, ChatRole::Guest, "H:3 A:2 B:2");
    room.chat.Deliver(HostName, "-H");
    room.chat.Deliver(HostName, "TH\\late\r\n");
    room.chat.Deliver(HostName, "+C");

    OnChatMail(room);

    EXPECT_EQ(room.events, (std::vector<std::string> {"leave", "hostleft"}));
    // The only send is the guest's own leave to "*", made by LeaveRoom; nothing goes back to the
    // host.
    EXPECT_EQ(room.chat.sent, (std::vector<Sent> {{"*", "-A"}}));
    EXPECT_TRUE(room.chat.queue.empty());
    EXPECT_EQ(room.log, "");
    EXPECT_EQ(room.members.Count(), 0);
    EXPECT_EQ(room.state.Connected, 0);
    EXPECT_EQ(room.state.Role, ChatRole::Ready);
    EXPECT_EQ(room.state.RoomName, "");
}

// DeliverRaw queues a datagram that has no sender separator. The first call applies +C, takes out
// the malformed datagram and stops, which leaves exactly +D queued. The next call applies +D.
TEST(ChatMail, MalformedDatagramStopsTheLoopAndTheRestWaits)
{
    FakeChatRoom room("A");
    EnterRoom(room, ChatRole::Guest, "H:3 A:2");
    room.chat.Deliver(HostName, "+C");
    room.chat.DeliverRaw("no separator");
    room.chat.Deliver(HostName, "+D");

    OnChatMail(room);
    EXPECT_EQ(MembersText(room.members), "H:3 A:2 C:2");
    EXPECT_EQ(room.chat.queue.size(), 1u);

    OnChatMail(room);
    EXPECT_EQ(MembersText(room.members), "H:3 A:2 C:2 D:2");
}

// TextBody puts "T", the name and one backslash first, then each line followed by CR LF. An empty
// line list therefore ends at the backslash, and one empty line adds only CR LF.
TEST(Bodies, BuildWhatTheRulesRead)
{
    EXPECT_EQ(JoinBody("PC1"), "+PC1");
    EXPECT_EQ(LeaveBody("PC1"), "-PC1");
    EXPECT_EQ(TextBody("PC2", {"hello", "bye"}), "TPC2\\hello\r\nbye\r\n");
    EXPECT_EQ(TextBody("PC2", {}), "TPC2\\");
    EXPECT_EQ(TextBody("PC2", {""}), "TPC2\\\r\n");

    // A line with a backslash travels and is logged whole.
    FakeChatRoom room(HostName);
    EnterRoom(room, ChatRole::Host, "H:3");
    // The second line is a byte pair that ends in a backslash. The log shows that only the first
    // backslash after the name is taken as the separator.
    room.chat.Deliver(HostName, TextBody(HostName, {"C:\\temp", "\x95\x5C"}));
    OnChatMail(room);
    EXPECT_EQ(room.log, "H>>\r\nC:\\temp\r\n\x95\x5C\r\n\r\n");
}

} // namespace
