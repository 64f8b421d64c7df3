// The chat window of the program (its shell: endpoints, Frm_Chat, Frm_Setting) on the real transport in
// the host scope, with kelbo-peer processes as the other members, on this test's own port and
// workgroup: hosting and drawing together, joining a kelbo-peer host, closing the window in a room.

#include "kelbo.h"
#include "kelbo_set.h"
#include "kelbo_shell.h"
#include "kelbo_ui.h"
#include "kelbonetwork.h"
#include "peerprocess.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gmock/gmock.h>

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using Entries = std::vector<std::pair<std::string, int>>;

Entries MemberEntries(TFrm_Chat& w)
{
    Entries entries;
    NamedIconList& list = w.Members();
    for (int i = 0; i < list.Count(); ++i)
        entries.emplace_back(list.Name(i), list.Icon(i));
    return entries;
}

std::set<std::pair<std::string, int>> AsSet(const Entries& entries)
{
    return {entries.begin(), entries.end()};
}

struct Box {
    QWidget* owner;
    QString caption;
    QString text;
    friend std::ostream& operator<<(std::ostream& out, const Box& b)
    {
        return out << b.caption.toStdString() << ": " << b.text.toStdString();
    }
};

std::function<bool(const QJsonObject&)> Is(const QString& kind, const QString& name = {})
{
    return [=](const QJsonObject& e) {
        return e.value("event").toString() == kind && (name.isEmpty() || e.value("name").toString() == name);
    };
}

// The distinct colours of an image, as 0xRRGGBB.
std::set<QRgb> Colours(const QImage& image)
{
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y) & 0xFFFFFF);
    return colours;
}

// How two pictures differ: their sizes, or the number of differing pixels and the first of them;
// empty when they are equal pixel for pixel.
std::string Difference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return "sizes differ";
    int count = 0;
    QString first;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if ((a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF) && count++ == 0)
                first = QStringLiteral("(%1, %2): %3 against %4")
                            .arg(x)
                            .arg(y)
                            .arg(a.pixel(x, y) & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                            .arg(b.pixel(x, y) & 0xFFFFFF, 6, 16, QLatin1Char('0'));
    if (count == 0)
        return {};
    return QStringLiteral("%1 pixels differ, first at %2").arg(count).arg(first).toStdString();
}

class WindowAmongPeers : public ::testing::Test {
protected:
    void SetUp() override
    {
        static int salt = 0;
        ++salt;
        network_ = PeerProcess::UniqueNetwork(200 + salt);
        workgroup_ = QStringLiteral("W%1N%2").arg(QCoreApplication::applicationPid() % 100000).arg(salt);
        KelboUi::SetMessageBoxHook(
            [this](QWidget* owner, QMessageBox::Icon, const QString& caption, const QString& text) {
                boxes.push_back({owner, caption, text});
            });

        SettingsOverrides overrides;
        overrides.computerName = "WIN";
        overrides.network = network_.toStdString();
        overrides.workgroup = workgroup_.toStdString();
        std::string error;
        kelboNetwork_ = KelboNetwork::Create(overrides, &error);
        ASSERT_NE(kelboNetwork_, nullptr) << error;
        platform_ = kelboNetwork_->Platform();
        shell_ = std::make_unique<KelboShell>(platform_);
        shell_->CreateWindows();
        shell_->Frm_Setting->SetWarningHook([this](const QString& caption, const QString& text) {
            boxes.push_back({nullptr, caption, text});
        });
        w = shell_->Frm_Chat.get();
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        ASSERT_THAT(boxes, IsEmpty()) << "the control slot opened";
    }

    void TearDown() override
    {
        shell_.reset();
        kelboNetwork_.reset();
        for (auto& [name, peer] : peers_) {
            peer->CloseInput();
            if (!peer->WaitForExit(3000))
                peer->Kill();
        }
        peers_.clear();
        KelboUi::SetMessageBoxHook({});
    }

    PeerProcess& Start(const QString& name, const QStringList& args)
    {
        auto& peer = peers_[name];
        peer = std::make_unique<PeerProcess>(network_, workgroup_);
        EXPECT_TRUE(peer->Start(name, args)) << name.toStdString();
        return *peer;
    }

    // Runs the event loop (this window polls its slots on it) until the peer has printed a matching
    // event, or the time is up.
    static bool WaitForPeer(
        PeerProcess& peer, const std::function<bool(const QJsonObject&)>& match, int timeoutMs = 10000)
    {
        return QTest::qWaitFor([&] { return peer.WaitFor(match, 0); }, timeoutMs);
    }
    static bool WaitForPeerCount(PeerProcess& peer, const QString& kind, int count, int timeoutMs = 10000)
    {
        return QTest::qWaitFor([&] { return peer.WaitForCount(kind, count, 0); }, timeoutMs);
    }
    static bool WaitForPeerExit(PeerProcess& peer, int timeoutMs = 10000)
    {
        return QTest::qWaitFor([&] { return peer.WaitForExit(0); }, timeoutMs);
    }

