/*
 * Tests vrNetMail, an endpoint that creates a mailslot on one fake computer, sends datagrams made
 * of the sender name, a backslash, the text and a zero byte, and reads its slot on each tick of a
 * poll timer into ReceiveQueue. The fixture wires endpoints to a FakeNetwork of PC1 and PC2, a
 * ScriptedProvider listing both in domain WG, manual timers and a recording window. Each test
 * drives time with Tick or Advance and checks the fake's call counters, waiting datagrams and
 * recorded window messages. Receive pops queued texts and splits them at the first backslash, and
 * the notify offset decides whether a tick posts a message carrying the queue's length.
 */
#include "fakenetwork.h"
#include "fakeprovider.h"
#include "manualtimer.h"
#include "recordingwindow.h"
#include "vrnetmail.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::string_literals;
using Texts = std::vector<std::string>;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Members are built in declaration order, so network exists before pc1 and pc2 are added to it,
// and all fixture members outlive the endpoints a test body creates.
class NetMailTest : public ::testing::Test {
protected:
    // Open lists this domain's computers, which is why an opened endpoint's ComputerNames reads
    // PC1, PC2.
    NetMailTest() { provider.AddDomain("WG", {"PC1", "PC2"}); }

    // Every write handle is closed again whatever the path.
    void TearDown() override
    {
        // Compared with leftWriteHandles so that the CloseHandle failure case can account for the
        // one handle the fake kept; every other test expects zero here.
        EXPECT_EQ(pc1.OpenWriteHandles(), leftWriteHandles);
        EXPECT_EQ(pc2.OpenWriteHandles(), 0u);
        // Counts the enumeration handles that Open used while listing the domain's computers.
        EXPECT_EQ(provider.OpenHandles(), 0u);
    }

    // Every endpoint shares the fixture's provider and timer factory, so one timers.Tick polls
    // every endpoint a test has made.
    std::unique_ptr<vrNetMail> MakeMail(FakeComputer& computer)
    {
        return std::make_unique<vrNetMail>(MakeFakePlatform(computer, provider, timers));
    }

    // Copies the queue so that tests can compare it as a vector without popping anything.
    static Texts Queue(const vrNetMail& mail) { return {mail.ReceiveQueue.begin(), mail.ReceiveQueue.end()}; }

    // Pops texts until Receive returns false. That happens at the first text without a backslash,
    // even when more texts wait behind it, and the handler-loop tests rely on this.
    static Pairs Drain(vrNetMail& mail)
    {
        Pairs got;
        std::string sender;
        std::string body;
        while (mail.Receive(sender, body))
            got.emplace_back(sender, body);
        return got;
    }

    FakeNetwork network;
    FakeComputer& pc1 = network.AddComputer("PC1");
    FakeComputer& pc2 = network.AddComputer("PC2");
    ScriptedProvider provider;
    ManualTimerFactory timers;
    RecordingWindow window;
    std::size_t leftWriteHandles = 0; // only where the platform refused to close one
};

TEST_F(NetMailTest, ConstructedIdleWithARunningTimerThatClosesTheSlotOnDestruction)
{
    auto mail = MakeMail(pc1);
    // The constructor creates and starts the poll timer before any slot exists.
    ASSERT_EQ(timers.Timers().size(), 1u);
    EXPECT_EQ(timers.Timers()[0]->IntervalMs(), vrNetMail::PollIntervalMs);
    EXPECT_TRUE(mail->PollTimer->Enabled());
    EXPECT_EQ(mail->NotifyOffset, -1);
    EXPECT_FALSE(mail->SlotOpen());
    EXPECT_TRUE(mail->LocalName.empty());
    // A tick with no open slot must not query the slot at all.
    timers.Tick();
    EXPECT_EQ(pc1.calls[FakeCall::GetMailslotInfo], 0);

    ASSERT_TRUE(mail->Open(&window, "SYS"));
    EXPECT_EQ(mail->LocalName, "PC1");
    EXPECT_EQ(mail->SlotName, "SYS");
    EXPECT_TRUE(pc1.HasSlot("SYS"));
    EXPECT_EQ(mail->ComputerNames, (Texts {"PC1", "PC2"}));
    // Idle polling costs one query per tick and no read.
    timers.Advance(3 * vrNetMail::PollIntervalMs);
    EXPECT_EQ(pc1.calls[FakeCall::GetMailslotInfo], 3);
    EXPECT_EQ(pc1.calls[FakeCall::ReadFile], 0);

    // Destroying the endpoint closes its slot and removes its timer from the factory.
    mail.reset();
    EXPECT_EQ(pc1.OpenSlots(), 0u);
    EXPECT_TRUE(timers.Timers().empty());
}

