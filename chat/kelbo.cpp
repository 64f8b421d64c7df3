/*
 * Builds and runs the chat window. The constructor lays out the menu, tool bar, chat controls and
 * drawing area at fixed pixel positions, and wires each control to a handler that receives its
 * sender. The room state lives in state_. FormShow, on the first show, opens the system slot.
 * Mn_ConnectClick runs the connection dialog and, if state_ is connected afterwards, opens the
 * chat slot under the room name. Incoming mail arrives through SendMessage and OnChatMail, and
 * outgoing bodies all leave through SendBody. UpdateControls and ResetViews follow every change of
 * connection.
 */
#include "kelbo.h"

#include "cp932.h"
#include "kelbo_ui.h"
#include "kelboresources.h"
#include "vrnetmail.h"

#include <QAction>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QColorDialog>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QTextCursor>
#include <QToolButton>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Tool buttons are 25 px squares that hold 16 px pictures.
constexpr int SpeedButtonPx = 25;
constexpr int PicturePx = 16;
const char* const SysSlotName = "SYS";

// Packs a colour as 0x00BBGGRR, with red in the lowest byte, the layout drawcommand.h gives for
// ColorWhite. Pure red (255, 0, 0) gives 255; pure blue (0, 0, 255) gives 255 << 16 = 16711680.
std::int32_t ToColorRef(const QColor& color)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(color.red())
        | (static_cast<std::uint32_t>(color.green()) << 8)
        | (static_cast<std::uint32_t>(color.blue()) << 16));
}

// Middle falls out of the switch to the shared return, so any value the switch does not list also
// maps to Middle.
MouseButton ToMouseButton(DrawImage::Button button)
{
    switch (button) {
    case DrawImage::Button::Left:
        return MouseButton::Left;
    case DrawImage::Button::Right:
        return MouseButton::Right;
    case DrawImage::Button::Middle:
        break;
    }
    return MouseButton::Middle;
}

} // namespace

// canvas_ is declared before whiteboard_, so it exists when whiteboard_ takes it. The two lambdas
// run only when the whiteboard calls them, which is after the buttons exist. Each call reads the
// current options, and each send is addressed to the room name state_ holds at that moment.
TFrm_Chat::TFrm_Chat(vrNetMail& sysMail, vrNetMail& chatMail, QWidget* parent)
    : QMainWindow(parent)
    , sysMail_(sysMail)
    , chatMail_(chatMail)
    , whiteboard_(
          canvas_, [this] { return ReadDrawOptions(); },
          [this](const std::string& body) { SendBody(state_.RoomName, body); })
{
    setObjectName(QStringLiteral("Frm_Chat"));
    setWindowTitle(QStringLiteral("Frm_Chat"));
    setWindowIcon(KelboResources::ProgramIcon());
    setFont(KelboUi::FormFont());
    // No maximize button; together with the fixed size set below, the window cannot be resized.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    IL_Icon = KelboResources::StatusPictures();

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    client->setFixedSize(ClientWidthPx, ClientHeightPx);
    setCentralWidget(client);

    // The order matters. members_ needs LV_Member, which BuildChatControls creates, and
    // Mm_SendChange touches actions and buttons that BuildMenu and BuildToolBar fill in.
    BuildMenu();
    BuildToolBar(client);
    BuildChatControls(client);
    BuildDrawControls(client);
    members_ = std::make_unique<IconListView>(*LV_Member, IL_Icon);

    // The client area is fixed at 392 by 434, so the window height adds the menu bar's hinted
    // height on top.
    setFixedSize(ClientWidthPx, ClientHeightPx + menuBar()->sizeHint().height());
    // Centres the window in the primary screen's free area. With no screen, the window keeps the
    // position Qt gives it.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

TFrm_Chat::~TFrm_Chat() = default;

// The button never takes focus, so clicking it leaves the focus and the selection in the entry,
// which Copy and Cut then act on.
QToolButton* TFrm_Chat::SpeedButton(
    QWidget* parent, const QString& picture, const QString& hint, int x, int y)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(KelboResources::Icon(picture));
    button->setIconSize(QSize(PicturePx, PicturePx));
    button->setToolTip(hint);
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(x, y, SpeedButtonPx, SpeedButtonPx);
    return button;
}