    // Runs the connection command; choose acts on the dialog from inside its modal showing. The dialog
    // is cancelled if choose leaves it open, so a failed choice cannot hang the test.
    void Connect(const std::function<void(TFrm_Setting&)>& choose)
    {
        TFrm_Setting& dialog = *shell_->Frm_Setting;
        bool chosen = false;
        QTimer::singleShot(0, w, [&] {
            EXPECT_TRUE(dialog.isVisible());
            choose(dialog);
            chosen = true;
            if (dialog.isVisible())
                dialog.reject();
        });
        w->Mn_ConnectClick(w->SB_Connect);
        EXPECT_TRUE(chosen);
    }

    void HostThroughTheDialog()
    {
        Connect([](TFrm_Setting& d) {
            ASSERT_TRUE(d.RB_Host->isChecked());
            d.Btn_Connect->click();
        });
    }

    // Joins the room of host, chosen from the dialog's list in guest mode.
    void JoinThroughTheDialog(const std::string& host)
    {
        Connect([&](TFrm_Setting& d) {
            d.RB_Guest->click();
            ASSERT_TRUE(QTest::qWaitFor([&] { return d.Computers().Find(host) >= 0; }, 10000))
                << "the dialog lists the host";
            d.LV_Network->setCurrentRow(d.Computers().Find(host));
            d.LV_NetworkClick();
            d.Btn_Connect->click();
        });
    }

    void Drag(QToolButton* tool, QToolButton* pen, const std::vector<QPoint>& points)
    {
        QTest::mouseClick(tool, Qt::LeftButton);
        QTest::mouseClick(pen, Qt::LeftButton);
        QTest::mousePress(w->Img_Draw, Qt::LeftButton, {}, points.front());
        for (std::size_t i = 1; i < points.size(); ++i)
            QTest::mouseMove(w->Img_Draw, points[i]);
        QTest::mouseRelease(w->Img_Draw, Qt::LeftButton, {}, points.back());
    }

    void ExpectOutsideLook(const char* where)
    {
        SCOPED_TRACE(where);
        EXPECT_TRUE(w->Mn_Connect->isEnabled());
        EXPECT_TRUE(w->SB_Connect->isEnabled());
        EXPECT_FALSE(w->Mn_Disconnect->isEnabled());
        EXPECT_FALSE(w->SB_Disconnect->isEnabled());
        EXPECT_FALSE(w->Btn_Send->isEnabled());
        EXPECT_FALSE(w->Img_Draw->isEnabled());
        EXPECT_FALSE(w->Btn_Color->isEnabled());
        EXPECT_THAT(MemberEntries(*w), IsEmpty());
        EXPECT_EQ(Colours(w->Canvas().Image()), (std::set<QRgb> {0xFFFFFF})) << "the area is white";
    }

    QString network_;
    QString workgroup_;
    std::unique_ptr<KelboNetwork> kelboNetwork_;
    NetPlatform platform_;
    std::unique_ptr<KelboShell> shell_;
    std::map<QString, std::unique_ptr<PeerProcess>> peers_;
    TFrm_Chat* w = nullptr;
    std::vector<Box> boxes;
};

TEST_F(WindowAmongPeers, HostWindowAndGuestPeersEndWithTheSamePicture)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    HostThroughTheDialog();
    ASSERT_EQ(w->State().Connected, 1);
    ASSERT_EQ(w->State().Role, ChatRole::Host);
    ASSERT_EQ(w->State().RoomName, "WIN");

    PeerProcess& a = Start("A", {"--canvas", dir.filePath("A.png"), "join", "WIN"});
    ASSERT_TRUE(WaitForPeer(a, Is("member", "A")));
    PeerProcess& b = Start("B", {"--canvas", dir.filePath("B.png"), "join", "WIN"});
    ASSERT_TRUE(WaitForPeer(b, Is("member", "B")));
    ASSERT_TRUE(WaitForPeer(a, Is("member", "B")));
    EXPECT_EQ(MemberEntries(*w), (Entries {{"WIN", 3}, {"A", 2}, {"B", 2}}));

    // The peers draw overlapping figures of every tool (colours are 0xBBGGRR): a red rectangle, a
    // green circle, a blue line, an erase stroke across them all and a yellow line out of the area.
    a.Send("/draw 2 3 255 10 10 150 100");
    b.Send("/draw 3 2 65280 60 20 200 130");
    a.Send("/draw 1 1 16711680 0 136 248 0");
    b.Send("/draw 4 2 0 5 60 240 70");
    a.Send("/draw 1 2 65535 -30 -10 120 200");
    int draws = 5;
    ASSERT_TRUE(WaitForPeerCount(a, "draw", draws));
    ASSERT_TRUE(WaitForPeerCount(b, "draw", draws));

    // The window draws over them with the mouse: a circle, a free line in four segments and a line
    // dragged out of the area to the left and below.
    Drag(w->SB_Circle, w->SB_Pen3, {{40, 40}, {90, 70}, {130, 120}});
    Drag(w->SB_FreeLine, w->SB_Pen1, {{200, 10}, {180, 40}, {220, 60}, {190, 90}, {230, 130}});
    Drag(w->SB_Line, w->SB_Pen2, {{120, 60}, {60, 100}, {-15, 150}});
    draws += 1 + (4 + 1) + 1;
    // And a peer once more while the window's figures are on their way.
    b.Send("/draw 0 3 8421504 0 0 248 136");
    draws += 1;
    ASSERT_TRUE(WaitForPeerCount(a, "draw", draws));
    ASSERT_TRUE(WaitForPeerCount(b, "draw", draws));
    // The host applies each command before it relays it, so the window has drawn them all by now.

    const QImage atWindow = w->Canvas().Image(); // kept: leaving whitens the area
    const QImage shown = w->Img_Draw->grab().toImage();
    EXPECT_EQ(Difference(shown, atWindow), "") << "the drawing area shows the canvas";
    const std::set<QRgb> colours = Colours(atWindow);
    for (const QRgb c : {0x000000u, 0xFFFFFFu, 0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFFFF00u, 0x808080u})
        EXPECT_TRUE(colours.count(c)) << std::hex << c << " is missing from the window's area";

    // Closing the window sends its leave body: each guest is told the host left, leaves and writes
    // its drawing area.
    w->close();
    for (PeerProcess* peer : {&a, &b}) {
        ASSERT_TRUE(WaitForPeer(*peer, Is("hostleft")));
        ASSERT_TRUE(WaitForPeerExit(*peer));
        EXPECT_EQ(peer->ExitCode(), 0);
    }
    for (const char* name : {"A.png", "B.png"}) {
        SCOPED_TRACE(name);
        const QImage atPeer(dir.filePath(name));
        ASSERT_FALSE(atPeer.isNull());
        EXPECT_EQ(Difference(atPeer, atWindow), "");
    }
}