TEST_F(NetMailTest, StatusQueryBroadcastIsTenBytesToEveryComputer)
{
    auto sys1 = MakeMail(pc1);
    auto sys2 = MakeMail(pc2);
    ASSERT_TRUE(sys1->Open(&window, "SYS"));
    ASSERT_TRUE(sys2->Open(&window, "SYS"));

    EXPECT_TRUE(sys1->Send("*", "?Cond"));
    // Three bytes of sender, the separator, five bytes of text and the terminator make ten.
    const std::string datagram = "PC1\\?Cond\0"s;
    ASSERT_EQ(datagram.size(), 10u);
    EXPECT_EQ(
        network.written, (std::vector<FakeNetwork::Datagram> {{"PC1", "\\\\*\\mailslot\\SYS", datagram}}));
    EXPECT_EQ(pc1.Waiting("SYS"), (Texts {datagram})); // the sender's own slot too
    EXPECT_EQ(pc2.Waiting("SYS"), (Texts {datagram}));

    // A directed send reaches only the named computer, so PC2's slot still holds just the
    // broadcast.
    EXPECT_TRUE(sys2->Send("PC1", "!Ready"));
    EXPECT_EQ(network.written.back().path, "\\\\PC1\\mailslot\\SYS");
    EXPECT_EQ(pc1.Waiting("SYS").size(), 2u);
    EXPECT_EQ(pc2.Waiting("SYS").size(), 1u);

    // One tick reads both slots because both endpoints share the timer factory; Drain then shows
    // Receive removing the sender prefix.
    timers.Tick();
    EXPECT_EQ(Drain(*sys1), (Pairs {{"PC1", "?Cond"}, {"PC2", "!Ready"}}));
    EXPECT_EQ(Drain(*sys2), (Pairs {{"PC1", "?Cond"}}));
}

TEST_F(NetMailTest, SendNeedsAnOpenSlot)
{
    auto mail = MakeMail(pc1);
    EXPECT_FALSE(mail->Send("*", "?Cond"));

    // A second endpoint on the same computer takes the name first, so the later Open cannot create
    // it.
    auto holder = MakeMail(pc1);
    ASSERT_TRUE(holder->Open(&window, "SYS"));
    EXPECT_FALSE(mail->Open(&window, "SYS")); // CreateSlot fails: the name is held
    EXPECT_FALSE(mail->Send("*", "?Cond"));
    EXPECT_TRUE(network.written.empty());
    // Send gives up before opening any target, so no CreateFile is counted.
    EXPECT_EQ(pc1.calls[FakeCall::CreateFile], 0);
}

// One platform call forced to fail during Send, the number of datagrams expected on the network
// afterwards, and the number of CloseHandle calls expected.
struct SendFailureCase {
    FakeCall failing;
    std::size_t written;
    int closes;
    friend std::ostream& operator<<(std::ostream& out, const SendFailureCase& c)
    {
        return out << "call " << static_cast<int>(c.failing) << " fails";
    }
};

class SendFailureTest : public NetMailTest, public ::testing::WithParamInterface<SendFailureCase> { };

TEST_P(SendFailureTest, ReportsFalseAndClosesWhatItOpened)
{
    auto mail = MakeMail(pc1);
    ASSERT_TRUE(mail->Open(&window, "SYS"));
    const FakeCall failing = GetParam().failing;
    // Set only after Open has succeeded, so that only the send's own calls can fail.
    pc1.failWhen = [failing](FakeCall call) { return call == failing; };

    EXPECT_FALSE(mail->Send("PC2", "x"));
    EXPECT_EQ(network.written.size(), GetParam().written);
    EXPECT_EQ(pc1.calls[FakeCall::CloseHandle], GetParam().closes);
    // The close was tried; a handle the platform refused to close stays the platform's.
    if (failing == FakeCall::CloseHandle)
        leftWriteHandles = 1;
    // Cleared before teardown so that destroying the endpoint can close its slot normally.
    pc1.failWhen = nullptr;
}

// When CreateFile fails there is nothing to close. When WriteFile fails, the opened handle is
// closed and nothing is written. When CloseHandle fails, the datagram was already written, yet
// Send still reports false.
INSTANTIATE_TEST_SUITE_P(Cases, SendFailureTest,
    ::testing::Values(SendFailureCase {FakeCall::CreateFile, 0, 0},
        SendFailureCase {FakeCall::WriteFile, 0, 1}, SendFailureCase {FakeCall::CloseHandle, 1, 1}));

