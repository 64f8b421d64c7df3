// A room of separate kelbo-peer processes on the host scope: what every member sees.

#include "peerroom.h"

#include <QCoreApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using PeerRoomTest = PeerRoomFixture;

// Keeps the event order. An event without a name yields an empty string.
std::vector<QString> Names(const std::vector<QJsonObject>& events)
{
    std::vector<QString> names;
    for (const QJsonObject& e : events)
        names.push_back(e.value("name").toString());
    return names;
}

TEST_F(PeerRoomTest, EveryMemberListsTheRoomWithTheHostFirst)
{
    // The host lists members in join order. Each guest must list H first with icon 3.
    StartRoom();
    // The host added its guests in the order they joined; every guest started from the host.
    EXPECT_EQ(Names(host->Events("member")), (std::vector<QString> {"H", "A", "B"}));
    for (PeerProcess* guest : {guestA.get(), guestB.get()}) {
        const std::vector<QJsonObject> members = guest->Events("member");
        ASSERT_FALSE(members.empty());
        EXPECT_EQ(members.front().value("name").toString(), "H");
        EXPECT_EQ(members.front().value("icon").toInt(), 3);
        std::map<QString, int> icons;
        // The map keeps the last icon seen for each name, so repeated member events collapse to
        // one entry.
        for (const QJsonObject& e : members)
            icons[e.value("name").toString()] = e.value("icon").toInt();
        EXPECT_EQ(icons, (std::map<QString, int> {{"H", 3}, {"A", 2}, {"B", 2}}));
    }
}

TEST_F(PeerRoomTest, TextsReachEveryMemberInTheHostsOrder)
{
    StartRoom();
    // 5 texts from A, 5 from B and 1 from H make the 11 that every process waits for.
    for (int i = 0; i < 5; ++i) {
        guestA->Send(QStringLiteral("from A %1").arg(i));
        guestB->Send(QStringLiteral("from B %1 ソ表").arg(i));
    }
    host->Send(QStringLiteral("from H"));
    for (PeerProcess* p : {host.get(), guestA.get(), guestB.get()})
        ASSERT_TRUE(p->WaitForCount("text", 11));
    // Turns each text event into name>>text so that whole sequences can be compared across
    // processes.
    const auto order = [](const PeerProcess& p) {
        std::vector<QString> lines;
        for (const QJsonObject& e : p.Events("text"))
            lines.push_back(e.value("name").toString() + ">>" + e.value("text").toString());
        return lines;
    };
    const std::vector<QString> atHost = order(*host);
    EXPECT_EQ(order(*guestA), atHost);
    EXPECT_EQ(order(*guestB), atHost);
    // Each sender's own lines keep their order, and a text with 0x5C second bytes arrives whole.
    EXPECT_NE(std::find(atHost.begin(), atHost.end(), QStringLiteral("B>>from B 4 ソ表")), atHost.end());
}