void TFrm_Chat::BuildMenu()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    // One generic lambda serves every handler of the form void(QObject*). The action itself is
    // passed as the sender, so a menu clear of the drawing counts as the user's.
    auto item = [this](QMenu* menu, const char* name, const QString& caption, auto handler) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, [this, action, handler] { (this->*handler)(action); });
        return action;
    };

    QMenu* chat = bar->addMenu(QStringLiteral("チャット(&C)"));
    chat->setObjectName(QStringLiteral("Mn_Chat"));
    Mn_Connect = item(chat, "Mn_Connect", QStringLiteral("接続"), &TFrm_Chat::Mn_ConnectClick);
    Mn_Disconnect = item(chat, "Mn_Disconnect", QStringLiteral("切断"), &TFrm_Chat::Mn_DisconnectClick);
    N3 = chat->addSeparator();
    Mn_Exit = item(chat, "Mn_Exit", QStringLiteral("Kelboの終了"), &TFrm_Chat::Mn_ExitClick);

    QMenu* edit = bar->addMenu(QStringLiteral("編集(&E)"));
    edit->setObjectName(QStringLiteral("Mn_Edit"));
    Mn_Copy = item(edit, "Mn_Copy", QStringLiteral("コピー"), &TFrm_Chat::Mn_CopyClick);
    Mn_Copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    Mn_Cut = item(edit, "Mn_Cut", QStringLiteral("切り取り"), &TFrm_Chat::Mn_CutClick);
    Mn_Cut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    Mn_Past = item(edit, "Mn_Past", QStringLiteral("貼り付け"), &TFrm_Chat::Mn_PastClick);
    Mn_Past->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    // The separator takes no key: a shortcut on it would swallow the minus key of the keyboard, and
    // nobody could type a minus or hyphen into a message.
    N4 = edit->addSeparator();
    Mn_LogClear
        = item(edit, "Mn_LogClear", QStringLiteral("チャットログのクリア"), &TFrm_Chat::Mn_LogClearClick);
    Mn_DrawClear
        = item(edit, "Mn_DrawClear", QStringLiteral("描画領域のクリア"), &TFrm_Chat::Mn_DrawClearClick);

    QMenu* info = bar->addMenu(QStringLiteral("情報(&H)"));
    info->setObjectName(QStringLiteral("Mn_Info"));
    Mn_Help = info->addAction(QStringLiteral("ヘルプ"));
    Mn_Help->setObjectName(QStringLiteral("Mn_Help"));
    Mn_Help->setShortcut(QKeySequence(Qt::Key_F1));
    Mn_Help->setEnabled(false);
    Mn_Infomation = item(info, "Mn_Infomation", QStringLiteral("情報"), &TFrm_Chat::Mn_InfomationClick);
}

