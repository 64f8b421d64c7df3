#pragma once

#include "chattypes.h"
#include "iconlistview.h"
#include "kelbo_widgets.h"
#include "netplatform.h"
#include "rastercanvas.h"
#include "roomrules.h"
#include "whiteboard.h"

#include <QColor>
#include <QMainWindow>
#include <QPixmap>

#include <array>
#include <memory>

class QAction;
class QButtonGroup;
class QColorDialog;
class QDialog;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QToolButton;
class vrNetMail;

// The program's main window Frm_Chat: the room state, the commands to enter and leave a room, to send
// a message, edit the entry and clear the log, the log and the member list, and the shared drawing
// area. It is the window that the chat slot notifies (message WmUser + 20), and it applies the room
// rules to what arrives.
class TFrm_Chat : public QMainWindow, public ChatRoom, public NotifyWindow {
public:
    static constexpr int ClientWidthPx = 392;
    static constexpr int ClientHeightPx = 434;
    static constexpr int SysNotifyOffset = 10;
    static constexpr int ChatNotifyOffset = 20;
    static constexpr unsigned ChatMailMessage = WmUser + ChatNotifyOffset;

    // The endpoints are borrowed: the program keeps them alive longer than the window is in use.
    TFrm_Chat(vrNetMail& sysMail, vrNetMail& chatMail, QWidget* parent = nullptr);
    ~TFrm_Chat() override;

    // The connection dialog, shown modally by Mn_ConnectClick; its notify side receives the control
    // slot's messages from FormShow on. Both are borrowed.
    void SetConnectionDialog(QDialog* dialog, NotifyWindow* dialogWindow);
    // The about box, shown modally by Mn_InfomationClick. Borrowed.
    void SetInfoDialog(QDialog* dialog);

    // The four status pictures of IL_Icon, indexed by the status icon index.
    const std::array<QPixmap, 4>& StatusIcons() const { return IL_Icon; }

    // ChatRoom: what the room rules work on.
    RoomState& State() override { return state_; }
    NamedIconList& Members() override { return *members_; }
    void AppendLog(const std::string& line) override;
    MailEndpoint& Chat() override;
    void LeaveRoom() override { Mn_DisconnectClick(nullptr); }
    void ShowHostLeft() override;
    void ClearDrawing() override { Mn_DrawClearClick(nullptr); }
    void ApplyDrawCommand(const DrawCommand& command) override;

    // NotifyWindow: the message WmUser + 20 runs OnChatMail; other messages are not ours.
    long SendMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;

    // The window's operations; sender is the control that started one, or null when called directly.
    void FormShow();
    void FormClose();
    void Mn_ConnectClick(QObject* sender);
    void Mn_DisconnectClick(QObject* sender);
    void Mn_ExitClick(QObject* sender);
    void Mn_CopyClick(QObject* sender);
    void Mn_CutClick(QObject* sender);
    void Mn_PastClick(QObject* sender);
    void Mn_LogClearClick(QObject* sender);
    void Mn_DrawClearClick(QObject* sender);
    void Mn_InfomationClick(QObject* sender);
    void Mm_SendChange(QObject* sender);
    void Btn_SendClick(QObject* sender);
    void Btn_ColorClick(QObject* sender);
    void Img_DrawMouseDown(DrawImage::Button button, int x, int y);
    void Img_DrawMouseMove(int x, int y);
    void Img_DrawMouseUp(DrawImage::Button button, int x, int y);
    void UpdateControls();
    void ResetViews();
    void OnChatMail();

    // The options as the buttons and the colour dialog hold them now.
    DrawOptions ReadDrawOptions() const;
    // CD_Color's colour: the last one confirmed in the dialog (black at start).
    QColor Color() const { return color_; }
    const RasterCanvas& Canvas() const { return canvas_; }
    const Whiteboard& Board() const { return whiteboard_; }

    // The controls, by the names the window's code and its tests use.
    QWidget* CoolBar1 = nullptr;
    QToolButton* SB_Connect = nullptr;
    QToolButton* SB_Disconnect = nullptr;
    QToolButton* SB_Exit = nullptr;
    QToolButton* SB_Copy = nullptr;
    QToolButton* SB_Cut = nullptr;
    QToolButton* SB_Past = nullptr;
    QToolButton* SB_LogClear = nullptr;
    QToolButton* SB_DrawClear = nullptr;
    QToolButton* SB_Infomation = nullptr;
    SendMemo* Mm_Send = nullptr;
    QPushButton* Btn_Send = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    LogMemo* Mm_Log = nullptr;
    QListWidget* LV_Member = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QFrame* Bevel1 = nullptr;
    DrawImage* Img_Draw = nullptr;
    QLabel* Label1 = nullptr;
    QToolButton* SB_Pen1 = nullptr;
    QToolButton* SB_Pen2 = nullptr;
    QToolButton* SB_Pen3 = nullptr;
    QToolButton* SB_FreeLine = nullptr;
    QToolButton* SB_Line = nullptr;
    QToolButton* SB_Rect = nullptr;
    QToolButton* SB_Circle = nullptr;
    QToolButton* SB_Erase = nullptr;
    QButtonGroup* PenGroup = nullptr;
    QButtonGroup* ToolGroup = nullptr;
    ColorSwatch* Img_Color = nullptr;
    QFrame* Bevel2 = nullptr;
    QPushButton* Btn_Color = nullptr;
    QColorDialog* CD_Color = nullptr;
    std::array<QPixmap, 4> IL_Icon;

    QAction* Mn_Connect = nullptr;
    QAction* Mn_Disconnect = nullptr;
    QAction* N3 = nullptr;
    QAction* Mn_Exit = nullptr;
    QAction* Mn_Copy = nullptr;
    QAction* Mn_Cut = nullptr;
    QAction* Mn_Past = nullptr;
    QAction* N4 = nullptr;
    QAction* Mn_LogClear = nullptr;
    QAction* Mn_DrawClear = nullptr;
    QAction* Mn_Help = nullptr;
    QAction* Mn_Infomation = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void BuildMenu();
    void BuildToolBar(QWidget* client);
    void BuildChatControls(QWidget* client);
    void BuildDrawControls(QWidget* client);
    QToolButton* SpeedButton(QWidget* parent, const QString& picture, const QString& hint, int x, int y);
    void SendBody(const std::string& target, const std::string& body);

    vrNetMail& sysMail_;
    vrNetMail& chatMail_;
    QDialog* settingDialog_ = nullptr;
    NotifyWindow* settingWindow_ = nullptr;
    QDialog* infoDialog_ = nullptr;
    RoomState state_;
    std::unique_ptr<IconListView> members_;
    RasterCanvas canvas_;
    Whiteboard whiteboard_;
    QColor color_ = Qt::black;
    bool formShown_ = false;
};
