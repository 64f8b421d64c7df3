// The connection dialog on the real transport in the host scope, among kelbo-peer processes: a host,
// a guest of it and an idle instance, all on this test's own port and workgroup.

#include "dialogscene.h"
#include "kelbonetwork.h"
#include "peerprocess.h"

#include <QApplication>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>
#include <string>

namespace {

using Statuses = std::map<std::string, int>;

// Collects the dialog's list as name to icon, so comparisons ignore list order.
Statuses Listed(TFrm_Setting& dialog)
{
    Statuses listed;
    NamedIconList& list = dialog.Computers();
    for (int i = 0; i < list.Count(); ++i)
        listed[list.Name(i)] = list.Icon(i);
    return listed;
}

class SettingDialogOnPeers : public ::testing::Test {
protected:
    // Runs once for the whole suite. The host must report "joined" before the guest joins "H",
    // because the guest's command names it.
    static void SetUpTestSuite()
    {
        network_ = PeerProcess::UniqueNetwork(61);
        workgroup_ = QStringLiteral("D%1").arg(QCoreApplication::applicationPid() % 100000);
        host_ = Start("H", {"host"});
        ASSERT_TRUE(host_->WaitForEvent("joined")) << host_->Stderr().toStdString();
        guest_ = Start("G", {"join", "H"});
        ASSERT_TRUE(guest_->WaitForEvent("joined")) << guest_->Stderr().toStdString();
        idle_ = Start("R", {"serve"});

        SettingsOverrides overrides;
        overrides.computerName = "ME";
        overrides.network = network_.toStdString();
        overrides.workgroup = workgroup_.toStdString();
        std::string error;
        // The network is released to a raw static pointer, and TearDownTestSuite deletes it.
        kelboNetwork_ = KelboNetwork::Create(overrides, &error).release();
        ASSERT_NE(kelboNetwork_, nullptr) << error;
        sysMail_ = new vrNetMail(kelboNetwork_->Platform());
        icons_ = new std::array<QPixmap, 4>(DialogScene::MakeIcons());
        state_ = new RoomState {0, ChatRole::Ready, ""};
        // Opening SysMail on "SYS" and setting the notification matches what
        // DialogScene::AddInstance does, so the hidden dialog answers queries.
        dialog_ = new TFrm_Setting(*state_, *icons_, *sysMail_);
        ASSERT_TRUE(sysMail_->Open(dialog_, "SYS"));
        sysMail_->SetNotify(TFrm_Setting::SysMailNotifyOffset, dialog_);
    }

    static void TearDownTestSuite()
    {
        // Deletes the dialog, then the endpoint it uses, then the network the endpoint came from.
        // Only after that are the peers asked to exit, and killed if they do not.
        delete dialog_;
        delete state_;
        delete icons_;
        delete sysMail_;
        delete kelboNetwork_;
        for (PeerProcess* peer : {host_, guest_, idle_}) {
            if (peer) {
                peer->CloseInput();
                if (!peer->WaitForExit())
                    peer->Kill();
            }
            delete peer;
        }
    }

    // Every test shares one dialog, so it is hidden again after each test, and the hidden-answer
    // test asserts this.
    void TearDown() override
    {
        if (dialog_ && dialog_->isVisible())
            dialog_->reject();
    }

    static PeerProcess* Start(const QString& name, const QStringList& args)
    {
        auto* peer = new PeerProcess(network_, workgroup_);
        // EXPECT is used because ASSERT cannot return a value. The peer is returned even on
        // failure so that teardown still deletes it.
        EXPECT_TRUE(peer->Start(name, args)) << name.toStdString();
        return peer;
    }

    // Waits, with the event loop running, until the dialog lists exactly what is expected, then a
    // little longer so that an entry that should not be there has the time to appear.
    static Statuses WaitForList(const Statuses& expected)
    {
        // A timeout is not reported here; the caller's comparison shows the list that was actually
        // seen.
        static_cast<void>(QTest::qWaitFor([&] { return Listed(*dialog_) == expected; }, 10000));
        QTest::qWait(400);
        return Listed(*dialog_);
    }