void TFrm_Chat::BuildToolBar(QWidget* client)
{
    auto* bar = new QFrame(client);
    bar->setObjectName(QStringLiteral("CoolBar1"));
    bar->setFrameShape(QFrame::StyledPanel);
    bar->setFrameShadow(QFrame::Raised);
    bar->setGeometry(0, 0, ClientWidthPx, 41);
    CoolBar1 = bar;

    // One row per button: the field to fill, the object name, the picture, the hint, the x
    // position and the handler. Every button sits at y 8 inside the 41 px bar.
    struct Spec {
        QToolButton** field;
        const char* name;
        const char* picture;
        QString hint;
        int x;
        void (TFrm_Chat::*handler)(QObject*);
    };
    const Spec specs[] = {
        {&SB_Connect, "SB_Connect", "connect", QStringLiteral("接続"), 8, &TFrm_Chat::Mn_ConnectClick},
        {&SB_Disconnect, "SB_Disconnect", "disconnect", QStringLiteral("切断"), 32,
            &TFrm_Chat::Mn_DisconnectClick},
        {&SB_Exit, "SB_Exit", "exit", QStringLiteral("Kelboの終了"), 64, &TFrm_Chat::Mn_ExitClick},
        {&SB_Copy, "SB_Copy", "copy", QStringLiteral("コピー"), 96, &TFrm_Chat::Mn_CopyClick},
        {&SB_Cut, "SB_Cut", "cut", QStringLiteral("切り取り"), 120, &TFrm_Chat::Mn_CutClick},
        {&SB_Past, "SB_Past", "paste", QStringLiteral("貼り付け"), 144, &TFrm_Chat::Mn_PastClick},
        {&SB_LogClear, "SB_LogClear", "logclear", QStringLiteral("チャットログの消去"), 176,
            &TFrm_Chat::Mn_LogClearClick},
        {&SB_DrawClear, "SB_DrawClear", "drawclear", QStringLiteral("描画領域の消去"), 200,
            &TFrm_Chat::Mn_DrawClearClick},
        {&SB_Infomation, "SB_Infomation", "information", QStringLiteral("情報"), 232,
            &TFrm_Chat::Mn_InfomationClick},
    };
    for (const Spec& spec : specs) {
        QToolButton* button = SpeedButton(bar, QString::fromLatin1(spec.picture), spec.hint, spec.x, 8);
        button->setObjectName(QString::fromLatin1(spec.name));
        const auto handler = spec.handler;
        // The button is passed as the sender, just as the menu actions are, so both paths reach
        // the same handler with a non-null sender.
        connect(button, &QToolButton::clicked, this, [this, button, handler] { (this->*handler)(button); });
        *spec.field = button;
    }
    // No room is open at start; from FormShow on, UpdateControls decides this button's state.
    SB_Disconnect->setEnabled(false);
}

void TFrm_Chat::BuildChatControls(QWidget* client)
{
    Mm_Send = new SendMemo(client);
    Mm_Send->setObjectName(QStringLiteral("Mm_Send"));
    Mm_Send->setGeometry(16, 48, 249, 41);
    // Mouse events go to the viewport and key and focus events to the widget itself, so both are
    // filtered to keep Copy and Cut in step with the selection.
    Mm_Send->installEventFilter(this);
    Mm_Send->viewport()->installEventFilter(this);
    connect(Mm_Send, &QPlainTextEdit::textChanged, this, [this] { Mm_SendChange(Mm_Send); });
    connect(Mm_Send, &QPlainTextEdit::selectionChanged, this, [this] { Mm_SendChange(Mm_Send); });

    Btn_Send = new QPushButton(KelboResources::Icon(QStringLiteral("send")), QStringLiteral("送信"), client);
    Btn_Send->setObjectName(QStringLiteral("Btn_Send"));
    Btn_Send->setIconSize(QSize(PicturePx, PicturePx));
    Btn_Send->setGeometry(272, 48, 113, 41);
    // Send stays disabled until UpdateControls enables it inside a room.
    Btn_Send->setEnabled(false);
    connect(Btn_Send, &QPushButton::clicked, this, [this] { Btn_SendClick(Btn_Send); });

    GroupBox1 = new QGroupBox(QStringLiteral("チャットログ"), client);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(8, 96, 377, 145);
    GroupBox1->setStyleSheet(KelboUi::GroupBoxStyle);

    Mm_Log = new LogMemo(GroupBox1);
    Mm_Log->setObjectName(QStringLiteral("Mm_Log"));
    Mm_Log->setGeometry(8, 16, 265, 121);

    LV_Member = new QListWidget(GroupBox1);
    LV_Member->setObjectName(QStringLiteral("LV_Member"));
    LV_Member->setGeometry(280, 16, 89, 121);
    LV_Member->setViewMode(QListView::ListMode);
    LV_Member->setIconSize(QSize(PicturePx, PicturePx));
    LV_Member->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LV_Member->setFocusPolicy(Qt::ClickFocus);
    LV_Member->setSortingEnabled(false);

    setTabOrder(Mm_Send, Btn_Send);
}