TEST_F(WindowAmongPeers, WindowJoinsAPeerHostTalksAndIsToldWhenTheHostLeaves)
{
    PeerProcess& host = Start("H", {"host"});
    ASSERT_TRUE(host.WaitForEvent("joined"));
    PeerProcess& other = Start("G", {"join", "H"});
    ASSERT_TRUE(WaitForPeer(host, Is("member", "G")));

    JoinThroughTheDialog("H");
    ASSERT_EQ(w->State().Connected, 1);
    ASSERT_EQ(w->State().Role, ChatRole::Guest);
    ASSERT_EQ(w->State().RoomName, "H");
    EXPECT_THAT(boxes, IsEmpty());
    ASSERT_TRUE(WaitForPeer(host, Is("member", "WIN")));
    ASSERT_TRUE(WaitForPeer(other, Is("member", "WIN")));
    const Entries expected {{"H", 3}, {"G", 2}, {"WIN", 2}};
    EXPECT_TRUE(QTest::qWaitFor([&] { return AsSet(MemberEntries(*w)) == AsSet(expected); }, 5000));
    EXPECT_EQ(AsSet(MemberEntries(*w)), AsSet(expected));
    ASSERT_FALSE(MemberEntries(*w).empty());
    EXPECT_EQ(MemberEntries(*w).front(), (std::pair<std::string, int> {"H", 3})) << "the host first";

    // A line from the window (with a character whose second CP932 byte is a backslash) and one from
    // the host; every member logs both.
    w->Mm_Send->setPlainText(QStringLiteral("こんにちは ソ表-1"));
    QTest::mouseClick(w->Btn_Send, Qt::LeftButton);
    for (PeerProcess* peer : {&host, &other}) {
        ASSERT_TRUE(WaitForPeer(*peer, [](const QJsonObject& e) {
            return e.value("event").toString() == "text" && e.value("name").toString() == "WIN"
                && e.value("text").toString() == QStringLiteral("こんにちは ソ表-1");
        }));
    }
    host.Send(QStringLiteral("やあ、WIN"));
    const QString log = QStringLiteral("WIN>>\nこんにちは ソ表-1\n\nH>>\nやあ、WIN\n\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->Mm_Log->toPlainText() == log; }, 5000));
    EXPECT_EQ(w->Mm_Log->toPlainText(), log);

    host.Send("/quit");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.empty(); }, 10000)) << "the window is told";
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("ホストが切断しました"));
    EXPECT_EQ(boxes[0].caption, QStringLiteral("ローカルエラー"));
    EXPECT_EQ(boxes[0].owner, w);
    EXPECT_EQ(w->State().Connected, 0);
    EXPECT_EQ(w->State().Role, ChatRole::Ready);
    EXPECT_EQ(w->State().RoomName, "");
    ExpectOutsideLook("after the host left");
    EXPECT_TRUE(WaitForPeer(other, Is("hostleft")));
}

TEST_F(WindowAmongPeers, ClosingTheGuestWindowTellsTheHost)
{
    PeerProcess& host = Start("H", {"host"});
    ASSERT_TRUE(host.WaitForEvent("joined"));
    JoinThroughTheDialog("H");
    ASSERT_EQ(w->State().Connected, 1);
    ASSERT_TRUE(WaitForPeer(host, Is("member", "WIN")));

    w->close();
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(WaitForPeer(host, Is("left", "WIN"), 5000)) << "the host takes the window off its list";
    EXPECT_EQ(w->State().Connected, 0);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