TEST_F(NetMailTest, DatagramMustFitTheSendBufferWithItsTerminator)
{
    auto mail = MakeMail(pc1);
    ASSERT_TRUE(mail->Open(&window, "CHAT"));
    // "PC1\" is four bytes; text plus terminator may take the whole buffer but not a byte more.
    const std::size_t fitting = vrNetMail::SendBufferBytes - 1 - 4;
    EXPECT_TRUE(mail->Send("PC2", std::string(fitting, 'b')));
    ASSERT_EQ(network.written.size(), 1u);
    // Four bytes of prefix, the fitting text and one zero add up to exactly SendBufferBytes.
    EXPECT_EQ(network.written[0].bytes.size(), vrNetMail::SendBufferBytes);
    EXPECT_EQ(network.written[0].bytes.back(), '\0');

    // One byte more, or far more, is refused before any target is opened, as the single CreateFile
    // count shows.
    EXPECT_FALSE(mail->Send("PC2", std::string(fitting + 1, 'b')));
    EXPECT_FALSE(mail->Send("PC2", std::string(100000, 'b')));
    EXPECT_EQ(network.written.size(), 1u);
    EXPECT_EQ(pc1.calls[FakeCall::CreateFile], 1);
}

TEST_F(NetMailTest, PathsMustFitTheirBuffer)
{
    auto mail = MakeMail(pc1);
    // "\\.\mailslot\" is 13 bytes: a 242-byte name makes a 255-byte path.
    ASSERT_TRUE(mail->Open(&window, std::string(242, 's')));
    EXPECT_TRUE(pc1.HasSlot(std::string(242, 's')));
    // A 256-byte path is refused. The earlier slot is gone as well, so the failed Open leaves no
    // slot and no name.
    EXPECT_FALSE(mail->Open(&window, std::string(243, 's')));
    EXPECT_FALSE(mail->SlotOpen());
    EXPECT_TRUE(mail->SlotName.empty());
    EXPECT_EQ(pc1.OpenSlots(), 0u);

    ASSERT_TRUE(mail->Open(&window, "SYS"));
    // "\\" + target + "\mailslot\SYS" is the target and 15 bytes.
    EXPECT_TRUE(mail->Send(std::string(240, 't'), "x"));
    ASSERT_EQ(network.written.size(), 1u);
    EXPECT_EQ(network.written[0].path.size(), 255u);
    // A 241-byte target makes a 256-byte path, which is refused without calling CreateFile.
    EXPECT_FALSE(mail->Send(std::string(241, 't'), "x"));
    EXPECT_EQ(pc1.calls[FakeCall::CreateFile], 1);
}

// Datagrams sitting in the slot before a single tick, and the texts that pass must leave in
// ReceiveQueue.
struct PassCase {
    const char* name;
    Texts arriving; // raw datagrams waiting when one tick reads the slot
    Texts queued;
    friend std::ostream& operator<<(std::ostream& out, const PassCase& c) { return out << c.name; }
};

class ReadingPassTest : public NetMailTest, public ::testing::WithParamInterface<PassCase> { };

TEST_P(ReadingPassTest, QueuesTextsDroppingRepeatsWithinThePass)
{
    auto mail = MakeMail(pc1);
    ASSERT_TRUE(mail->Open(&window, "SYS"));
    for (const auto& datagram : GetParam().arriving)
        ASSERT_TRUE(pc1.Deliver("SYS", datagram));
    timers.Tick();
    EXPECT_EQ(Queue(*mail), GetParam().queued);
    // Every waiting datagram is read, whether its text was queued or dropped.
    EXPECT_TRUE(pc1.Waiting("SYS").empty());
}

// One byte longer than a read can take, so reading it fails.
const std::string Oversize(vrNetMail::ReceiveBufferBytes + 1, 'o');
// Exactly fills the receive buffer, with no terminator.
const std::string FullBuffer(vrNetMail::ReceiveBufferBytes, 'f');