void TFrm_Chat::BuildDrawControls(QWidget* client)
{
    GroupBox2 = new QGroupBox(QStringLiteral("描画領域"), client);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setGeometry(8, 248, 377, 177);
    GroupBox2->setStyleSheet(KelboUi::GroupBoxStyle);

    Bevel1 = new QFrame(GroupBox2);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Bevel1->setGeometry(8, 16, 265, 153);

    // Img_Draw paints canvas_, which whiteboard_ also draws into, so each handler calls update
    // after the canvas may have changed.
    Img_Draw = new DrawImage(canvas_, GroupBox2);
    Img_Draw->setObjectName(QStringLiteral("Img_Draw"));
    Img_Draw->setGeometry(16, 24, DrawWidthPx, DrawHeightPx);
    Img_Draw->OnMouseDown = [this](DrawImage::Button b, int x, int y) { Img_DrawMouseDown(b, x, y); };
    Img_Draw->OnMouseMove = [this](int x, int y) { Img_DrawMouseMove(x, y); };
    Img_Draw->OnMouseUp = [this](DrawImage::Button b, int x, int y) { Img_DrawMouseUp(b, x, y); };

    Label1 = new QLabel(QStringLiteral("描画オプション"), GroupBox2);
    Label1->setObjectName(QStringLiteral("Label1"));
    // A Japanese face wider than the design's gothic must not cut the caption short.
    Label1->setGeometry(
        288, 16, std::max(75, Label1->sizeHint().width()), std::max(12, Label1->sizeHint().height()));

    // Each option button is checkable and starts disabled. The groups are exclusive, so once a
    // default is checked, exactly one pen and one tool stay checked.
    auto option = [this](QButtonGroup* group, const char* name, const char* picture, const QString& hint,
                      int x, int y) {
        QToolButton* button = SpeedButton(GroupBox2, QString::fromLatin1(picture), hint, x, y);
        button->setObjectName(QString::fromLatin1(name));
        button->setCheckable(true);
        button->setEnabled(false);
        group->addButton(button);
        return button;
    };
    PenGroup = new QButtonGroup(this);
    PenGroup->setExclusive(true);
    SB_Pen1 = option(PenGroup, "SB_Pen1", "pen1", QStringLiteral("ペンサイズ×１"), 288, 40);
    SB_Pen2 = option(PenGroup, "SB_Pen2", "pen2", QStringLiteral("ペンサイズ×２"), 312, 40);
    SB_Pen3 = option(PenGroup, "SB_Pen3", "pen3", QStringLiteral("ペンサイズ×３"), 336, 40);
    SB_Pen1->setChecked(true);

    ToolGroup = new QButtonGroup(this);
    ToolGroup->setExclusive(true);
    SB_FreeLine = option(ToolGroup, "SB_FreeLine", "freeline", QStringLiteral("自由線"), 288, 72);
    SB_Line = option(ToolGroup, "SB_Line", "line", QStringLiteral("直線"), 312, 72);
    SB_Rect = option(ToolGroup, "SB_Rect", "rect", QStringLiteral("四角"), 336, 72);
    SB_Circle = option(ToolGroup, "SB_Circle", "circle", QStringLiteral("円"), 288, 96);
    SB_Erase = option(ToolGroup, "SB_Erase", "erase", QStringLiteral("部分消去"), 312, 96);
    SB_FreeLine->setChecked(true);

    Bevel2 = new QFrame(GroupBox2);
    Bevel2->setObjectName(QStringLiteral("Bevel2"));
    Bevel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Bevel2->setGeometry(287, 135, 27, 27);

    Img_Color = new ColorSwatch(GroupBox2);
    Img_Color->setObjectName(QStringLiteral("Img_Color"));
    Img_Color->setGeometry(288, 136, 25, 25);

    Btn_Color = new QPushButton(QStringLiteral("色変更"), GroupBox2);
    Btn_Color->setObjectName(QStringLiteral("Btn_Color"));
    Btn_Color->setGeometry(320, 136, 51, 25);
    Btn_Color->setFocusPolicy(Qt::ClickFocus);
    Btn_Color->setEnabled(false);
    connect(Btn_Color, &QPushButton::clicked, this, [this] { Btn_ColorClick(Btn_Color); });

    // The colour dialog is built once and starts at black, the same as color_. It uses Qt's own
    // dialog rather than the platform's.
    CD_Color = new QColorDialog(Qt::black, this);
    CD_Color->setObjectName(QStringLiteral("CD_Color"));
    CD_Color->setOption(QColorDialog::DontUseNativeDialog, true);
}

