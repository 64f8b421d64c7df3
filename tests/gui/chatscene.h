#pragma once

// A room of chat windows on the in-memory network: each member is a real Frm_Chat with its own
// SysMail and ChatMail on a fake computer; one manual clock drives every poll timer; message boxes are
// recorded instead of shown; the connection dialog is a stand-in that makes the choice it is given.

#include "fakenetwork.h"
#include "fakeprovider.h"
#include "kelbo.h"
#include "kelbo_ui.h"
#include "manualtimer.h"
#include "vrnetmail.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// The one application object of a test program.
inline QApplication& TestApplication()
{
    static int argc = 1;
    static char name[] = "kelbo-gui-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Stands in for the connection dialog: each showing writes the room state it was told to choose (or
// leaves the window outside a room, as a cancel does) and closes again from inside its modal loop.
class ChoosingDialog : public QDialog, public NotifyWindow {
public:
    ChoosingDialog(RoomState& state, vrNetMail& sys)
        : state_(state)
        , sys_(sys)
    {
    }

    std::optional<RoomState> choice; // nullopt: cancel
    int showings = 0;
    int sysMessages = 0;

    long SendMessage(unsigned message, std::uintptr_t, std::intptr_t) override
    {
        if (message == WmUser + TFrm_Chat::SysNotifyOffset) {
            ++sysMessages;
            std::string sender, body;
            while (sys_.Receive(sender, body)) { }
        }
        return 0;
    }

protected:
    void showEvent(QShowEvent* e) override
    {
        QDialog::showEvent(e);
        ++showings;
        state_.Connected = 0;
        state_.Role = ChatRole::Ready;
        QTimer::singleShot(0, this, [this] {
            if (choice) {
                state_ = *choice;
                accept();
            } else {
                reject();
            }
        });
    }

private:
    RoomState& state_;
    vrNetMail& sys_;
};

struct RecordedBox {
    QWidget* owner = nullptr;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString caption;
    QString text;
    friend std::ostream& operator<<(std::ostream& out, const RecordedBox& box)
    {
        return out << "{icon " << box.icon << ", " << box.caption.toStdString() << ": "
                   << box.text.toStdString() << "}";
    }
};

class ChatScene;

// One computer with its running chat window.
struct ChatMember {
    ChatMember(ChatScene& scene, const std::string& computerName);
    ~ChatMember() { window.reset(); }

    // Shows the window (its FormShow opens the control slot).
    void Show();
    // Hosts a room through the connection command.
    void Host();
    // Joins the room of host through the connection command.
    void Join(const std::string& host);
    // The log's text as shown.
    QString Log() const { return window->Mm_Log->toPlainText(); }

    std::string name;
    FakeComputer& computer;
    NetPlatform platform;
    vrNetMail sys;
    vrNetMail chat;
    std::unique_ptr<TFrm_Chat> window;
    std::unique_ptr<ChoosingDialog> dialog;
};

class ChatScene {
public:
    ChatScene()
    {
        TestApplication();
        provider.AddDomain("WORKGROUP", {"HOST", "PC2", "PC3"});
        KelboUi::SetMessageBoxHook(
            [this](QWidget* owner, QMessageBox::Icon icon, const QString& caption, const QString& text) {
                boxes.push_back({owner, icon, caption, text});
            });
    }
    ~ChatScene()
    {
        members.clear();
        KelboUi::SetMessageBoxHook({});
    }

    ChatMember& Add(const std::string& name)
    {
        members.push_back(std::make_unique<ChatMember>(*this, name));
        return *members.back();
    }

    // Lets the poll timers run n times, each tick polling every endpoint once.
    void Tick(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            timers.Tick();
    }

    // The bodies written by computer `from` to the path "\\target\mailslot\slot", in order, without the
    // sender and the terminating zero.
    std::vector<std::string> Bodies(
        const std::string& from, const std::string& target, const std::string& slot) const
    {
        std::vector<std::string> bodies;
        const std::string path = "\\\\" + target + "\\mailslot\\" + slot;
        for (const auto& d : network.written) {
            if (d.from != from || d.path != path)
                continue;
            std::string bytes = d.bytes;
            if (!bytes.empty() && bytes.back() == '\0')
                bytes.pop_back();
            const auto slash = bytes.find('\\');
            bodies.push_back(slash == std::string::npos ? bytes : bytes.substr(slash + 1));
        }
        return bodies;
    }

    FakeNetwork network;
    ScriptedProvider provider;
    ManualTimerFactory timers;
    std::vector<RecordedBox> boxes;
    std::vector<std::unique_ptr<ChatMember>> members;
};

inline ChatMember::ChatMember(ChatScene& scene, const std::string& computerName)
    : name(computerName)
    , computer(scene.network.AddComputer(computerName))
    , platform(MakeFakePlatform(computer, scene.provider, scene.timers))
    , sys(platform)
    , chat(platform)
    , window(std::make_unique<TFrm_Chat>(sys, chat))
    , dialog(std::make_unique<ChoosingDialog>(window->State(), sys))
{
    window->SetConnectionDialog(dialog.get(), dialog.get());
}

inline void ChatMember::Show()
{
    window->show();
}

inline void ChatMember::Host()
{
    dialog->choice = RoomState {1, ChatRole::Host, name};
    window->Mn_ConnectClick(window->SB_Connect);
}

inline void ChatMember::Join(const std::string& host)
{
    dialog->choice = RoomState {1, ChatRole::Guest, host};
    window->Mn_ConnectClick(window->SB_Connect);
}
