// The connection dialog on an in-memory network: several fake computers, each with its own control
// slot endpoint and its own (hidden) dialog answering status queries, the poll timers ticked by hand.

#include "dialogscene.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using Entry = NamedIcon;

std::vector<Entry> Entries(TFrm_Setting& dialog)
{
    std::vector<Entry> entries;
    NamedIconList& list = dialog.Computers();
    for (int i = 0; i < list.Count(); ++i)
        entries.push_back({list.Name(i), list.Icon(i)});
    return entries;
}

} // namespace

// Readable entries on failure.
void PrintTo(const NamedIcon& entry, std::ostream* os)
{
    *os << "{" << entry.name << ", " << entry.icon << "}";
}

namespace {

class SettingDialog : public ::testing::Test {
protected:
    // PC1 is the computer whose dialog the user works with. PC2 to PC4 run the program in each role;
    // PC5 is listed by the network but runs nothing; PC6 runs but is missing from the enumeration.
    void SetUp() override
    {
        scene.provider.AddDomain("WORKGROUP", {"PC1", "PC2", "PC3", "PC4", "PC5"});
        me = &scene.AddInstance("PC1", ChatRole::Ready);
        scene.AddInstance("PC2", ChatRole::Ready);
        scene.AddInstance("PC3", ChatRole::Guest);
        scene.AddInstance("PC4", ChatRole::Host);
        scene.network.AddComputer("PC5");
        scene.AddInstance("PC6", ChatRole::Host);
        me->dialog->SetWarningHook([this](const QString& caption, const QString& text) {
            warnings.push_back(caption + "|" + text);
        });
    }

    void TearDown() override
    {
        if (me->dialog->isVisible())
            me->dialog->reject();
    }

    // Every status query PC1 has broadcast so far.
    int QueriesFromMe() const { return scene.QueriesFrom("PC1"); }

    // Lets the answers travel: each tick polls every slot once, and a query and its answer take two.
    void Settle() { scene.Settle(); }

    void ClickItem(const std::string& name)
    {
        QListWidget* view = me->dialog->LV_Network;
        const int index = me->dialog->Computers().Find(name);
        ASSERT_GE(index, 0) << name;
        view->doItemsLayout();
        const QRect rect = view->visualItemRect(view->item(index));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    }