void TFrm_Chat::SetConnectionDialog(QDialog* dialog, NotifyWindow* dialogWindow)
{
    settingDialog_ = dialog;
    settingWindow_ = dialogWindow;
}

void TFrm_Chat::SetInfoDialog(QDialog* dialog)
{
    infoDialog_ = dialog;
}

// --- ChatRoom ---

void TFrm_Chat::AppendLog(const std::string& line)
{
    // Each entry is a line of its own, like a memo's Lines.Add: the entry and a line break. A CR LF of
    // the wire is one line break here.
    QString text = Cp932::ToUnicode(line);
    // A CR LF from the wire becomes one line break. The entry "a\r\nb" shows as the two lines a
    // and b, followed by the appended break.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // A separate cursor at the end of the document appends without moving the user's cursor, and
    // the scroll bar then jumps to the bottom so the newest line is visible.
    QTextCursor cursor(Mm_Log->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text + QLatin1Char('\n'));
    Mm_Log->verticalScrollBar()->setValue(Mm_Log->verticalScrollBar()->maximum());
}

MailEndpoint& TFrm_Chat::Chat()
{
    return chatMail_;
}

void TFrm_Chat::ShowHostLeft()
{
    KelboUi::ShowLocalError(this, QStringLiteral("ホストが切断しました"));
}

void TFrm_Chat::ApplyDrawCommand(const DrawCommand& command)
{
    whiteboard_.ApplyDrawCommand(command);
    Img_Draw->update();
}

// Every message returns 0; only ChatMailMessage, that is WmUser + 20, triggers any work.
long TFrm_Chat::SendMessage(unsigned message, std::uintptr_t, std::intptr_t)
{
    if (message == ChatMailMessage)
        OnChatMail();
    return 0;
}

// The scope operator calls the free OnChatMail with this window as the ChatRoom, rather than
// recursing into this member of the same name.
void TFrm_Chat::OnChatMail()
{
    ::OnChatMail(static_cast<ChatRoom&>(*this));
}

// Join and leave bodies go to "*"; text and drawing bodies go to the room name.
void TFrm_Chat::SendBody(const std::string& target, const std::string& body)
{
    chatMail_.Send(target, body);
}

// --- Window events ---

void TFrm_Chat::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    // formShown_ limits FormShow to the first show, so hiding and showing the window again neither
    // reopens the slot nor resets the room.
    if (!formShown_) {
        formShown_ = true;
        FormShow();
    }
}

void TFrm_Chat::closeEvent(QCloseEvent* e)
{
    // FormClose runs before the base handler, so a leave message is sent while the window and its
    // slots still exist.
    FormClose();
    QMainWindow::closeEvent(e);
}

