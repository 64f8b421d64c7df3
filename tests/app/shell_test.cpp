// The program's shell on the in-memory network with poll timers on the real event loop: start-up order
// and what is shown, leaving a room however the loop ends, the about box, and exceptions that escape
// start-up or an event handler.

#include "fakenetwork.h"
#include "fakeprovider.h"
#include "kelbo.h"
#include "kelbo_info.h"
#include "kelbo_set.h"
#include "kelbo_shell.h"
#include "kelbo_ui.h"
#include "qttimer.h"
#include "vrnetmail.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gmock/gmock.h>

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

namespace {

// One message box as the hook recorded it; defaulted equality and the stream printer let gmock
// matchers compare the recorded boxes and print them when a match fails.
struct Box {
    QMessageBox::Icon icon;
    QString caption;
    QString text;
    bool operator==(const Box&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Box& b)
    {
        return out << "{icon " << b.icon << ", " << b.caption.toStdString() << ": " << b.text.toStdString()
                   << "}";
    }
};

// Poll timers on the event loop that count how many are alive; the one numbered failAt (from 1) is
// not made: its creation throws.
class CountingTimers : public TimerFactory {
public:
    // With the default 0, the check after the increment never matches, so every timer is made.
    int failAt = 0;
    int created = 0;
    // Raised by each Counted's constructor and lowered by its destructor, so 0 after a run means
    // every poll timer made was destroyed again.
    int alive = 0;

    std::unique_ptr<Timer> CreateTimer() override
    {
        // The count rises before the throw, so with failAt 2 the first timer already exists when
        // the second fails, and start-up must destroy it for alive to return to 0.
        if (++created == failAt)
            throw std::runtime_error("no poll timer");
        return std::make_unique<Counted>(alive);
    }

private:
    class Counted : public QtTimer {
    public:
        // Holds a reference to the factory's counter, so the factory must outlive every timer it
        // made.
        explicit Counted(int& alive)
            : alive_(alive)
        {
            ++alive_;
        }
        ~Counted() override { --alive_; }

    private:
        int& alive_;
    };
};

// Each test gets a fresh in-memory network whose computer is PC, a provider listing PC and PC2 in
// WORKGROUP, and message boxes recorded into boxes instead of shown modally.
class Shell : public ::testing::Test {
protected:
    void SetUp() override
    {
        provider.AddDomain("WORKGROUP", {"PC", "PC2"});
        // Every message box of the program goes to this hook, so an error path adds to boxes
        // rather than blocking the test; TearDown clears the hook with an empty one.
        KelboUi::SetMessageBoxHook(
            [this](QWidget*, QMessageBox::Icon icon, const QString& caption, const QString& text) {
                boxes.push_back({icon, caption, text});
            });
    }
    void TearDown() override { KelboUi::SetMessageBoxHook({}); }

