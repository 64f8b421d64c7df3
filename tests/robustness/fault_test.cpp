// Members that die without a word (SIGKILL): what the others can still do. There is no liveness check,
// so a dead member stays listed; the room must go on working around it.

#include "peerroom.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

namespace {

class FaultTest : public PeerRoomFixture {
protected:
    static bool Left(const PeerProcess& p, const QString& name)
    {
        for (const QJsonObject& e : p.Events("left"))
            if (e.value("name").toString() == name)
                return true;
        return false;
    }
};

TEST_F(FaultTest, AKilledGuestLeavesTheOthersTalking)
{
    StartRoom();
    guestB->Kill();
    host->Send("from H after B died");
    guestA->Send("from A after B died");
    for (PeerProcess* p : {host.get(), guestA.get()}) {
        EXPECT_TRUE(p->WaitFor(IsText("H", "from H after B died")));
        EXPECT_TRUE(p->WaitFor(IsText("A", "from A after B died")));
        // Nobody said B left, so B stays listed.
        EXPECT_FALSE(Left(*p, "B"));
    }
    // The relay to the dead guest costs nothing visible: a drawing still goes round.
    guestA->Send("/draw 1 2 255 1 2 3 4");
    for (PeerProcess* p : {host.get(), guestA.get()})
        EXPECT_TRUE(p->WaitForEvent("draw"));
}

TEST_F(FaultTest, AfterAKilledHostTheGuestsLeaveAndJoinANewHost)
{
    StartRoom();
    host->Kill();
    // A leaves by its own command: it exits cleanly and its leave body reaches B directly.
    guestA->Send("/quit");
    ASSERT_TRUE(guestA->WaitForExit());
    EXPECT_EQ(guestA->ExitCode(), 0);
    EXPECT_TRUE(guestB->WaitFor([](const QJsonObject& e) {
        return e.value("event").toString() == "left" && e.value("name").toString() == "A";
    }));
    guestB->CloseInput();
    ASSERT_TRUE(guestB->WaitForExit());
    EXPECT_EQ(guestB->ExitCode(), 0);

    // A new host under another name, and both guests started anew as its guests.
    auto newHost = Start("N", {"host"});
    ASSERT_TRUE(newHost->WaitForEvent("joined"));
    auto newA = Start("A", {"join", "N"});
    ASSERT_TRUE(newHost->WaitFor(IsMember("A", 2)));
    auto newB = Start("B", {"join", "N"});
    for (PeerProcess* p : {newHost.get(), newA.get(), newB.get()})
        ASSERT_TRUE(p->WaitFor(IsMember("B", 2)));
    newA->Send("hello N");
    for (PeerProcess* p : {newHost.get(), newA.get(), newB.get()})
        EXPECT_TRUE(p->WaitFor(IsText("A", "hello N")));
}

TEST_F(FaultTest, TheSlotsOfAKilledMemberAreFreeForItsSuccessor)
{
    StartRoom();
    // SYS and the chat slot H were held by the killed process; a new H opens both and hosts again.
    host->Kill();
    auto again = Start("H", {"host"});
    ASSERT_TRUE(again->WaitForEvent("joined", 5000)) << again->Stderr().toStdString();
    auto guest = Start("C", {"join", "H"});
    ASSERT_TRUE(again->WaitFor(IsMember("C", 2)));
    guest->Send("to the new H");
    EXPECT_TRUE(again->WaitFor(IsText("C", "to the new H")));
    // The guests of the dead host still hold their chat slot H and so hear the new H's room too; that is
    // what the design gives: a room is its host's name, not one run of it.
    EXPECT_TRUE(guestA->WaitFor(IsMember("C", 2)));
}

} // namespace