// The cases pin down one rule. A text is dropped when it equals the text read just before it in
// the same pass, and each pass starts with an empty previous text. A failed oversize read counts
// as an empty text, so it is dropped only when it comes first.
INSTANTIATE_TEST_SUITE_P(Cases, ReadingPassTest,
    ::testing::Values(PassCase {"A,A,A gives one A", {"A\0"s, "A\0"s, "A\0"s}, {"A"}},
        PassCase {"A,B,A gives all three", {"A\0"s, "B\0"s, "A\0"s}, {"A", "B", "A"}},
        PassCase {"A,A,B,B", {"A\0"s, "A\0"s, "B\0"s, "B\0"s}, {"A", "B"}},
        PassCase {"empty first is dropped", {"\0"s, "A\0"s}, {"A"}},
        PassCase {"empty after a text is queued", {"A\0"s, ""s, "A\0"s}, {"A", "", "A"}},
        PassCase {"text ends at the first zero", {"P\\x\0junk"s}, {"P\\x"}},
        PassCase {"no zero: all bytes read", {"P\\x"s}, {"P\\x"}},
        PassCase {"oversize read fails and the pass goes on", {"X\0"s, Oversize, "Y\0"s}, {"X", "", "Y"}},
        PassCase {"oversize first counts as empty", {Oversize, "Y\0"s}, {"Y"}},
        PassCase {"a full buffer is read whole", {FullBuffer}, {FullBuffer}}));

TEST_F(NetMailTest, RepeatsAcrossTwoTicksAreBothQueued)
{
    auto mail = MakeMail(pc1);
    ASSERT_TRUE(mail->Open(&window, "SYS"));
    // Repeats are dropped only within one pass, because each tick starts afresh.
    pc1.Deliver("SYS", "PC2\\?Cond\0"s);
    timers.Tick();
    pc1.Deliver("SYS", "PC2\\?Cond\0"s);
    timers.Tick();
    EXPECT_EQ(Queue(*mail), (Texts {"PC2\\?Cond", "PC2\\?Cond"}));
}

TEST_F(NetMailTest, PassEndsWhenTheSlotQueryFails)
{
    auto mail = MakeMail(pc1);
    ASSERT_TRUE(mail->Open(&window, "SYS"));
    pc1.Deliver("SYS", "A\0"s);
    pc1.Deliver("SYS", "B\0"s);
    int queries = 0;
    // The pass's first slot query succeeds and its second fails, so only A is read and B stays
    // waiting.
    pc1.failWhen = [&queries](FakeCall call) { return call == FakeCall::GetMailslotInfo && ++queries == 2; };
    timers.Tick();
    EXPECT_EQ(Queue(*mail), (Texts {"A"}));
    EXPECT_EQ(pc1.Waiting("SYS"), (Texts {"B\0"s}));
}

// A raw queued text and what Receive must return and write into sender and body.
struct SplitCase {
    std::string text;
    bool result;
    std::string sender;
    std::string body;
    friend std::ostream& operator<<(std::ostream& out, const SplitCase& c)
    {
        return out << '"' << c.text << '"';
    }
};

class ReceiveSplitTest : public NetMailTest, public ::testing::WithParamInterface<SplitCase> { };

TEST_P(ReceiveSplitTest, SplitsAtTheFirstBackslash)
{
    auto mail = MakeMail(pc1);
    mail->ReceiveQueue.push_back(GetParam().text);
    // The stale values show that both outputs are overwritten, including with empty strings when
    // the text has no backslash.
    std::string sender = "stale";
    std::string body = "stale";
    EXPECT_EQ(mail->Receive(sender, body), GetParam().result);
    EXPECT_EQ(sender, GetParam().sender);
    EXPECT_EQ(body, GetParam().body);
    EXPECT_TRUE(mail->ReceiveQueue.empty()); // consumed either way
    EXPECT_FALSE(mail->Receive(sender, body));
}

// The split falls at the first 0x5C byte, even one right after a byte above 0x7F. Later
// backslashes stay in the body, and a text without a backslash is refused.
INSTANTIATE_TEST_SUITE_P(Cases, ReceiveSplitTest,
    ::testing::Values(SplitCase {"PC1\\hello", true, "PC1", "hello"}, SplitCase {"PC1\\", true, "PC1", ""},
        SplitCase {"\\abc", true, "", "abc"}, SplitCase {"\\", true, "", ""},
        SplitCase {"PC1\\+PC2\\x", true, "PC1", "+PC2\\x"},
        SplitCase {"PC1\\T\x83\x5C\x83\x5C", true, "PC1", "T\x83\x5C\x83\x5C"},
        SplitCase {"\x83\x5C\\b", true, "\x83", "\\b"}, SplitCase {"abc", false, "", ""},
        SplitCase {"", false, "", ""}));

