// The chat window Frm_Chat on the in-memory network: room commands, the controls' looks, sending,
// the edit commands and the entry's limits.

#include "chatscene.h"
#include "cp932.h"

#include <QAction>
#include <QClipboard>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The two looks of the controls that follow the room state.
struct Look {
    bool inRoom;
};

// Checks one of the two looks: each room control is enabled exactly when inRoom is true, the two
// connect commands take the opposite state, and a fixed group keeps the same state whatever the
// room state is.
void ExpectLook(const TFrm_Chat& w, bool inRoom, const char* where)
{
    SCOPED_TRACE(where);
    EXPECT_EQ(w.Mn_Disconnect->isEnabled(), inRoom);
    // Every widget here must follow the room state, so one passing check stands for all of them.
    // The object name in the failure message shows which widget broke.
    const QWidget* roomWidgets[] = {w.SB_Disconnect, w.Btn_Send, w.Mm_Log, w.SB_Pen1, w.SB_Pen2, w.SB_Pen3,
        w.SB_FreeLine, w.SB_Line, w.SB_Rect, w.SB_Circle, w.SB_Erase, w.Btn_Color, w.Img_Draw};
    for (const QWidget* widget : roomWidgets)
        EXPECT_EQ(widget->isEnabled(), inRoom) << widget->objectName().toStdString();
    EXPECT_EQ(w.Mn_Connect->isEnabled(), !inRoom);
    EXPECT_EQ(w.SB_Connect->isEnabled(), !inRoom);
    // Never touched by the room state.
    EXPECT_TRUE(w.Mm_Send->isEnabled());
    EXPECT_TRUE(w.SB_DrawClear->isEnabled());
    EXPECT_TRUE(w.Mn_DrawClear->isEnabled());
    EXPECT_TRUE(w.SB_LogClear->isEnabled());
    EXPECT_TRUE(w.Mn_Past->isEnabled());
    // The help command is expected off in both looks. This matches the test where F1 fires no
    // command.
    EXPECT_FALSE(w.Mn_Help->isEnabled());
}

// Reads the member list as (name, icon index) pairs in list order. In these tests the host's own
// name carries icon 3 and every other member carries 2. The const_cast is needed because Members()
// is reached through a non-const window.
std::vector<std::pair<std::string, int>> MemberEntries(const TFrm_Chat& w)
{
    std::vector<std::pair<std::string, int>> entries;
    auto& list = const_cast<TFrm_Chat&>(w).Members();
    for (int i = 0; i < list.Count(); ++i)
        entries.emplace_back(list.Name(i), list.Icon(i));
    return entries;
}

using Entries = std::vector<std::pair<std::string, int>>;

} // namespace