    // Runs the program; inLoop runs once inside its event loop and ends it. A test that stops there on
    // a fatal failure, or ends nothing, still gets the loop ended.
    int Run(const std::function<void(KelboShell&)>& inLoop)
    {
        // A 20-second single-shot guard: if inLoop neither ends the loop nor fails fatally, it
        // records a failure and quits, so a test cannot hang.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] {
            ADD_FAILURE() << "the event loop did not end";
            QCoreApplication::quit();
        });
        watchdog.start(20000);
        // The static_cast relies on main having made a KelboApplication; the lambda runs inLoop
        // and then, if an ASSERT cut it short, closes the chat window to end the loop.
        return RunProgram(*static_cast<KelboApplication*>(qApp), platform, [&](KelboShell& shell) {
            inLoop(shell);
            if (HasFatalFailure() && shell.Frm_Chat->isVisible())
                shell.Frm_Chat->close();
        });
    }

    // Hosts a room in the main window through the connection dialog in host mode.
    static void Host(KelboShell& shell)
    {
        // Queued before the call, so the click lands while Mn_ConnectClick has the dialog open; in
        // host mode Connect is enabled whenever the network enumerates, and the click records Host
        // with this computer's name as the room and accepts.
        QTimer::singleShot(0, shell.Frm_Setting.get(), [&shell] { shell.Frm_Setting->Btn_Connect->click(); });
        shell.Frm_Chat->Mn_ConnectClick(shell.Frm_Chat->SB_Connect);
        // A fatal failure here returns only from Host; the caller's lambda goes on, and Run closes
        // the chat window afterwards.
        ASSERT_EQ(shell.Frm_Chat->State().Connected, 1);
        ASSERT_EQ(shell.Frm_Chat->State().Role, ChatRole::Host);
    }

    // The leave bodies this computer wrote to every member's slot PC.
    std::vector<std::string> Leaves() const
    {
        // A leave is a write from PC to the broadcast slot PC whose body holds a backslash then a
        // minus; the tests expect exactly one, the body PC, backslash, minus, PC and a terminating
        // zero byte.
        std::vector<std::string> leaves;
        for (const auto& d : network.written)
            if (d.from == "PC" && d.path == "\\\\*\\mailslot\\PC" && d.bytes.find("\\-") != std::string::npos)
                leaves.push_back(d.bytes);
        return leaves;
    }

    // Order matters: computer refers to network and platform to computer, provider and timers, so
    // they are declared after them and destroyed before them.
    FakeNetwork network;
    FakeComputer& computer = network.AddComputer("PC");
    ScriptedProvider provider;
    CountingTimers timers;
    NetPlatform platform = MakeFakePlatform(computer, provider, timers);
    std::vector<Box> boxes;
};