TEST_F(NetMailTest, NotifiesWithOffsetAndCountOnEveryTickWhileTextsWait)
{
    auto mail = MakeMail(pc1);
    ASSERT_TRUE(mail->Open(&window, "PC1"));
    // SetNotify returns 1 when the offset is accepted; the posted message number is WmUser plus
    // the offset.
    ASSERT_EQ(mail->SetNotify(20, &window), 1);
    for (const char* text : {"PC2\\a", "PC2\\b", "PC2\\c"})
        pc1.Deliver("PC1", text + "\0"s);
    timers.Tick();
    // One message per tick, with the queue length as the first parameter and zero as the second.
    ASSERT_EQ(window.messages, (std::vector<RecordingWindow::Message> {{WmUser + 20, 3, 0}}));
    // 1044 is 1024 plus 20, which fixes WmUser at the platform's WM_USER value.
    EXPECT_EQ(window.messages[0].message, 1044u);

    timers.Tick(); // nothing new, but the texts still wait
    pc1.Deliver("PC1", "PC2\\d\0"s);
    timers.Tick();
    // The idle tick repeated the count of 3, and the tick after d arrived reported 4.
    ASSERT_EQ(window.messages.size(), 3u);
    EXPECT_EQ(window.messages[1], (RecordingWindow::Message {WmUser + 20, 3, 0}));
    EXPECT_EQ(window.messages[2], (RecordingWindow::Message {WmUser + 20, 4, 0}));

    // Once the queue is empty, a tick posts nothing.
    Drain(*mail);
    timers.Tick();
    EXPECT_EQ(window.messages.size(), 3u);
}

TEST_F(NetMailTest, HandlerLoopStopsAtATextWithoutBackslashAndIsToldAgainForTheRestInTheSameTick)
{
    auto mail = MakeMail(pc1);
    ASSERT_TRUE(mail->Open(&window, "SYS"));
    mail->SetNotify(10, &window);
    Pairs handled;
    // Each message makes the handler drain the queue. Drain stops at junk, which Receive consumes
    // while returning false.
    window.onMessage = [&](const RecordingWindow::Message&) {
        for (const auto& pair : Drain(*mail))
            handled.push_back(pair);
    };
    for (const char* text : {"PC2\\a", "junk", "PC2\\b"})
        pc1.Deliver("SYS", text + "\0"s);

    // The first message reports 3. The handler takes a and consumes junk, so progress was made and
    // notification is still on, and the same tick tells it again with the remaining 1.
    timers.Tick();
    EXPECT_EQ(handled, (Pairs {{"PC2", "a"}, {"PC2", "b"}}));
    EXPECT_TRUE(mail->ReceiveQueue.empty());
    EXPECT_EQ(
        window.messages, (std::vector<RecordingWindow::Message> {{WmUser + 10, 3, 0}, {WmUser + 10, 1, 0}}));
    // Nothing waits, so the next tick is silent.
    timers.Tick();
    EXPECT_EQ(window.messages.size(), 2u);
}

// Texts without a backslash between every few datagrams, as anybody may send them: one tick still
// hands every datagram to the handler, in order, however many of them there are.
TEST_F(NetMailTest, OneTickDrainsAQueueInterleavedWithTextsWithoutBackslash)
{
    auto mail = MakeMail(pc1);
    ASSERT_TRUE(mail->Open(&window, "SYS"));
    mail->SetNotify(10, &window);
    Pairs handled;
    window.onMessage = [&](const RecordingWindow::Message&) {
        for (const auto& pair : Drain(*mail))
            handled.push_back(pair);
    };
    Pairs expected;
    // Every real text sits behind a junk text, so each message's drain consumes at most one real
    // text before stopping. The tick therefore has to keep re-notifying for as long as each
    // message shrinks the queue.
    for (int i = 0; i < 500; ++i) {
        pc1.Deliver("SYS", "junk" + std::to_string(i) + "\0"s);
        const std::string body = "?" + std::to_string(i);
        pc1.Deliver("SYS", "PC2\\" + body + "\0"s);
        expected.emplace_back("PC2", body);
    }
    timers.Tick();
    EXPECT_EQ(handled, expected);
    EXPECT_TRUE(mail->ReceiveQueue.empty());
}