// Pins the designed form: fixed client size, control geometries, cursor, tooltip, shortcuts, icon
// sizes and the initial pen, tool and colour.
TEST(ChatWindow, FormHasTheDesignedShape)
{
    ChatScene scene;
    ChatMember& m = scene.Add("PC2");
    m.Show();
    TFrm_Chat& w = *m.window;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Frm_Chat"));
    EXPECT_EQ(w.centralWidget()->size(), QSize(392, 434));
    // Equal minimum and maximum sizes are what keep the window from being resized.
    EXPECT_EQ(w.minimumSize(), w.maximumSize()) << "the window is not sizeable";
    EXPECT_EQ(w.Mm_Send->geometry(), QRect(16, 48, 249, 41));
    EXPECT_EQ(w.Btn_Send->geometry(), QRect(272, 48, 113, 41));
    EXPECT_EQ(w.GroupBox2->geometry(), QRect(8, 248, 377, 177));
    EXPECT_EQ(w.Img_Draw->geometry(), QRect(16, 24, 249, 137));
    EXPECT_EQ(w.Img_Draw->cursor().shape(), Qt::UpArrowCursor);
    EXPECT_EQ(w.SB_Infomation->geometry(), QRect(232, 8, 25, 25));
    EXPECT_EQ(w.SB_Exit->toolTip(), QStringLiteral("Kelboの終了"));
    EXPECT_EQ(w.Mn_Copy->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
    EXPECT_EQ(w.Mn_Help->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_TRUE(w.N4->isSeparator());
    // This pairs with the minus-key test below. A shortcut on this separator would catch the minus
    // key before the entry sees it.
    EXPECT_TRUE(w.N4->shortcut().isEmpty()) << "a key on the separator would swallow the minus key";
    for (const QPixmap& icon : w.StatusIcons())
        EXPECT_EQ(icon.size(), QSize(16, 16));
    EXPECT_TRUE(w.SB_Pen1->isChecked());
    EXPECT_TRUE(w.SB_FreeLine->isChecked());
    EXPECT_EQ(w.Color(), QColor(Qt::black));
}

// Showing the window is what opens the control slot "SYS" and moves the role from None to Ready.
// Before Show no slot exists.
TEST(ChatWindow, ShowingOpensTheControlSlotForTheDialog)
{
    ChatScene scene;
    ChatMember& m = scene.Add("PC2");
    EXPECT_EQ(m.window->State().Role, ChatRole::None);
    m.Show();
    EXPECT_TRUE(m.computer.HasSlot("SYS"));
    EXPECT_EQ(m.window->State().Role, ChatRole::Ready);
    EXPECT_THAT(scene.boxes, IsEmpty());
    // A status query on the control slot goes to the dialog, not to the chat window.
    scene.network.Route("PC2", "SYS", std::string("PC3\\?Cond") + '\0');
    scene.Tick();
    EXPECT_EQ(m.dialog->sysMessages, 1);
}

// When slot creation fails on Show, the window raises exactly one warning that it owns. It still
// ends in the outside look, so it stays usable without a network.
TEST(ChatWindow, NoNetworkWarnsAndTheWindowWorksOn)
{
    ChatScene scene;
    ChatMember& m = scene.Add("PC2");
    m.computer.failWhen = [](FakeCall call) { return call == FakeCall::CreateMailslot; };
    m.Show();
    ASSERT_EQ(scene.boxes.size(), 1u);
    EXPECT_EQ(scene.boxes[0].text, QStringLiteral("ネットワークが見つかりません"));
    EXPECT_EQ(scene.boxes[0].caption, QStringLiteral("ローカルエラー"));
    EXPECT_EQ(scene.boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(scene.boxes[0].owner, m.window.get());
    ExpectLook(*m.window, false, "after the warning");
}

// Walks one window through cancel, host and leave, then a second window through a failed join. The
// look is checked at each step.
TEST(ChatWindow, ControlsFollowTheRoomStateThroughJoinFailureAndLeave)
{
    ChatScene scene;
    ChatMember& host = scene.Add("HOST");
    host.Show();
    ExpectLook(*host.window, false, "shown");

    // With the choice reset, the dialog closes without a choice. The connect command therefore
    // shows it once, changes nothing and writes no body.
    host.dialog->choice.reset();
    host.window->Mn_ConnectClick(host.window->Mn_Connect);
    EXPECT_EQ(host.dialog->showings, 1);
    ExpectLook(*host.window, false, "dialog cancelled");
    EXPECT_THAT(scene.network.written, IsEmpty());

    host.Host();
    ExpectLook(*host.window, true, "hosting");
    host.window->Mn_DisconnectClick(host.window->Mn_Disconnect);
    ExpectLook(*host.window, false, "left");
    EXPECT_EQ(host.window->State().Connected, 0);
    EXPECT_EQ(host.window->State().Role, ChatRole::Ready);
    EXPECT_EQ(host.window->State().RoomName, "");
    EXPECT_THAT(MemberEntries(*host.window), IsEmpty());

    // The chat slot cannot be made: the warning, the state outside a room, the look still inside.
    ChatMember& guest = scene.Add("PC2");
    guest.Show();
    guest.computer.failWhen = [](FakeCall call) { return call == FakeCall::CreateMailslot; };
    guest.Join("HOST");
    ASSERT_EQ(scene.boxes.size(), 1u);
    EXPECT_EQ(scene.boxes[0].text, QStringLiteral("メールスロットをひらけません"));
    EXPECT_EQ(guest.window->State().Connected, 0);
    EXPECT_EQ(guest.window->State().Role, ChatRole::Ready);
    EXPECT_EQ(guest.window->State().RoomName, "");
    ExpectLook(*guest.window, true, "join failed");
    EXPECT_THAT(scene.Bodies("PC2", "*", "HOST"), IsEmpty());
    // A null sender is accepted. Leaving after the failed join brings back the outside look that
    // the failed join left behind.
    guest.window->Mn_DisconnectClick(nullptr);
    ExpectLook(*guest.window, false, "left after the failed join");
}

// A host writes no join body. Its own text goes only to its own slot and is logged when it is read
// back, not when it is sent.
TEST(ChatWindow, HostSendsNoJoinAndItsOwnTextComesBackOnce)
{
    ChatScene scene;
    ChatMember& host = scene.Add("HOST");
    host.Show();
    host.Host();
    EXPECT_THAT(scene.Bodies("HOST", "*", "HOST"), IsEmpty()) << "the host announces nothing";
    EXPECT_EQ(MemberEntries(*host.window), (Entries {{"HOST", 3}}));

    host.window->Mm_Send->setPlainText(QStringLiteral("hello"));
    host.window->Btn_SendClick(host.window->Btn_Send);
    // A text body is "T", the sender's name, a backslash, then each row followed by CR LF.
    EXPECT_THAT(scene.Bodies("HOST", "HOST", "HOST"), ElementsAre("THOST\\hello\r\n"));
    EXPECT_EQ(host.Log(), QString()) << "nothing is logged before the body comes back";
    EXPECT_TRUE(host.window->Mm_Send->toPlainText().isEmpty());

    // Three ticks give the window time to read its own body back. The body count stays at one
    // afterwards, because the host does not relay to itself.
    scene.Tick(3);
    EXPECT_EQ(host.Log(), QStringLiteral("HOST>>\nhello\n\n"));
    EXPECT_THAT(scene.Bodies("HOST", "HOST", "HOST"), ElementsAre("THOST\\hello\r\n"))
        << "never relayed to itself";
}

TEST(ChatWindow, GuestJoinsTalksAndIsToldWhenTheHostLeaves)
{
    ChatScene scene;
    ChatMember& host = scene.Add("HOST");
    ChatMember& guest = scene.Add("PC2");
    host.Show();
    guest.Show();
    host.Host();
    guest.Join("HOST");
    // Joining writes a single "+" body with the guest's name. Right after joining, the guest lists
    // only the host, until the ticks deliver the membership.
    EXPECT_THAT(scene.Bodies("PC2", "*", "HOST"), ElementsAre("+PC2"));
    EXPECT_EQ(MemberEntries(*guest.window), (Entries {{"HOST", 3}}));
    scene.Tick(3);
    EXPECT_EQ(MemberEntries(*host.window), (Entries {{"HOST", 3}, {"PC2", 2}}));
    EXPECT_EQ(MemberEntries(*guest.window), (Entries {{"HOST", 3}, {"PC2", 2}}));

    // Japanese text crosses as CP932 and shows as Unicode at both ends.
    guest.window->Mm_Send->setPlainText(QStringLiteral("日本語"));
    guest.window->Btn_SendClick(guest.window->Btn_Send);
    // The bytes compared here are the CP932 form of the text, not UTF-8. Both logs must still show
    // the original Unicode.
    EXPECT_THAT(scene.Bodies("PC2", "HOST", "HOST"), ElementsAre("TPC2\\\x93\xfa\x96\x7b\x8c\xea\r\n"));
    scene.Tick(3);
    EXPECT_EQ(host.Log(), QStringLiteral("PC2>>\n日本語\n\n"));
    EXPECT_EQ(guest.Log(), QStringLiteral("PC2>>\n日本語\n\n"));

    // The host's leave body reaches the guest. The guest then shows one warning it owns, writes
    // its own "-PC2" leave body, empties its member list and returns to the outside look.
    host.window->Mn_DisconnectClick(host.window->SB_Disconnect);
    EXPECT_THAT(scene.Bodies("HOST", "*", "HOST"), ElementsAre("-HOST"));
    scene.Tick(3);
    ASSERT_EQ(scene.boxes.size(), 1u);
    EXPECT_EQ(scene.boxes[0].text, QStringLiteral("ホストが切断しました"));
    EXPECT_EQ(scene.boxes[0].caption, QStringLiteral("ローカルエラー"));
    EXPECT_EQ(scene.boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(scene.boxes[0].owner, guest.window.get());
    EXPECT_THAT(scene.Bodies("PC2", "*", "HOST"), ElementsAre("+PC2", "-PC2"));
    EXPECT_EQ(guest.window->State().Connected, 0);
    EXPECT_THAT(MemberEntries(*guest.window), IsEmpty());
    ExpectLook(*guest.window, false, "guest after the host left");
}

TEST(ChatWindow, NotificationsWhileOutsideARoomAreNotHandled)
{
    ChatScene scene;
    ChatMember& host = scene.Add("HOST");
    host.Show();
    host.Host();
    host.window->Mn_DisconnectClick(nullptr);
    // The chat slot stays open after leaving, but nothing read from it reaches the log.
    scene.network.Route("HOST", "HOST", std::string("PC2\\TPC2\\late\r\n") + '\0');
    scene.Tick(3);
    EXPECT_EQ(host.Log(), QString());
}

// One send-button case: what the entry holds and the exact bodies expected at the host.
struct SendCase {
    const char* name;
    QString entry;
    std::vector<std::string> bodies; // what goes to the host
    friend std::ostream& operator<<(std::ostream& out, const SendCase& c) { return out << c.name; }
};

class SendButton : public ::testing::TestWithParam<SendCase> { };

// An empty entry sends nothing, keeps its text and leaves the focus on the button. Otherwise the
// entry is emptied and takes the focus for the next line.
TEST_P(SendButton, SendsTheLinesAsShown)
{
    const SendCase& c = GetParam();
    ChatScene scene;
    ChatMember& guest = scene.Add("PC2");
    guest.Show();
    guest.Join("HOST");
    guest.window->Mm_Send->setPlainText(c.entry);
    // The click is made by a direct call, which does not move the focus. The focus is set here so
    // the focus check afterwards means something.
    guest.window->Btn_Send->setFocus();
    guest.window->Btn_SendClick(guest.window->Btn_Send);
    EXPECT_EQ(scene.Bodies("PC2", "HOST", "HOST"), c.bodies);
    if (c.bodies.empty()) {
        EXPECT_EQ(guest.window->Mm_Send->toPlainText(), c.entry);
        EXPECT_EQ(guest.window->focusWidget(), guest.window->Btn_Send) << "the focus stays";
    } else {
        EXPECT_TRUE(guest.window->Mm_Send->toPlainText().isEmpty());
        EXPECT_EQ(guest.window->focusWidget(), guest.window->Mm_Send) << "ready for the next line";
    }
}

// A trailing line break adds no row, but a lone line break is one empty row. Minus and backslash
// pass through with no escaping after the name's separator backslash.
INSTANTIATE_TEST_SUITE_P(ChatWindow, SendButton,
    ::testing::Values(SendCase {"empty", QString(), {}},
        SendCase {"one line", QStringLiteral("hello"), {"TPC2\\hello\r\n"}},
        SendCase {"two lines", QStringLiteral("hello\nbye"), {"TPC2\\hello\r\nbye\r\n"}},
        SendCase {"trailing line break is no line", QStringLiteral("hello\n"), {"TPC2\\hello\r\n"}},
        SendCase {"lone line break is one empty line", QStringLiteral("\n"), {"TPC2\\\r\n"}},
        SendCase {"minus and backslash", QStringLiteral("a-b\\c"), {"TPC2\\a-b\\c\r\n"}}));

// Sends a text too wide for the entry. Each soft-wrapped row must become its own CR LF row, with
// no characters lost or added.
TEST(ChatWindow, AWrappedLineIsSentAsTheRowsTheEntryShows)
{
    ChatScene scene;
    ChatMember& guest = scene.Add("PC2");
    guest.Show();
    guest.Join("HOST");
    QString text;
    // Twelve words, "word0" to "word11", separated by single spaces, with the final space trimmed.
    for (int i = 0; i < 12; ++i)
        text += QStringLiteral("word%1 ").arg(i);
    text = text.trimmed();
    guest.window->Mm_Send->setPlainText(text);
    guest.window->Btn_SendClick(nullptr);
    const auto bodies = scene.Bodies("PC2", "HOST", "HOST");
    ASSERT_EQ(bodies.size(), 1u);
    const std::string prefix = "TPC2\\";
    ASSERT_EQ(bodies[0].rfind(prefix, 0), 0u);
    // Each row ends with CR LF; the rows put together give back the text.
    std::string rest = bodies[0].substr(prefix.size());
    std::vector<std::string> rows;
    // Cuts the body at each CR LF. Anything left over afterwards would be a row without its
    // terminator.
    for (std::size_t pos; (pos = rest.find("\r\n")) != std::string::npos; rest.erase(0, pos + 2))
        rows.push_back(rest.substr(0, pos));
    EXPECT_TRUE(rest.empty());
    EXPECT_GE(rows.size(), 2u) << "a text this long wraps in a 249 pixel entry";
    std::string joined;
    for (const auto& row : rows)
        joined += row;
    // Joining the rows with nothing between them must give back the exact text. So the spaces
    // where the text wraps stay at the ends of rows.
    EXPECT_EQ(joined, text.toStdString());
    const QFontMetrics metrics(guest.window->Mm_Send->font());
    // Each row, trimmed of its wrap spaces, must fit the entry's 249 pixel width.
    for (const auto& row : rows)
        EXPECT_LE(metrics.horizontalAdvance(QString::fromStdString(row).trimmed()), 249) << row;
}

// Closing, by the close box or by the exit command, sends the leave body only from inside a room.
// Either way the window ends hidden.
TEST(ChatWindow, ClosingInARoomSendsTheLeaveBodyOutsideNothing)
{
    struct Case {
        const char* name;
        bool inRoom;
        bool byExitCommand;
    };
    const Case cases[] = {
        {"close box in a room", true, false},
        {"exit command in a room", true, true},
        {"close box outside", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChatScene scene;
        ChatMember& guest = scene.Add("PC2");
        guest.Show();
        if (c.inRoom)
            guest.Join("HOST");
        if (c.byExitCommand)
            guest.window->Mn_ExitClick(guest.window->Mn_Exit);
        else
            guest.window->close();
        EXPECT_FALSE(guest.window->isVisible());
        // Inside a room, the join body is followed by exactly one leave body. Outside a room, the
        // network must see no write at all.
        if (c.inRoom)
            EXPECT_THAT(scene.Bodies("PC2", "*", "HOST"), ElementsAre("+PC2", "-PC2"));
        else
            EXPECT_THAT(scene.network.written, IsEmpty());
    }
}

// Every edit test starts as a guest in HOST's room, with the window active, because key shortcuts
// and focus only act on an active window.
class EditCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        member = &scene.Add("PC2");
        member->Show();
        member->Join("HOST");
        w = member->window.get();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }
    ChatScene scene;
    ChatMember* member = nullptr;
    TFrm_Chat* w = nullptr;
};

TEST_F(EditCommands, CopyAndCutFollowTheEntrysSelection)
{
    w->Mm_Send->setFocus();
    QTest::keyClicks(w->Mm_Send, QStringLiteral("abc"));
    EXPECT_FALSE(w->Mn_Copy->isEnabled());
    EXPECT_FALSE(w->SB_Cut->isEnabled());
    // Shift+Left selects the last typed character, which is what enables copy, cut and paste.
    QTest::keyClick(w->Mm_Send, Qt::Key_Left, Qt::ShiftModifier);
    for (const char* name : {"Mn_Copy", "Mn_Cut", "Mn_Past"})
        EXPECT_TRUE(w->findChild<QAction*>(QLatin1String(name))->isEnabled()) << name;
    EXPECT_TRUE(w->SB_Copy->isEnabled());
    EXPECT_TRUE(w->SB_Cut->isEnabled());
    QTest::keyClick(w->Mm_Send, Qt::Key_End);
    EXPECT_FALSE(w->Mn_Copy->isEnabled());
    EXPECT_FALSE(w->Mn_Cut->isEnabled());
    EXPECT_FALSE(w->SB_Copy->isEnabled());
    EXPECT_TRUE(w->Mn_Past->isEnabled());
    EXPECT_TRUE(w->SB_Past->isEnabled());
}

// The cut and paste buttons act on the entry even while the log holds the focus. Cutting positions
// 3 to 7 of "one two" takes " two", and two pastes at the cursor give "one two two".
TEST_F(EditCommands, ButtonsCutAndPasteOnTheEntryWhereverTheFocusIs)
{
    w->Mm_Send->setPlainText(QStringLiteral("one two"));
    QTextCursor cursor = w->Mm_Send->textCursor();
    cursor.setPosition(3);
    cursor.setPosition(7, QTextCursor::KeepAnchor);
    w->Mm_Send->setTextCursor(cursor);
    w->Mm_Log->setFocus();
    QTest::mouseClick(w->SB_Cut, Qt::LeftButton);
    EXPECT_EQ(w->Mm_Send->toPlainText(), QStringLiteral("one"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral(" two"));
    QTest::mouseClick(w->SB_Past, Qt::LeftButton);
    QTest::mouseClick(w->SB_Past, Qt::LeftButton);
    EXPECT_EQ(w->Mm_Send->toPlainText(), QStringLiteral("one two two"));
}

// Ctrl+C typed in the log copies the entry's selection, not the log's. With no selection in the
// entry, the clipboard stays "before", so the log's own copy does not run either.
TEST_F(EditCommands, CtrlCInTheLogCopiesTheEntryNeverTheLog)
{
    w->AppendLog("log line");
    w->Mm_Log->selectAll();
    w->Mm_Send->setPlainText(QStringLiteral("entry"));
    w->Mm_Send->selectAll();
    w->Mm_Log->setFocus();
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(w->Mm_Log, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("entry"));

    // Without a selection in the entry the copy command is off and the key copies nothing at all.
    QTextCursor cursor = w->Mm_Send->textCursor();
    cursor.clearSelection();
    w->Mm_Send->setTextCursor(cursor);
    w->Mm_Log->setFocus();
    ASSERT_FALSE(w->Mn_Copy->isEnabled());
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(w->Mm_Log, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
}

TEST_F(EditCommands, MinusTypesAMinusAndF1DoesNothing)
{
    // Every command of the window, counted when it fires.
    std::vector<std::string> fired;
    // Records every action the window owns whenever it fires, so any shortcut that catches a key
    // shows up in the list.
    for (QAction* action : w->findChildren<QAction*>())
        QObject::connect(action, &QAction::triggered, w, [&fired, action] {
            fired.push_back(action->isSeparator() ? "a separator" : action->objectName().toStdString());
        });

    w->Mm_Send->setFocus();
    // Typed "a-b" plus the minus key gives "a-b-". F1 inserts nothing and fires nothing.
    QTest::keyClicks(w->Mm_Send, QStringLiteral("a-b"));
    QTest::keyClick(w->Mm_Send, Qt::Key_Minus);
    QTest::keyClick(w->Mm_Send, Qt::Key_F1);
    EXPECT_EQ(w->Mm_Send->toPlainText(), QStringLiteral("a-b-"));

    // The entry claims plain keys for itself; elsewhere a key that a command holds would fire it
    // (a shortcut on the menu separator did so with the minus key).
    for (QWidget* focus : {static_cast<QWidget*>(w->Mm_Log), static_cast<QWidget*>(w->LV_Member)}) {
        focus->setFocus();
        // The keys go to the window, not to a widget, so they pass through the window's shortcut
        // handling with the focus left in the log or the member list.
        QTest::keyClick(w->windowHandle(), Qt::Key_Minus);
        QTest::keyClick(w->windowHandle(), Qt::Key_F1);
    }
    EXPECT_THAT(fired, IsEmpty());
    EXPECT_THAT(scene.boxes, IsEmpty());
    EXPECT_EQ(w->Mm_Send->toPlainText(), QStringLiteral("a-b-"));
}

TEST_F(EditCommands, LogClearEmptiesTheLog)
{
    w->AppendLog("line");
    QTest::mouseClick(w->SB_LogClear, Qt::LeftButton);
    EXPECT_EQ(member->Log(), QString());
}

// Ways a character reaches the entry.
enum class Input { Key, InputMethod, Paste };

struct RefusalCase {
    const char* name;
    Input input;
    QString inserted;
    QString expected; // the entry afterwards, which starts as "ok"
    friend std::ostream& operator<<(std::ostream& out, const RefusalCase& c) { return out << c.name; }
};

// Runs the refusal cases on the EditCommands fixture, so each one starts as a joined, active
// guest.
class EntryRefuses : public EditCommands, public ::testing::WithParamInterface<RefusalCase> { };

TEST_P(EntryRefuses, WhatCannotBeSent)
{
    const RefusalCase& c = GetParam();
    w->Mm_Send->setFocus();
    QTest::keyClicks(w->Mm_Send, QStringLiteral("ok"));
    switch (c.input) {
    // The key code is unknown, so only the event's text can reach the entry.
    case Input::Key: {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, c.inserted);
        QApplication::sendEvent(w->Mm_Send, &press);
        break;
    }
    // A committed string is the input method's whole insertion. It must be taken whole or refused
    // whole.
    case Input::InputMethod: {
        QInputMethodEvent commit;
        commit.setCommitString(c.inserted);
        QApplication::sendEvent(w->Mm_Send, &commit);
        break;
    }
    // Pastes through the paste command, which follows the same refusal rules as typing.
    case Input::Paste:
        QGuiApplication::clipboard()->setText(c.inserted);
        w->Mn_Past->trigger();
        break;
    }
    // Whatever was inserted, the entry must stay encodable as CP932 and within MaxChars.
    EXPECT_EQ(w->Mm_Send->toPlainText(), c.expected);
    std::string bytes;
    EXPECT_TRUE(Cp932::FromUnicode(w->Mm_Send->toPlainText(), &bytes));
    EXPECT_LE(w->Mm_Send->toPlainText().size(), SendMemo::MaxChars);
}

// A single character outside CP932 refuses the whole insertion ("え😀" leaves only "ok"). An
// overlong paste is cut to 248 characters, so the entry holds 250 characters, no more than
// MaxChars allows.
INSTANTIATE_TEST_SUITE_P(ChatWindow, EntryRefuses,
    ::testing::Values(RefusalCase {"emoji key", Input::Key, QStringLiteral("😀"), QStringLiteral("ok")},
        RefusalCase {
            "emoji by input method", Input::InputMethod, QStringLiteral("え😀"), QStringLiteral("ok")},
        RefusalCase {"paste with an emoji", Input::Paste, QStringLiteral("x😀y"), QStringLiteral("ok")},
        RefusalCase {
            "Japanese is taken", Input::InputMethod, QStringLiteral("漢字"), QStringLiteral("ok漢字")},
        RefusalCase {"paste beyond the limit is cut", Input::Paste, QString(300, QLatin1Char('z')),
            QStringLiteral("ok") + QString(248, QLatin1Char('z'))},
        RefusalCase {"hangul is not CP932", Input::Paste, QStringLiteral("한"), QStringLiteral("ok")}));

// A full entry refuses further typing. After one Backspace there is room for exactly one
// character, and "b" goes in.
TEST_F(EditCommands, TypingStopsAtTheLimit)
{
    w->Mm_Send->setPlainText(QString(SendMemo::MaxChars, QLatin1Char('a')));
    w->Mm_Send->moveCursor(QTextCursor::End);
    w->Mm_Send->setFocus();
    QTest::keyClicks(w->Mm_Send, QStringLiteral("bc"));
    EXPECT_EQ(w->Mm_Send->toPlainText(), QString(SendMemo::MaxChars, QLatin1Char('a')));
    QTest::keyClick(w->Mm_Send, Qt::Key_Backspace);
    QTest::keyClicks(w->Mm_Send, QStringLiteral("b"));
    EXPECT_TRUE(w->Mm_Send->toPlainText().endsWith(QLatin1Char('b')));
}
