// Computers of the transport in separate processes on the host scope: what one sends, the others
// receive, slot names are exclusive per computer across processes, the browse lists them, and
// another workgroup stays out.

#include "childprocess.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

class Computers : public ::testing::Test {
protected:
    // Starts a slot tool as computer on this test's port, in workgroup (this test's own by default).
    std::unique_ptr<ChildProcess> Start(const std::string& computer, const std::string& workgroup = "")
    {
        auto child = std::make_unique<ChildProcess>(std::vector<std::string> {
            ProgramDirectory() + "/kelbo-slot-tool", "--computer", computer, "--workgroup",
            workgroup.empty() ? workgroup_ : workgroup, "--network", "host:" + std::to_string(port_)});
        std::string ready = child->ReadLine();
        EXPECT_EQ(ready.rfind("READY ", 0), 0u) << ready;
        return child;
    }

    // The computers that an enumeration from child lists, as "WORKGROUP \\NAME".
    static std::set<std::string> Enumerate(ChildProcess& child)
    {
        std::set<std::string> computers;
        child.Write("enum");
        for (std::string line = child.ReadLine(); line != "END"; line = child.ReadLine()) {
            if (line.rfind("PC ", 0) == 0) {
                computers.insert(line.substr(3));
            } else if (line.rfind("WG ", 0) != 0) {
                ADD_FAILURE() << "enum answered " << line;
                break;
            }
        }
        return computers;
    }

    unsigned port_ = TestPort(static_cast<unsigned>(
        std::hash<std::string>()(::testing::UnitTest::GetInstance()->current_test_info()->name()) % 97));
    std::string workgroup_ = TestWorkgroup();
};

TEST_F(Computers, ExchangeUnicastAndBroadcastBothWays)
{
    auto pc1 = Start("PC1");
    auto pc2 = Start("PC2");
    ASSERT_EQ(pc1->Ask("open SYS"), "OK");
    ASSERT_EQ(pc2->Ask("open SYS"), "OK");

    ASSERT_EQ(pc1->Ask("send PC2 SYS PC1\\to-two"), "OK");
    EXPECT_EQ(pc2->Ask("recv SYS 2000"), "DATA PC1\\to-two%00");
    EXPECT_EQ(pc1->Ask("recv SYS 200"), "NONE") << "a unicast to PC2 reached PC1";

    ASSERT_EQ(pc2->Ask("send PC1 SYS PC2\\to-one"), "OK");
    EXPECT_EQ(pc1->Ask("recv SYS 2000"), "DATA PC2\\to-one%00");

    // "*" reaches every computer of the workgroup, the sender's own included.
    ASSERT_EQ(pc2->Ask("send * SYS PC2\\?Cond"), "OK");
    EXPECT_EQ(pc1->Ask("recv SYS 2000"), "DATA PC2\\?Cond%00");
    EXPECT_EQ(pc2->Ask("recv SYS 2000"), "DATA PC2\\?Cond%00");

    // Only the slot of the same name: a datagram to another slot name does not show up in SYS.
    ASSERT_EQ(pc1->Ask("open ROOM"), "OK");
    ASSERT_EQ(pc2->Ask("send * ROOM PC2\\+PC2"), "OK");
    EXPECT_EQ(pc1->Ask("recv ROOM 2000"), "DATA PC2\\+PC2%00");
    EXPECT_EQ(pc1->Ask("recv SYS 200"), "NONE");
}

TEST_F(Computers, OrderFromOneSenderIsKept)
{
    auto pc1 = Start("PC1");
    auto pc2 = Start("PC2");
    ASSERT_EQ(pc1->Ask("open CHAT"), "OK");
    ASSERT_EQ(pc2->Ask("open CHAT"), "OK");
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(pc2->Ask("send PC1 CHAT PC2\\T" + std::to_string(i)), "OK");
    }
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(pc1->Ask("recv CHAT 2000"), "DATA PC2\\T" + std::to_string(i) + "%00");
    }
}

TEST_F(Computers, SlotNameIsExclusivePerComputerAndFreedWhenTheHolderIsKilled)
{
    auto holder = Start("PC1");
    auto second = Start("PC1"); // another process of the same computer
    auto other = Start("PC2");
    ASSERT_EQ(holder->Ask("open SYS"), "OK");
    EXPECT_EQ(second->Ask("open SYS"), "FAIL");
    EXPECT_EQ(other->Ask("open SYS"), "OK") << "the same name on another computer is free";

    holder->Kill(SIGKILL);
    EXPECT_EQ(second->Ask("open SYS"), "OK") << "the name stayed held after its holder died";

    // An orderly close frees it as well.
    EXPECT_EQ(second->Ask("close SYS"), "OK");
    auto third = Start("PC1");
    EXPECT_EQ(third->Ask("open SYS"), "OK");
}

TEST_F(Computers, EnumerationListsEveryComputerOfTheWorkgroup)
{
    auto pc1 = Start("PC1");
    auto pc2 = Start("PC2");
    auto stranger = Start("PC3", workgroup_ + "X");
    std::set<std::string> expected
        = {workgroup_ + " \\\\PC1", workgroup_ + " \\\\PC2", workgroup_ + "X \\\\PC3"};
    EXPECT_EQ(Enumerate(*pc1), expected);
    EXPECT_EQ(Enumerate(*pc2), expected);

    // A computer that has gone is not listed by the next browse.
    pc2->Kill(SIGKILL);
    EXPECT_EQ(Enumerate(*pc1), (std::set<std::string> {workgroup_ + " \\\\PC1", workgroup_ + "X \\\\PC3"}));
}

TEST_F(Computers, DatagramsOfAnotherWorkgroupNeverArrive)
{
    auto pc1 = Start("PC1");
    auto stranger = Start("PC1", workgroup_ + "X"); // even under the same computer name
    ASSERT_EQ(pc1->Ask("open SYS"), "OK");
    ASSERT_EQ(stranger->Ask("open SYS"), "OK");
    ASSERT_EQ(stranger->Ask("send * SYS PC1\\?Cond"), "OK");
    ASSERT_EQ(stranger->Ask("send PC1 SYS PC1\\?Cond"), "OK");
    // The sender's own copy proves the packets were on the wire before we look.
    EXPECT_EQ(stranger->Ask("recv SYS 2000"), "DATA PC1\\?Cond%00");
    EXPECT_EQ(stranger->Ask("recv SYS 2000"), "DATA PC1\\?Cond%00");
    EXPECT_EQ(pc1->Ask("recv SYS 300"), "NONE");
    std::string counters = pc1->Ask("counters");
    EXPECT_NE(counters.find("foreign_workgroup=2 "), std::string::npos) << counters;
    EXPECT_NE(counters.find("delivered=0 "), std::string::npos) << counters;
}

} // namespace