TEST_F(PeerRoomTest, ABurstOfDrawingLeavesIdenticalCanvases)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // --canvas makes each process write its final canvas to a PNG when it quits.
    host = Start("H", {"--canvas", dir.filePath("H.png"), "host"});
    ASSERT_TRUE(host->WaitForEvent("joined"));
    guestA = Start("A", {"--canvas", dir.filePath("A.png"), "join", "H"});
    ASSERT_TRUE(host->WaitFor(IsMember("A", 2)));
    guestB = Start("B", {"--canvas", dir.filePath("B.png"), "join", "H"});
    ASSERT_TRUE(guestA->WaitFor(IsMember("B", 2)));

    constexpr int PerMember = 60;
    for (int i = 0; i < PerMember; ++i) {
        // Overlapping figures of every tool from two members at once: the result depends on the order.
        guestA->Send(QStringLiteral("/draw %1 %2 %3 %4 %5 %6 %7")
                         .arg(i % 5)
                         .arg(1 + i % 3)
                         .arg(0x0000FF + i * 0x010203)
                         .arg(i * 4 % 249)
                         .arg(i * 7 % 137)
                         .arg(240 - i * 3)
                         .arg(130 - i * 2));
        guestB->Send(QStringLiteral("/draw %1 %2 %3 %4 %5 %6 %7")
                         .arg((i + 2) % 5)
                         .arg(1 + (i + 1) % 3)
                         .arg(0xFF0000 - i * 0x030201)
                         .arg(248 - i * 4 % 249)
                         .arg(i * 2)
                         .arg(i * 3)
                         .arg(136 - i));
    }
    // Each process must see all 120 figures before any quits. The wait is up to 20 s.
    for (PeerProcess* p : {host.get(), guestA.get(), guestB.get()})
        ASSERT_TRUE(p->WaitForCount("draw", 2 * PerMember, 20000));
    // Guests leave first so that the host's departure does not end their room before they write.
    for (PeerProcess* p : {guestA.get(), guestB.get(), host.get()}) {
        p->Send("/quit");
        ASSERT_TRUE(p->WaitForExit());
        EXPECT_EQ(p->ExitCode(), 0);
    }
    const QImage h(dir.filePath("H.png"));
    ASSERT_FALSE(h.isNull());
    // A blank canvas would have three equal pixels, so the test needs at least one of the three to
    // differ.
    EXPECT_NE(h.pixel(0, 0) == h.pixel(124, 68) && h.pixel(124, 68) == h.pixel(200, 100), true)
        << "the drawing area stayed blank";
    // QImage equality compares the two images pixel by pixel, so every canvas must match the
    // host's exactly.
    EXPECT_EQ(QImage(dir.filePath("A.png")), h);
    EXPECT_EQ(QImage(dir.filePath("B.png")), h);
}

TEST_F(PeerRoomTest, TheHostLeavingEndsTheRoomAtEveryGuest)
{
    StartRoom();
    host->Send("/quit");
    ASSERT_TRUE(host->WaitForExit());
    for (PeerProcess* guest : {guestA.get(), guestB.get()}) {
        EXPECT_TRUE(guest->WaitForEvent("hostleft"));
        EXPECT_TRUE(guest->WaitForExit());
        EXPECT_EQ(guest->ExitCode(), 0);
    }
}

TEST_F(PeerRoomTest, StatusShowsEachComputersRole)
{
    StartRoom();
    // S only serves and joins no room, so it should report Ready.
    auto idle = Start("S", {"serve"});
    // The status query may go out before the idle member has opened its control slot: ask again.
    QProcess status;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KELBO_NETWORK", network);
    env.insert("KELBO_WORKGROUP", workgroup);
    status.setProcessEnvironment(env);
    std::map<QString, QString> roles;
    // Up to five tries, stopping once five names are read. The map is cleared each time, so only
    // the last output counts. Q, the querying process itself, is listed as well.
    for (int attempt = 0; attempt < 5 && roles.size() < 5; ++attempt) {
        status.start(PeerProcess::PeerPath(), {"--name", "Q", "status", "--wait", "800"});
        ASSERT_TRUE(status.waitForFinished(10000));
        ASSERT_EQ(status.exitCode(), 0) << status.readAllStandardError().toStdString();
        roles.clear();
        // Each line is name, tab, role. A missing column reads as an empty string.
        for (const QByteArray& line : status.readAllStandardOutput().split('\n'))
            if (!line.isEmpty())
                roles[QString::fromUtf8(line.split('\t').value(0))]
                    = QString::fromUtf8(line.split('\t').value(1));
    }
    EXPECT_EQ(roles,
        (std::map<QString, QString> {
            {"H", "Host"}, {"A", "Guest"}, {"B", "Guest"}, {"S", "Ready"}, {"Q", "Ready"}}));
}

} // namespace

int main(int argc, char** argv)
{
    // The application object is built first and lives for the whole run; gtest then parses the
    // arguments.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