    DialogScene scene;
    DialogScene::Instance* me = nullptr;
    std::vector<QString> warnings;
};

TEST_F(SettingDialog, HostModeListsTheNetworkAndShowsEachAnswer)
{
    me->dialog->show();
    EXPECT_TRUE(me->dialog->RB_Host->isChecked());
    EXPECT_EQ(Entries(*me->dialog),
        (std::vector<Entry> {{"PC1", 0}, {"PC2", 0}, {"PC3", 0}, {"PC4", 0}, {"PC5", 0}}));
    EXPECT_TRUE(me->dialog->Btn_Connect->isEnabled()) << "host mode needs no selection";
    EXPECT_EQ(QueriesFromMe(), 1);
    EXPECT_EQ(scene.network.written.back().path, "\\\\*\\mailslot\\SYS");

    Settle();
    // PC1 answers its own broadcast as Ready, since showing the dialog made it Ready; PC5 never
    // answers; PC6 was not enumerated and is appended when its answer comes.
    EXPECT_EQ(Entries(*me->dialog),
        (std::vector<Entry> {{"PC1", 1}, {"PC2", 1}, {"PC3", 2}, {"PC4", 3}, {"PC5", 0}, {"PC6", 3}}));
    // The picture shown is the one of the status index, not just the index kept in the item.
    for (int i = 0; i < me->dialog->LV_Network->count(); ++i)
        EXPECT_EQ(scene.ShownIcon(*me->dialog->LV_Network->item(i)), me->dialog->Computers().Icon(i)) << i;
}

TEST_F(SettingDialog, GuestModeListsEachHostOnceAndConnectsToTheSelection)
{
    me->dialog->show();
    Settle();
    me->dialog->RB_Guest->click();
    EXPECT_EQ(QueriesFromMe(), 2);
    EXPECT_TRUE(Entries(*me->dialog).empty()) << "guest mode lists nothing before the answers";
    EXPECT_FALSE(me->dialog->Btn_Connect->isEnabled());

    Settle();
    // A host that answers again (a late or repeated "!Host") stays one entry.
    scene.network.Find("PC1")->Deliver("SYS", std::string("PC4\\!Host") + '\0');
    Settle();
    EXPECT_EQ(Entries(*me->dialog), (std::vector<Entry> {{"PC4", 3}, {"PC6", 3}}));
    EXPECT_FALSE(me->dialog->Btn_Connect->isEnabled());

    // Connect without a selection does nothing and keeps the dialog open.
    me->dialog->Btn_Connect->setEnabled(true);
    me->dialog->Btn_Connect->click();
    EXPECT_TRUE(me->dialog->isVisible());
    EXPECT_EQ(me->state.Connected, 0);
    EXPECT_EQ(me->state.Role, ChatRole::Ready);
    me->dialog->Btn_Connect->setEnabled(false);

    ClickItem("PC6");
    EXPECT_TRUE(me->dialog->Btn_Connect->isEnabled());
    me->dialog->Btn_Connect->click();
    EXPECT_FALSE(me->dialog->isVisible());
    EXPECT_EQ(me->dialog->result(), QDialog::Accepted);
    EXPECT_EQ(me->state.Connected, 1);
    EXPECT_EQ(me->state.Role, ChatRole::Guest);
    EXPECT_EQ(me->state.RoomName, "PC6");
}

TEST_F(SettingDialog, SwitchingModesClearsTheListAndAppliesLateAnswersUnderTheNewMode)
{
    me->dialog->show();
    // The host-mode query is still unanswered when the user switches to guest mode.
    me->dialog->RB_Guest->click();
    EXPECT_EQ(QueriesFromMe(), 2);
    Settle();
    // Both queries are answered; only the hosts are listed, each once.
    EXPECT_EQ(Entries(*me->dialog), (std::vector<Entry> {{"PC4", 3}, {"PC6", 3}}));

    me->dialog->RB_Host->click();
    EXPECT_EQ(QueriesFromMe(), 3);
    EXPECT_EQ(Entries(*me->dialog),
        (std::vector<Entry> {{"PC1", 0}, {"PC2", 0}, {"PC3", 0}, {"PC4", 0}, {"PC5", 0}}));
    EXPECT_TRUE(me->dialog->Btn_Connect->isEnabled());

    me->dialog->Btn_Search->click();
    EXPECT_EQ(QueriesFromMe(), 4);
}

TEST_F(SettingDialog, ConnectInHostModeNamesTheRoomAfterThisComputer)
{
    me->state = {0, ChatRole::Ready, "OLD"};
    QTimer::singleShot(0, me->dialog.get(), [this] { me->dialog->Btn_Connect->click(); });
    const int result = me->dialog->exec();
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(me->state.Connected, 1);
    EXPECT_EQ(me->state.Role, ChatRole::Host);
    EXPECT_EQ(me->state.RoomName, "PC1");
}

struct CloseCase {
    const char* how;
    void (*close)(TFrm_Setting&);
    // Cancel writes the outcome itself; the close box and Escape rely on what the showing wrote.
    bool writesOutcome;
};

std::ostream& operator<<(std::ostream& os, const CloseCase& c)
{
    return os << c.how;
}

class SettingDialogClose : public SettingDialog, public ::testing::WithParamInterface<CloseCase> { };

TEST_P(SettingDialogClose, LeavesNoRoomAndKeepsTheRoomName)
{
    me->state = {1, ChatRole::Host, "PC9"};
    me->dialog->show();
    EXPECT_EQ(me->state.Connected, 0) << "showing resets the outcome";
    EXPECT_EQ(me->state.Role, ChatRole::Ready);
    if (GetParam().writesOutcome) {
        me->state.Connected = 1;
        me->state.Role = ChatRole::Guest;
    }
    GetParam().close(*me->dialog);
    EXPECT_FALSE(me->dialog->isVisible());
    EXPECT_EQ(me->dialog->result(), QDialog::Rejected);
    EXPECT_EQ(me->state.Connected, 0);
    EXPECT_EQ(me->state.Role, ChatRole::Ready);
    EXPECT_EQ(me->state.RoomName, "PC9");
}

INSTANTIATE_TEST_SUITE_P(Ways, SettingDialogClose,
    ::testing::Values(CloseCase {"cancel button", [](TFrm_Setting& d) { d.Btn_Cancel->click(); }, true},
        CloseCase {"close box", [](TFrm_Setting& d) { d.close(); }, false},
        CloseCase {"escape key", [](TFrm_Setting& d) { QTest::keyClick(&d, Qt::Key_Escape); }, false}));

TEST_F(SettingDialog, GuestConnectKeepsTheHostNameByteForByte)
{
    // "あ" then a lone lead byte: the caption shows the kana and a replacement character, while the
    // room name must be the bytes that name the host's slot.
    const std::string rawName = "\x82\xa0HOST\x82";
    scene.AddInstance(rawName, ChatRole::Host);
    me->dialog->show();
    me->dialog->RB_Guest->click();
    Settle();
    const int index = me->dialog->Computers().Find(rawName);
    ASSERT_GE(index, 0);
    const QString caption = me->dialog->LV_Network->item(index)->text();
    EXPECT_TRUE(caption.startsWith(QStringLiteral("あHOST"))) << caption.toStdString();
    EXPECT_TRUE(caption.contains(QChar(0xFFFD))) << caption.toStdString();

    ClickItem(rawName);
    me->dialog->Btn_Connect->click();
    EXPECT_EQ(me->state.Role, ChatRole::Guest);
    EXPECT_EQ(me->state.RoomName, rawName);
}

struct NoNetworkCase {
    DialogMode mode;
};

std::ostream& operator<<(std::ostream& os, const NoNetworkCase& c)
{
    return os << (c.mode == DialogMode::Host ? "host mode" : "guest mode");
}

class SettingDialogNoNetwork : public SettingDialog, public ::testing::WithParamInterface<NoNetworkCase> { };

TEST_P(SettingDialogNoNetwork, WarnsAndSendsNoQuery)
{
    me->dialog->show();
    if (GetParam().mode == DialogMode::Guest)
        me->dialog->RB_Guest->click();
    Settle();
    ASSERT_FALSE(Entries(*me->dialog).empty());
    const int queriesBefore = QueriesFromMe();
    me->dialog->LV_Network->setCurrentRow(0);
    me->dialog->Btn_Connect->setEnabled(true);

    scene.provider.topLevel.records.clear();
    me->dialog->Btn_Search->click();

    EXPECT_EQ(
        warnings, (std::vector<QString> {QStringLiteral("ローカルエラー|ネットワークが見つかりません")}));
    EXPECT_TRUE(Entries(*me->dialog).empty());
    EXPECT_FALSE(me->dialog->Btn_Connect->isEnabled());
    EXPECT_EQ(QueriesFromMe(), queriesBefore);
    EXPECT_EQ(me->dialog->Mode(), GetParam().mode);
}

INSTANTIATE_TEST_SUITE_P(Modes, SettingDialogNoNetwork,
    ::testing::Values(NoNetworkCase {DialogMode::Host}, NoNetworkCase {DialogMode::Guest}));

struct ReshowCase {
    DialogMode leftIn;
    int queries;
};

std::ostream& operator<<(std::ostream& os, const ReshowCase& c)
{
    return os << (c.leftIn == DialogMode::Host ? "left in host mode" : "left in guest mode") << " -> "
              << c.queries;
}

class SettingDialogReshow : public SettingDialog, public ::testing::WithParamInterface<ReshowCase> { };

TEST_P(SettingDialogReshow, ShowingQueriesOnceOrTwice)
{
    me->dialog->show();
    if (GetParam().leftIn == DialogMode::Guest)
        me->dialog->RB_Guest->click();
    me->dialog->Btn_Cancel->click();
    const int before = QueriesFromMe();

    me->dialog->show();
    EXPECT_EQ(QueriesFromMe() - before, GetParam().queries);
    EXPECT_TRUE(me->dialog->RB_Host->isChecked());
    EXPECT_EQ(Entries(*me->dialog).size(), 5u);
    EXPECT_TRUE(warnings.empty());
}

INSTANTIATE_TEST_SUITE_P(Modes, SettingDialogReshow,
    ::testing::Values(ReshowCase {DialogMode::Host, 1}, ReshowCase {DialogMode::Guest, 2}));

struct AnswerCase {
    ChatRole role;
    std::string answer;
};

std::ostream& operator<<(std::ostream& os, const AnswerCase& c)
{
    return os << "role " << static_cast<int>(c.role) << " -> " << c.answer;
}

class HiddenDialogAnswers : public SettingDialog, public ::testing::WithParamInterface<AnswerCase> { };

TEST_P(HiddenDialogAnswers, ByTheRoleOfTheMoment)
{
    DialogScene::Instance& peer = *scene.Find("PC2");
    ASSERT_FALSE(peer.dialog->isVisible());
    peer.state.Role = GetParam().role;
    scene.network.written.clear();
    me->mail->Send("PC2", "?Cond");
    Settle();
    const std::vector<FakeNetwork::Datagram> expected {
        {"PC1", "\\\\PC2\\mailslot\\SYS", std::string("PC1\\?Cond") + '\0'},
        {"PC2", "\\\\PC1\\mailslot\\SYS", "PC2\\" + GetParam().answer + '\0'},
    };
    EXPECT_EQ(scene.network.written, expected);
}

INSTANTIATE_TEST_SUITE_P(Roles, HiddenDialogAnswers,
    ::testing::Values(AnswerCase {ChatRole::Host, "!Host"}, AnswerCase {ChatRole::Guest, "!Guest"},
        AnswerCase {ChatRole::Ready, "!Ready"}, AnswerCase {ChatRole::None, "!None"}));

TEST_F(SettingDialog, OnlyTheControlSlotMessageReachesTheHandler)
{
    // The chat slot's message number must not drain the control slot's queue.
    scene.network.Find("PC2")->Deliver("SYS", std::string("PC1\\?Cond") + '\0');
    DialogScene::Instance& peer = *scene.Find("PC2");
    peer.mail->Poll();
    scene.network.written.clear();
    peer.dialog->SendMessage(WmUser + 20, 1, 0);
    EXPECT_TRUE(scene.network.written.empty());
    peer.dialog->SendMessage(TFrm_Setting::SysMailMessage, 1, 0);
    ASSERT_EQ(scene.network.written.size(), 1u);
    EXPECT_EQ(scene.network.written[0].bytes, std::string("PC2\\!Ready") + '\0');
}

TEST_F(SettingDialog, JapaneseCaptionsHaveGlyphsInTheDialogFont)
{
    TFrm_Setting& d = *me->dialog;
    const QFont font = d.font();
    EXPECT_EQ(QFontInfo(font).pixelSize(), TFrm_Setting::FontPixelSize);
    const QFontMetrics metrics(font);
    const std::vector<QString> captions {d.windowTitle(), d.GroupBox1->title(), d.RB_Host->text(),
        d.RB_Guest->text(), d.Btn_Search->text(), d.Label1->text(), d.Label2->text(), d.Label3->text(),
        d.Label4->text(), d.Btn_Connect->text(), d.Btn_Cancel->text()};
    for (const QString& caption : captions) {
        for (const char32_t ch : caption.toUcs4())
            EXPECT_TRUE(metrics.inFontUcs4(ch)) << caption.toStdString() << " U+" << std::hex << unsigned(ch);
    }
    // The legend shows the four status pictures in order.
    const std::array<QLabel*, 4> legend {d.Image1, d.Image2, d.Image3, d.Image4};
    for (std::size_t k = 0; k < legend.size(); ++k)
        EXPECT_EQ(legend[k]->pixmap().toImage(), scene.icons[k].toImage()) << k;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
