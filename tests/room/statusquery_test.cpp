/*
 * Tests the status query handling of a single fake dialog without widgets. Each test queues
 * datagrams on the fake endpoint with Deliver, drains them with one OnSysMail call, then checks
 * the replies in sys.sent and the computer list. A "?Cond" query gets the current role as "!Word".
 * A "!Word" answer updates the list; host mode keeps every sender and guest mode keeps only hosts.
 */
#include "fakestatusdialog.h"
#include "statusquery.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

using Sent = FakeEndpoint::Sent;

// Lets gtest print sent replies readably when two vectors of Sent differ.
std::ostream& operator<<(std::ostream& os, const Sent& s)
{
    return os << "{" << s.target << " <- \"" << s.body << "\"}";
}

namespace {

// "PC1:0 PC2:1" <-> the computer list.
void SetComputers(NamedIconList& list, const std::string& text)
{
    std::istringstream in(text);
    std::string entry;
    while (in >> entry) {
        // Splits at the last colon, so "PC1:0 PC2:1" becomes Append("PC1", 0) then Append("PC2",
        // 1).
        const auto colon = entry.rfind(':');
        list.Append(entry.substr(0, colon), std::stoi(entry.substr(colon + 1)));
    }
}

// Does the reverse of SetComputers in list order, so expected lists can be written as one string
// and an empty list gives "".
std::string ComputersText(const NamedIconList& list)
{
    std::string text;
    for (int i = 0; i < list.Count(); ++i)
        text += (i ? " " : "") + list.Name(i) + ":" + std::to_string(list.Icon(i));
    return text;
}

struct AnswerCase {
    ChatRole role;
    std::string answer;
};

std::ostream& operator<<(std::ostream& os, const AnswerCase& c)
{
    // Prints the role as its integer, which also covers out-of-range values such as 7.
    return os << "role " << static_cast<int>(c.role) << " -> " << c.answer;
}

class StatusAnswerTest : public ::testing::TestWithParam<AnswerCase> { };

TEST_P(StatusAnswerTest, QueryIsAnsweredToItsSenderByTheRoleAtThatMoment)
{
    FakeStatusDialog dialog;
    dialog.role = GetParam().role;
    dialog.sys.Deliver("PC9", StatusQueryBody);
    OnSysMail(dialog);
    EXPECT_EQ(dialog.sys.sent, (std::vector<Sent> {{"PC9", GetParam().answer}}));
    // PC9 is not listed, and answering its query must not add it to the list.
    EXPECT_EQ(dialog.computers.Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Roles, StatusAnswerTest,
    ::testing::Values(AnswerCase {ChatRole::Ready, "!Ready"}, AnswerCase {ChatRole::Guest, "!Guest"},
        AnswerCase {ChatRole::Host, "!Host"}, AnswerCase {ChatRole::None, "!None"},
        AnswerCase {static_cast<ChatRole>(7), "!None"}));

TEST(StatusQuery, AnswerFollowsTheRoleBetweenNotifications)
{
    FakeStatusDialog dialog;
    // No role is set yet, so the fake's initial role answers "!Ready".
    dialog.sys.Deliver("A", "?Cond");
    OnSysMail(dialog);
    dialog.role = ChatRole::Host;
    dialog.sys.Deliver("B", "?Cond");
    OnSysMail(dialog);
    EXPECT_EQ(dialog.sys.sent, (std::vector<Sent> {{"A", "!Ready"}, {"B", "!Host"}}));
}

TEST(StatusQuery, BodiesThatAreNotExactlyTheQueryGetNoAnswer)
{
    for (DialogMode mode : {DialogMode::Host, DialogMode::Guest}) {
        FakeStatusDialog dialog;
        dialog.mode = mode;
        SetComputers(dialog.computers, "PC1:1");
        // Near misses of "?Cond": wrong case, extra spaces or suffix, a CRLF, a doubled '?' and an
        // over-long body. Every one is queued before a single OnSysMail call.
        for (const std::string& body : std::vector<std::string> {"?cond", "?Cond ", "?Condx", "?", "", "Cond",
                 " ?Cond", "?Cond\r\n", "??Cond", "?" + std::string(150, 'C')})
            dialog.sys.Deliver("PC1", body);
        OnSysMail(dialog);
        // One call must consume every queued body, answered or not.
        EXPECT_TRUE(dialog.sys.queue.empty());
        EXPECT_TRUE(dialog.sys.sent.empty());
        // Malformed queries must also not be read as answers that change the list.
        EXPECT_EQ(ComputersText(dialog.computers), "PC1:1");
    }
}

struct ApplyCase {
    std::string what;
    DialogMode mode;
    std::string before;
    std::vector<std::pair<std::string, std::string>> answers; // sender, body
    std::string after;
};

std::ostream& operator<<(std::ostream& os, const ApplyCase& c)
{
    return os << c.what;
}

class StatusApplyTest : public ::testing::TestWithParam<ApplyCase> { };

TEST_P(StatusApplyTest, AnswersChangeTheComputerList)
{
    const ApplyCase& c = GetParam();
    FakeStatusDialog dialog;
    dialog.mode = c.mode;
    SetComputers(dialog.computers, c.before);
    for (const auto& [sender, body] : c.answers)
        dialog.sys.Deliver(sender, body);
    OnSysMail(dialog);
    EXPECT_EQ(ComputersText(dialog.computers), c.after);
    // An answer is never itself answered.
    EXPECT_TRUE(dialog.sys.sent.empty());
}

INSTANTIATE_TEST_SUITE_P(HostMode, StatusApplyTest,
    ::testing::Values(ApplyCase {"a listed computer's icon changes, nothing is added", DialogMode::Host,
                          "PC1:0 PC2:0", {{"PC2", "!Host"}, {"PC1", "!Guest"}}, "PC1:2 PC2:3"},
        ApplyCase {"an unlisted computer is appended with its status", DialogMode::Host, "PC1:0",
            {{"PC3", "!Ready"}}, "PC1:0 PC3:1"},
        ApplyCase {"unknown, empty and lower-case words give 0", DialogMode::Host, "PC1:1 PC2:1 PC3:1",
            {{"PC1", "!None"}, {"PC2", "!"}, {"PC3", "!host"}, {"PC4", "!Hostx"}}, "PC1:0 PC2:0 PC3:0 PC4:0"},
        ApplyCase {"a long word reads as status 0", DialogMode::Host, "PC1:3",
            {{"PC1", "!" + std::string(150, 'H')}}, "PC1:0"},
        ApplyCase {"the later of two answers wins", DialogMode::Host, "",
            {{"PC1", "!Ready"}, {"PC1", "!Host"}}, "PC1:3"},
        ApplyCase {
            "names match case-sensitively", DialogMode::Host, "PC1:0", {{"pc1", "!Host"}}, "PC1:0 pc1:3"},
        ApplyCase {"bodies of other kinds are ignored", DialogMode::Host, "PC1:0",
            {{"PC1", "Host"}, {"PC2", "#Host"}, {"PC3", ""}}, "PC1:0"}));

INSTANTIATE_TEST_SUITE_P(GuestMode, StatusApplyTest,
    ::testing::Values(ApplyCase {"only hosts appear, each once", DialogMode::Guest, "",
                          {{"A", "!Ready"}, {"B", "!Guest"}, {"C", "!None"}, {"D", "!Host"}, {"D", "!Host"},
                              {"E", "!Host"}, {"D", "!Ready"}},
                          "D:3 E:3"},
        ApplyCase {"the list stays empty without a host", DialogMode::Guest, "",
            {{"A", "!Ready"}, {"B", "!host"}, {"C", "!"}}, ""}));

TEST(StatusQuery, DatagramWithoutBackslashStopsTheLoopAndTheRestWaits)
{
    FakeStatusDialog dialog;
    dialog.sys.Deliver("A", "?Cond");
    // This body has no "sender\" prefix. OnSysMail removes it and stops, so B stays queued,
    // leaving a queue size of 1.
    dialog.sys.DeliverRaw("?Cond");
    dialog.sys.Deliver("B", "?Cond");

    OnSysMail(dialog);
    EXPECT_EQ(dialog.sys.sent, (std::vector<Sent> {{"A", "!Ready"}}));
    EXPECT_EQ(dialog.sys.queue.size(), 1u);

    // The next call picks up where the last one stopped.
    OnSysMail(dialog);
    EXPECT_EQ(dialog.sys.sent, (std::vector<Sent> {{"A", "!Ready"}, {"B", "!Ready"}}));
}

TEST(StatusQuery, StatusFromWordIsExactAndAnswerBodiesRoundTrip)
{
    for (ChatRole role : {ChatRole::Ready, ChatRole::Guest, ChatRole::Host})
        EXPECT_EQ(StatusFromWord(StatusAnswerBody(role).substr(1)), static_cast<int>(role));
    EXPECT_EQ(StatusFromWord(StatusAnswerBody(ChatRole::None).substr(1)), IconNone);
    // Matching is exact, so case, spaces or extra letters all give IconNone.
    for (const std::string& word :
        std::vector<std::string> {"", "ready", "Host ", " Host", "GUEST", "Readyy"})
        EXPECT_EQ(StatusFromWord(word), IconNone) << word;
}

} // namespace