// A handler that takes nothing, or switches notification off halfway, is not told again in the tick:
// what waits stays queued for later.
TEST_F(NetMailTest, NoTellingAgainWithoutProgressOrOnceNotificationIsOff)
{
    auto mail = MakeMail(pc1);
    ASSERT_TRUE(mail->Open(&window, "SYS"));
    mail->SetNotify(10, &window);
    for (const char* text : {"PC2\\a", "junk", "PC2\\b", "junk", "PC2\\c"})
        pc1.Deliver("SYS", text + "\0"s);
    timers.Tick(); // no handler: nothing is taken
    // Count 5 with no handler attached: the queue is unchanged, and the lack of progress ends the
    // tick after one message.
    EXPECT_EQ(window.messages, (std::vector<RecordingWindow::Message> {{WmUser + 10, 5, 0}}));

    Pairs handled;
    window.onMessage = [&](const RecordingWindow::Message&) {
        for (const auto& pair : Drain(*mail))
            handled.push_back(pair);
        // Turning notification off inside the handler stops re-notification even though the
        // handler made progress.
        mail->SetNotifyOffset(-1);
    };
    timers.Tick();
    EXPECT_EQ(handled, (Pairs {{"PC2", "a"}}));
    // a was taken and the junk behind it was consumed; the rest waits for a later tick.
    EXPECT_EQ(Queue(*mail), (Texts {"PC2\\b", "junk", "PC2\\c"}));
    EXPECT_EQ(window.messages.size(), 2u);
}

TEST_F(NetMailTest, NotificationOffStillQueues)
{
    auto mail = MakeMail(pc1);
    ASSERT_TRUE(mail->Open(&window, "SYS"));
    // SetNotifyOffset returns 1 for an offset it enables and 0 when it switches notification off,
    // and any negative value is stored as -1.
    EXPECT_EQ(mail->SetNotifyOffset(20), 1);
    EXPECT_EQ(mail->NotifyOffset, 20);
    EXPECT_EQ(mail->SetNotifyOffset(-1), 0);
    EXPECT_EQ(mail->NotifyOffset, -1);
    EXPECT_EQ(mail->SetNotifyOffset(-7), 0);
    EXPECT_EQ(mail->NotifyOffset, -1);
    pc1.Deliver("SYS", "PC2\\a\0"s);
    timers.Tick();
    pc1.Deliver("SYS", "PC2\\b\0"s);
    timers.Tick();
    // With the offset at -1, ticks still read and queue texts but post nothing.
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(Queue(*mail), (Texts {"PC2\\a", "PC2\\b"}));

    // Switching back on tells the window on the next tick; SetNotifyOffset kept the window.
    EXPECT_EQ(mail->SetNotifyOffset(0), 1);
    timers.Tick();
    // Offset 0 posts WmUser itself, counting both waiting texts.
    EXPECT_EQ(window.messages, (std::vector<RecordingWindow::Message> {{WmUser, 2, 0}}));
}

TEST_F(NetMailTest, SetNotifyWithNegativeOffsetChangesNothing)
{
    auto mail = MakeMail(pc1);
    RecordingWindow other;
    EXPECT_EQ(mail->SetNotify(10, &window), 1);
    // A negative offset returns 0 and leaves the offset and the window untouched, whereas
    // SetNotifyOffset with a negative value turns notification off.
    EXPECT_EQ(mail->SetNotify(-1, &other), 0);
    EXPECT_EQ(mail->NotifyOffset, 10);
    EXPECT_EQ(mail->NotifyWindow, &window);
    // Offset 0 is valid and replaces both the offset and the window.
    EXPECT_EQ(mail->SetNotify(0, &other), 1);
    EXPECT_EQ(mail->NotifyOffset, 0);
    EXPECT_EQ(mail->NotifyWindow, &other);
}

TEST_F(NetMailTest, OpenKeepsTheOffsetAndSetsTheWindow)
{
    auto mail = MakeMail(pc1);
    RecordingWindow other;
    mail->SetNotify(20, &other);
    // Open takes the window passed to it but keeps the offset set earlier.
    ASSERT_TRUE(mail->Open(&window, "SYS"));
    EXPECT_EQ(mail->NotifyOffset, 20);
    EXPECT_EQ(mail->NotifyWindow, &window);
}

// One way to make a second Open fail, and whether the first slot survives that failure.
struct OpenFailureCase {
    const char* name;
    bool nullWindow;
    // Applied to the fixture's provider and PC1 just before the failing Open.
    void (*breakIt)(ScriptedProvider&, FakeComputer&);
    bool slotKept; // the earlier slot stays open and named
    friend std::ostream& operator<<(std::ostream& out, const OpenFailureCase& c) { return out << c.name; }
};

class OpenFailureTest : public NetMailTest, public ::testing::WithParamInterface<OpenFailureCase> { };