TEST_F(Shell, CreatesTheWindowsInOrderAndShowsOnlyTheChatWindow)
{
    bool ran = false;
    const int result = Run([&](KelboShell& shell) {
        ran = true;
        EXPECT_EQ(timers.alive, 2) << "both endpoints exist";
        EXPECT_THAT(shell.CreationOrder, ElementsAre("Frm_Chat", "Frm_Setting", "Frm_Info"));
        EXPECT_TRUE(shell.Frm_Chat->isVisible());
        EXPECT_FALSE(shell.Frm_Setting->isVisible());
        EXPECT_FALSE(shell.Frm_Info->isVisible());
        std::vector<QWidget*> shown;
        // Every visible top-level widget is collected, so any extra window shown at start-up would
        // fail the ElementsAre match.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible())
                shown.push_back(widget);
        EXPECT_THAT(shown, ElementsAre(shell.Frm_Chat.get()));
        // The chat window's first showing opened the control slot and the role left None.
        EXPECT_TRUE(computer.HasSlot("SYS"));
        EXPECT_EQ(shell.Frm_Chat->State().Role, ChatRole::Ready);
        shell.Frm_Chat->close();
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(result, 0);
    EXPECT_THAT(boxes, IsEmpty());
    // Once RunProgram has returned, both endpoints are gone: no poll timer alive and no slot open.
    EXPECT_EQ(timers.alive, 0);
    EXPECT_EQ(computer.OpenSlots(), 0u);
}

// The slots still open on the computer as each window is destroyed, by the window's name.
struct SlotsAtDestruction {
    std::vector<std::pair<QString, std::size_t>> seen;
    void Watch(QObject* window, const FakeComputer& computer)
    {
        // The name is taken now, so the slot never reads the object while it is being destroyed;
        // computer is held by reference and must outlive the windows.
        QObject::connect(window, &QObject::destroyed, [this, name = window->objectName(), &computer] {
            seen.emplace_back(name, computer.OpenSlots());
        });
    }
};

TEST_F(Shell, LeavesTheRoomOnceBeforeTheEndpointsGoHoweverTheLoopEnds)
{
    struct Case {
        const char* name;
        std::function<void(KelboShell&)> end;
    };
    const Case cases[] = {
        {"close box", [](KelboShell& shell) { shell.Frm_Chat->close(); }},
        {"exit command", [](KelboShell& shell) { shell.Frm_Chat->Mn_Exit->trigger(); }},
        // Unlike quit(), exit() ends the loop without closing the windows first.
        {"loop ended by exit", [](KelboShell&) { QCoreApplication::exit(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case so Leaves sees only this run's writes.
        network.written.clear();
        SlotsAtDestruction atDestruction;
        const int result = Run([&](KelboShell& shell) {
            Host(shell);
            ASSERT_TRUE(computer.HasSlot("PC"));
            for (QObject* window : std::initializer_list<QObject*> {
                     shell.Frm_Chat.get(), shell.Frm_Setting.get(), shell.Frm_Info.get()})
                atDestruction.Watch(window, computer);
            c.end(shell);
        });
        EXPECT_EQ(result, 0);
        // One leave body in every case, whether the windows were closed or the loop was simply
        // stopped.
        EXPECT_THAT(Leaves(), ElementsAre(std::string("PC\\-PC") + '\0'));
        // The endpoints went first, so the windows found no slot open.
        EXPECT_THAT(atDestruction.seen,
            UnorderedElementsAre(std::pair<QString, std::size_t> {"Frm_Info", 0},
                std::pair<QString, std::size_t> {"Frm_Setting", 0},
                std::pair<QString, std::size_t> {"Frm_Chat", 0}));
        EXPECT_EQ(timers.alive, 0);
    }
    EXPECT_THAT(boxes, IsEmpty());
}

TEST_F(Shell, AboutBoxShowsTheSameTextEachTimeWhileTheRoomGoesOn)
{
    network.AddComputer("PC2");
    const int result = Run([&](KelboShell& shell) {
        Host(shell);
        TFrm_Info& info = *shell.Frm_Info;
        struct Dismissal {
            const char* name;
            std::function<void(TFrm_Info&)> dismiss;
        };
        const Dismissal dismissals[] = {
            {"OK button", [](TFrm_Info& box) { QTest::mouseClick(box.Btn_OK, Qt::LeftButton); }},
            {"close box", [](TFrm_Info& box) { box.close(); }},
        };
        int sent = 0;
        for (const Dismissal& d : dismissals) {
            SCOPED_TRACE(d.name);
            bool checked = false;
            // The box is modal, so its checks run from a zero-delay timer queued before the click;
            // checked being true afterwards shows the click returned only after d.dismiss closed
            // the box.
            QTimer::singleShot(0, &info, [&] {
                EXPECT_TRUE(info.isVisible());
                EXPECT_TRUE(info.isModal());
                EXPECT_EQ(info.windowTitle(), QStringLiteral("情報ダイアログ"));
                EXPECT_EQ(info.Label1->text(), QStringLiteral("Kelbo for Windows95"));
                EXPECT_EQ(info.Label2->text(), QStringLiteral("Ver 0.80"));
                EXPECT_EQ(info.Label3->text(), QStringLiteral("1998.05.02"));
                // A member joins and talks while the box is up; the window underneath takes it in.
                ++sent;
                const std::string text = "line " + std::to_string(sent);
                // The join is routed on the first showing only, so PC2 is added once and the
                // second showing only adds its text.
                if (sent == 1)
                    network.Route("PC", "PC", std::string("PC2\\+PC2") + '\0');
                network.Route("PC", "PC", "PC2\\TPC2\\" + text + "\r\n" + '\0');
                // qWaitFor turns the event loop for up to 3 seconds, letting the poll timer
                // deliver the routed mail while the box is up.
                EXPECT_TRUE(QTest::qWaitFor(
                    [&] {
                        return shell.Frm_Chat->Mm_Log->toPlainText().contains(QString::fromStdString(text));
                    },
                    3000))
                    << shell.Frm_Chat->Mm_Log->toPlainText().toStdString();
                checked = true;
                d.dismiss(info);
            });
            QTest::mouseClick(shell.Frm_Chat->SB_Infomation, Qt::LeftButton);
            EXPECT_TRUE(checked);
            EXPECT_FALSE(info.isVisible()) << "dismissed";
        }
        EXPECT_EQ(
            shell.Frm_Chat->Mm_Log->toPlainText(), QStringLiteral("PC2>>\nline 1\n\nPC2>>\nline 2\n\n"));
        shell.Frm_Chat->close();
    });
    EXPECT_EQ(result, 0);
    EXPECT_THAT(boxes, IsEmpty());
}

TEST_F(Shell, AnExceptionInStartUpIsShownOnceAndTheResultIs0)
{
    // With 1 the first poll timer throws; with 2 the first is made and the second throws; created
    // is reset so each pass counts from 1.
    for (const int failAt : {1, 2}) {
        SCOPED_TRACE(failAt == 1 ? "SysMail fails" : "ChatMail fails, SysMail goes again");
        boxes.clear();
        timers.created = 0;
        timers.failAt = failAt;
        bool ran = false;
        const int result = Run([&](KelboShell&) { ran = true; });
        EXPECT_EQ(result, 0);
        // The exception ends start-up before any loop runs, and the result is still 0.
        EXPECT_FALSE(ran) << "no loop runs";
        EXPECT_EQ(timers.alive, 0);
        // Exactly one critical box, captioned with the program's name and holding the exception's
        // message.
        EXPECT_THAT(boxes,
            ElementsAre(Box {QMessageBox::Critical, QStringLiteral("Kelbo for Windows95"),
                QStringLiteral("no poll timer")}));
        for (const QWidget* widget : QApplication::topLevelWidgets())
            EXPECT_FALSE(widget->objectName().startsWith(QLatin1String("Frm_"))) << "no window was made";
    }
}

TEST_F(Shell, AnExceptionInAnEventHandlerIsShownAndTheProgramGoesOn)
{
    network.AddComputer("PC2");
    const int result = Run([&](KelboShell& shell) {
        Host(shell);
        // Two handlers throw from the event loop: a std::exception, shown by its message, and an
        // int, shown as unknown exception.
        QTimer::singleShot(0, [] { throw std::runtime_error("broken handler"); });
        QTimer::singleShot(0, [] { throw 42; });
        // Both boxes must arrive within 3 seconds, with the chat window still open afterwards.
        ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.size() == 2; }, 3000));
        ASSERT_TRUE(shell.Frm_Chat->isVisible()) << "the program is still running";
        // The room still works: a join and a text arrive through the poll timer.
        network.Route("PC", "PC", std::string("PC2\\+PC2") + '\0');
        network.Route("PC", "PC", std::string("PC2\\TPC2\\after\r\n") + '\0');
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return shell.Frm_Chat->Mm_Log->toPlainText() == QStringLiteral("PC2>>\nafter\n\n"); },
            3000))
            << shell.Frm_Chat->Mm_Log->toPlainText().toStdString();
        // Two members: this computer as host and PC2 after the routed join.
        EXPECT_EQ(shell.Frm_Chat->LV_Member->count(), 2);
        shell.Frm_Chat->close();
    });
    EXPECT_EQ(result, 0);
    EXPECT_THAT(boxes,
        ElementsAre(Box {QMessageBox::Critical, QStringLiteral("Kelbo for Windows95"),
                        QStringLiteral("broken handler")},
            Box {QMessageBox::Critical, QStringLiteral("Kelbo for Windows95"),
                QStringLiteral("unknown exception")}));
    // Even after the exceptions, the room is left exactly once when the loop ends.
    EXPECT_THAT(Leaves(), ElementsAre(std::string("PC\\-PC") + '\0')) << "the room is left at the end";
    EXPECT_EQ(timers.alive, 0);
}

} // namespace

// The application object must be a KelboApplication, since Run casts qApp to it, and it is
// configured before gtest reads the arguments.
int main(int argc, char** argv)
{
    KelboApplication app(argc, argv);
    KelboProgram::Configure(app);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