    static inline QString network_;
    static inline QString workgroup_;
    static inline PeerProcess* host_ = nullptr;
    static inline PeerProcess* guest_ = nullptr;
    static inline PeerProcess* idle_ = nullptr;
    static inline KelboNetwork* kelboNetwork_ = nullptr;
    static inline vrNetMail* sysMail_ = nullptr;
    static inline std::array<QPixmap, 4>* icons_ = nullptr;
    static inline RoomState* state_ = nullptr;
    static inline TFrm_Setting* dialog_ = nullptr;
};

TEST_F(SettingDialogOnPeers, HostModeShowsEveryInstanceInItsRole)
{
    dialog_->show();
    EXPECT_TRUE(dialog_->Btn_Connect->isEnabled());
    // ME answers its own broadcast as Ready; R serves but is in no room.
    const Statuses expected {{"ME", IconReady}, {"H", IconHost}, {"G", IconGuest}, {"R", IconReady}};
    EXPECT_EQ(WaitForList(expected), expected);
}

TEST_F(SettingDialogOnPeers, GuestModeListsTheHostOnlyAndJoinsIt)
{
    dialog_->show();
    dialog_->RB_Guest->click();
    const Statuses expected {{"H", IconHost}};
    ASSERT_EQ(WaitForList(expected), expected);
    EXPECT_FALSE(dialog_->Btn_Connect->isEnabled());

    // Setting the row does not run the click handler, so the test calls it directly.
    dialog_->LV_Network->setCurrentRow(0);
    dialog_->LV_NetworkClick();
    dialog_->Btn_Connect->click();
    EXPECT_EQ(state_->Connected, 1);
    EXPECT_EQ(state_->Role, ChatRole::Guest);
    EXPECT_EQ(state_->RoomName, "H");
    // Restores Ready and not connected, since later tests share state_.
    state_->Role = ChatRole::Ready;
    state_->Connected = 0;
}

struct AnswerCase {
    ChatRole role;
    const char* word;
};

std::ostream& operator<<(std::ostream& os, const AnswerCase& c)
{
    return os << "role " << static_cast<int>(c.role) << " -> " << c.word;
}

class SettingDialogAnswersPeers : public SettingDialogOnPeers,
                                  public ::testing::WithParamInterface<AnswerCase> { };

TEST_P(SettingDialogAnswersPeers, HiddenDialogAnswersAStatusQuery)
{
    ASSERT_FALSE(dialog_->isVisible());
    state_->Role = GetParam().role;
    QProcess status;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KELBO_NETWORK"), network_);
    env.insert(QStringLiteral("KELBO_WORKGROUP"), workgroup_);
    status.setProcessEnvironment(env);
    // A separate peer process broadcasts the query on the same network and workgroup, then prints
    // one "name\tword" line per answer.
    status.start(PeerProcess::PeerPath(), {"--name", "Q", "status", "--wait", "800"});
    ASSERT_TRUE(status.waitForStarted(5000));
    // This process must keep polling its own slot while the query is out, so no blocking wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return status.state() == QProcess::NotRunning; }, 10000));
    const QString out = QString::fromUtf8(status.readAllStandardOutput());
    // Looks for a whole line, so "ME\tHost" does not match a longer line.
    EXPECT_TRUE(out.split('\n').contains(QStringLiteral("ME\t") + GetParam().word)) << out.toStdString();
    state_->Role = ChatRole::Ready;
}

INSTANTIATE_TEST_SUITE_P(Roles, SettingDialogAnswersPeers,
    ::testing::Values(AnswerCase {ChatRole::Host, "Host"}, AnswerCase {ChatRole::Guest, "Guest"},
        AnswerCase {ChatRole::Ready, "Ready"}));

} // namespace

int main(int argc, char** argv)
{
    // The QApplication must exist before any test creates widgets.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