TEST_P(OpenFailureTest, FailsWithTheTimerStoppedAndTheSlotAsTheStepLeftIt)
{
    auto mail = MakeMail(pc1);
    auto other = MakeMail(pc1);
    ASSERT_TRUE(mail->Open(&window, "SYS"));
    ASSERT_TRUE(other->Open(&window, "ROOM")); // holds the name the failing open asks for
    mail->SetNotify(10, &window);
    pc1.Deliver("SYS", "PC2\\a\0"s);
    // Poll reads the slot directly, without a tick, so that a text is queued before the failing
    // Open.
    mail->Poll();
    ASSERT_EQ(Queue(*mail), (Texts {"PC2\\a"}));

    GetParam().breakIt(provider, pc1);
    // Every case fails and leaves the poll timer disabled, whether or not the earlier slot
    // survives.
    EXPECT_FALSE(mail->Open(GetParam().nullWindow ? nullptr : &window, "ROOM"));
    EXPECT_FALSE(mail->PollTimer->Enabled());
    // Failures that occur before a new slot is tried keep the old slot, its name and its queued
    // text.
    if (GetParam().slotKept) {
        EXPECT_TRUE(mail->SlotOpen());
        EXPECT_EQ(mail->SlotName, "SYS");
        EXPECT_TRUE(pc1.HasSlot("SYS"));
        EXPECT_EQ(Queue(*mail), (Texts {"PC2\\a"}));
    } else {
        // When the new name is held, the old slot was already closed, so the slot, the name and
        // the queue are gone and Send is refused.
        EXPECT_FALSE(mail->SlotOpen());
        EXPECT_TRUE(mail->SlotName.empty());
        EXPECT_FALSE(pc1.HasSlot("SYS"));
        EXPECT_TRUE(mail->ReceiveQueue.empty());
        EXPECT_FALSE(mail->Send("*", "x"));
    }

    // The stopped endpoint neither reads nor notifies, even with datagrams waiting.
    const auto messages = window.messages.size();
    // Deliver returns false when SYS no longer exists on PC1.
    const bool delivered = pc1.Deliver("SYS", "PC2\\b\0"s);
    timers.Tick();
    EXPECT_EQ(window.messages.size(), messages);
    if (delivered) {
        EXPECT_EQ(pc1.Waiting("SYS"), (Texts {"PC2\\b\0"s}));
    }
}

// Five cases fail on the window, the network, the domain's computers or the local name. Only the
// held slot name gets as far as replacing the slot.
INSTANTIATE_TEST_SUITE_P(Cases, OpenFailureTest,
    ::testing::Values(OpenFailureCase {"null window", true, [](ScriptedProvider&, FakeComputer&) {}, true},
        OpenFailureCase {"no network", false,
            [](ScriptedProvider& p, FakeComputer&) { p.topLevel.failOpen = true; }, true},
        OpenFailureCase {"no computer in the domain", false,
            [](ScriptedProvider& p, FakeComputer&) { p.containers["WG"].records.clear(); }, true},
        OpenFailureCase {"computer name fails", false,
            [](ScriptedProvider&, FakeComputer& c) {
                c.failWhen = [](FakeCall call) { return call == FakeCall::GetComputerName; };
            },
            true},
        OpenFailureCase {
            "computer name empty", false, [](ScriptedProvider&, FakeComputer& c) { c.name.clear(); }, true},
        OpenFailureCase {"slot name held", false, [](ScriptedProvider&, FakeComputer&) {}, false}));

TEST_F(NetMailTest, FailedLocalNameLeavesItEmpty)
{
    auto mail = MakeMail(pc1);
    ASSERT_TRUE(mail->Open(&window, "SYS"));
    // Clearing the fake's name makes the lookup return an empty name, and Open treats that as
    // failure.
    pc1.name.clear();
    EXPECT_FALSE(mail->Open(&window, "SYS"));
    // The name found by the first Open is not kept.
    EXPECT_TRUE(mail->LocalName.empty());
}

TEST_F(NetMailTest, OpenAgainWithTheSameNameRecreatesAnEmptySlot)
{
    auto mail = MakeMail(pc1);
    ASSERT_TRUE(mail->Open(&window, "SYS"));
    // The handle is saved to show that the slot is recreated rather than reused.
    const auto firstHandle = mail->SlotHandle;
    pc1.Deliver("SYS", "PC2\\a\0"s);
    timers.Tick();
    pc1.Deliver("SYS", "PC2\\b\0"s); // still waiting in the old slot

    // Reopening under the same name throws away the old slot with b in it and clears the queue
    // holding a, so the endpoint starts empty.
    ASSERT_TRUE(mail->Open(&window, "SYS"));
    EXPECT_NE(mail->SlotHandle, firstHandle);
    EXPECT_EQ(pc1.OpenSlots(), 1u);
    EXPECT_TRUE(mail->ReceiveQueue.empty());
    EXPECT_TRUE(pc1.Waiting("SYS").empty());
    // A successful Open re-enables the poll timer.
    EXPECT_TRUE(mail->PollTimer->Enabled());

    // And under another name the old slot is gone.
    ASSERT_TRUE(mail->Open(&window, "PC2"));
    EXPECT_FALSE(pc1.HasSlot("SYS"));
    EXPECT_TRUE(pc1.HasSlot("PC2"));
}