bool TFrm_Chat::eventFilter(QObject* watched, QEvent* e)
{
    // The filter only watches events and never consumes them; the base class's answer decides what
    // happens to each event.
    if (watched == Mm_Send || watched == Mm_Send->viewport()) {
        switch (e->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyRelease:
            Mm_SendChange(Mm_Send);
            break;
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

// --- Operations ---

void TFrm_Chat::FormShow()
{
    // A fresh start: not connected, role Ready, no room name.
    state_.Connected = 0;
    state_.Role = ChatRole::Ready;
    state_.RoomName.clear();
    // Whether or not the slot opens, the controls and views are set up below, so the window stays
    // usable even after the error box.
    if (sysMail_.Open(this, SysSlotName)) {
        // The connection dialog answers status queries from now on, shown or hidden.
        if (settingWindow_ != nullptr)
            sysMail_.SetNotify(SysNotifyOffset, settingWindow_);
    } else {
        KelboUi::ShowLocalError(this, QStringLiteral("ネットワークが見つかりません"));
    }
    UpdateControls();
    ResetViews();
}

void TFrm_Chat::FormClose()
{
    if (state_.Connected == 1)
        Mn_DisconnectClick(nullptr);
}

// exec blocks until the dialog closes. The room opens only if state_.Connected is 1 afterwards; a
// cancelled or failed dialog changes nothing here.
void TFrm_Chat::Mn_ConnectClick(QObject*)
{
    if (settingDialog_ == nullptr)
        return;
    settingDialog_->exec();
    if (state_.Connected != 1)
        return;
    UpdateControls();
    ResetViews();
    if (chatMail_.Open(this, state_.RoomName)) {
        chatMail_.SetNotify(ChatNotifyOffset, this);
        // The room name is listed first in the member list, with the host icon.
        members_->Append(state_.RoomName, IconHost);
        if (state_.Role != ChatRole::Host)
            SendBody("*", JoinBody(chatMail_.LocalName));
    } else {
        // On failure, the state is reset just as Mn_DisconnectClick resets it.
        KelboUi::ShowLocalError(this, QStringLiteral("メールスロットをひらけません"));
        state_.Connected = 0;
        state_.Role = ChatRole::Ready;
        state_.RoomName.clear();
        chatMail_.SetNotifyOffset(-1);
    }
}

void TFrm_Chat::Mn_DisconnectClick(QObject*)
{
    // The leave body goes out before the state is cleared. FormClose and Mn_ExitClick call this
    // only while Connected is 1.
    SendBody("*", LeaveBody(chatMail_.LocalName));
    state_.Connected = 0;
    state_.Role = ChatRole::Ready;
    state_.RoomName.clear();
    chatMail_.SetNotifyOffset(-1);
    UpdateControls();
    ResetViews();
}

void TFrm_Chat::Mn_ExitClick(QObject*)
{
    if (state_.Connected == 1)
        Mn_DisconnectClick(nullptr);
    // close runs closeEvent and so FormClose, but Connected is already 0 by then, so no second
    // leave body is sent.
    close();
}

void TFrm_Chat::Mn_CopyClick(QObject*)
{
    Mm_Send->copy();
}

void TFrm_Chat::Mn_CutClick(QObject*)
{
    Mm_Send->cut();
}

void TFrm_Chat::Mn_PastClick(QObject*)
{
    Mm_Send->paste();
}

void TFrm_Chat::Mn_LogClearClick(QObject*)
{
    Mm_Log->clear();
}

void TFrm_Chat::Mn_DrawClearClick(QObject* sender)
{
    // A null sender comes from ClearDrawing and from direct calls. This lets the whiteboard tell a
    // click on the menu or the tool button apart from a clear the room rules pass on.
    whiteboard_.DrawClearClick(
        sender != nullptr ? Whiteboard::ClearSender::User : Whiteboard::ClearSender::None);
    Img_Draw->update();
}

void TFrm_Chat::Mn_InfomationClick(QObject*)
{
    if (infoDialog_ != nullptr)
        infoDialog_->exec();
}

void TFrm_Chat::Mm_SendChange(QObject*)
{
    // Copy and Cut follow the selection; Paste stays enabled throughout.
    const bool selected = Mm_Send->textCursor().hasSelection();
    Mn_Copy->setEnabled(selected);
    Mn_Cut->setEnabled(selected);
    SB_Copy->setEnabled(selected);
    SB_Cut->setEnabled(selected);
}

void TFrm_Chat::Btn_SendClick(QObject*)
{
    // The entry's lines as VisualLines returns them; with no lines, nothing is sent and the entry
    // is left untouched.
    const QStringList lines = Mm_Send->VisualLines();
    if (lines.isEmpty())
        return;
    std::vector<std::string> bytes;
    bytes.reserve(static_cast<std::size_t>(lines.size()));
    for (const QString& line : lines) {
        std::string encoded;
        // The entry takes only what CP932 holds, so the conversion cannot fail here.
        Cp932::FromUnicode(line, &encoded);
        bytes.push_back(std::move(encoded));
    }
    // All lines go out together as one text body addressed to the room, and the entry is then
    // cleared and given back the focus.
    SendBody(state_.RoomName, TextBody(chatMail_.LocalName, bytes));
    Mm_Send->clear();
    Mm_Send->setFocus();
}

void TFrm_Chat::Btn_ColorClick(QObject*)
{
    // The dialog opens at the current colour. Cancelling keeps color_, and an accepted dialog
    // without a valid selected colour falls back to its current colour. The swatch is refilled
    // either way.
    CD_Color->setCurrentColor(color_);
    if (CD_Color->exec() == QDialog::Accepted)
        color_ = CD_Color->selectedColor().isValid() ? CD_Color->selectedColor() : CD_Color->currentColor();
    Img_Color->Fill(color_);
}

void TFrm_Chat::Img_DrawMouseDown(DrawImage::Button button, int x, int y)
{
    whiteboard_.MouseDown(ToMouseButton(button), x, y);
    if (button == DrawImage::Button::Left) {
        // The first move of a drag removes the rubber band of no size at the press point, which was
        // never drawn; our canvas draws a figure of no size as a dot, so that removal would leave a
        // dot behind. Drawing the band of no size at the press gives the first move its pair.
        const DrawOptions options = ReadDrawOptions();
        if (options.Tool == Line || options.Tool == Rect || options.Tool == Circle)
            whiteboard_.DrawFigure(options.Tool, options.PenColor, options.PenWidth, x, y, x, y, false);
    }
    Img_Draw->update();
}

void TFrm_Chat::Img_DrawMouseMove(int x, int y)
{
    whiteboard_.MouseMove(x, y);
    Img_Draw->update();
}

void TFrm_Chat::Img_DrawMouseUp(DrawImage::Button button, int x, int y)
{
    whiteboard_.MouseUp(ToMouseButton(button), x, y);
    Img_Draw->update();
}

// Each check overrides the one before it. The exclusive groups keep exactly one pen and one tool
// checked, so only one check in each set applies. The Tool values are the DrawTool numbers 0 to 4
// that travel in the commands.
DrawOptions TFrm_Chat::ReadDrawOptions() const
{
    DrawOptions options;
    if (SB_Pen1->isChecked())
        options.PenWidth = 1;
    if (SB_Pen2->isChecked())
        options.PenWidth = 2;
    if (SB_Pen3->isChecked())
        options.PenWidth = 3;
    if (SB_FreeLine->isChecked())
        options.Tool = FreeLine;
    if (SB_Line->isChecked())
        options.Tool = Line;
    if (SB_Rect->isChecked())
        options.Tool = Rect;
    if (SB_Circle->isChecked())
        options.Tool = Circle;
    if (SB_Erase->isChecked())
        options.Tool = Erase;
    // Packed as 0x00BBGGRR; the starting black gives 0.
    options.PenColor = ToColorRef(color_);
    return options;
}

void TFrm_Chat::UpdateControls()
{
    const bool inRoom = state_.Connected == 1;
    for (QAction* action : {Mn_Disconnect})
        action->setEnabled(inRoom);
    // Outside a room the drawing area and the option buttons are disabled, so drawing cannot
    // start. SB_LogClear, SB_DrawClear and their menu items stay enabled in both states.
    for (QWidget* widget : std::initializer_list<QWidget*> {SB_Disconnect, Btn_Send, Mm_Log, SB_Pen1, SB_Pen2,
             SB_Pen3, SB_FreeLine, SB_Line, SB_Rect, SB_Circle, SB_Erase, Btn_Color, Img_Draw})
        widget->setEnabled(inRoom);
    Mn_Connect->setEnabled(!inRoom);
    SB_Connect->setEnabled(!inRoom);
}

void TFrm_Chat::ResetViews()
{
    members_->Clear();
    // Fills the clip rectangle with white (ColorWhite, 16777215). This clears only the local
    // picture and sends nothing.
    canvas_.SetBrushColor(ColorWhite);
    canvas_.FillClipRect();
    Img_Draw->update();
    // color_ carries over between connections, so the swatch shows the last confirmed colour.
    Img_Color->Fill(color_);
}