// Large texts reach the byte bound long before the count: a left room's slot flooded with them stays
// within it, keeping the newest, and what is taken makes room again.
TEST_F(NetMailTest, QueueKeepsTheNewestTextsWithinItsBytes)
{
    auto mail = MakeMail(pc1);
    ASSERT_TRUE(mail->Open(&window, "PC2"));
    const std::string big(15000, 'x');
    // "PC2\", five digits and the big part.
    const std::size_t fit = vrNetMail::ReceiveQueueBytesLimit / (4 + 5 + big.size());
    const auto bytes = [&] {
        std::size_t sum = 0;
        for (const std::string& text : mail->ReceiveQueue)
            sum += text.size();
        return sum;
    };
    // Each text is 15009 bytes while its numbers stay at five digits. After three ticks of fit
    // texts each, the queue holds only the last batch and 2 * fit texts have been dropped.
    for (std::size_t tick = 0; tick < 3; ++tick) {
        for (std::size_t i = 0; i < fit; ++i)
            pc1.Deliver("PC2", "PC2\\" + std::to_string(10000 + tick * fit + i) + big + "\0"s);
        timers.Tick();
        EXPECT_LE(bytes(), vrNetMail::ReceiveQueueBytesLimit);
    }
    ASSERT_EQ(mail->ReceiveQueue.size(), fit);
    EXPECT_EQ(mail->DroppedTexts(), 2 * fit);
    EXPECT_EQ(mail->ReceiveQueue.back(), "PC2\\" + std::to_string(10000 + 3 * fit - 1) + big);

    std::string sender;
    std::string body;
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(mail->Receive(sender, body));
    // The tenth text taken is the tenth of the last batch, numbered 10000 + 2 * fit + 9.
    EXPECT_EQ(body, std::to_string(10000 + 2 * fit + 9) + big);
    for (int i = 0; i < 10; ++i)
        pc1.Deliver("PC2", "PC2\\new" + std::to_string(i) + big + "\0"s);
    timers.Tick();
    EXPECT_EQ(mail->ReceiveQueue.size(), fit);
    EXPECT_EQ(mail->DroppedTexts(), 2 * fit);
}

TEST_F(NetMailTest, QueueKeepsTheNewestTextsAndCountsTheDropped)
{
    auto mail = MakeMail(pc1);
    ASSERT_TRUE(mail->Open(&window, "PC2"));
    const std::size_t limit = vrNetMail::ReceiveQueueLimit;
    // limit + 5 texts arrive in one pass, so the five oldest, 0 to 4, are dropped.
    for (std::size_t i = 0; i < limit + 5; ++i)
        pc1.Deliver("PC2", "PC2\\" + std::to_string(i) + "\0"s);
    timers.Tick();
    ASSERT_EQ(mail->ReceiveQueue.size(), limit);
    EXPECT_EQ(mail->DroppedTexts(), 5u);
    EXPECT_EQ(mail->ReceiveQueue.front(), "PC2\\5");
    EXPECT_EQ(mail->ReceiveQueue.back(), "PC2\\" + std::to_string(limit + 4));

    // A left room's slot, still read on every tick, stays at the limit.
    for (int tick = 0; tick < 3; ++tick) {
        // Each late text pushes one more off the front, so 5, 6 and 7 go and the dropped count
        // reaches 8.
        pc1.Deliver("PC2", "PC2\\late" + std::to_string(tick) + "\0"s);
        timers.Tick();
    }
    EXPECT_EQ(mail->ReceiveQueue.size(), limit);
    EXPECT_EQ(mail->DroppedTexts(), 8u);
    EXPECT_EQ(mail->ReceiveQueue.back(), "PC2\\late2");

    std::string sender;
    std::string body;
    ASSERT_TRUE(mail->Receive(sender, body));
    // The oldest text left is PC2\8, so its body is 8.
    EXPECT_EQ(body, "8");
}

} // namespace
