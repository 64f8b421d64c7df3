#pragma once

#include "chattypes.h"
#include "iconlistview.h"
#include "netplatform.h"
#include "statusquery.h"

#include <QDialog>
#include <QPixmap>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class vrNetMail;

// The connection dialog Frm_Setting: the user chooses to host a room or to join one; the computers of
// the network are listed with their status, learnt by broadcasting "?Cond" on the control slot. It
// also answers every status query that reaches the control slot, shown or hidden, since SysMail's
// notification (WM_USER + 10) comes here.
class TFrm_Setting : public QDialog, public NotifyWindow, public StatusDialog {
public:
    static constexpr int SysMailNotifyOffset = 10;
    static constexpr unsigned SysMailMessage = WmUser + SysMailNotifyOffset; // 1034
    static constexpr int ClientWidthPx = 268;
    static constexpr int ClientHeightPx = 294;
    static constexpr int FontPixelSize = 12;

    // Shows a warning to the user; the default is a modal message box owned by the dialog.
    using WarningHook = std::function<void(const QString& caption, const QString& text)>;

    // chatState and sysMail are borrowed and must outlive the dialog; the status icons (the chat
    // window's IL_Icon, 16 x 16 each) are copied. The dialog starts hidden.
    TFrm_Setting(RoomState& chatState, const std::array<QPixmap, 4>& statusIcons, vrNetMail& sysMail,
        QWidget* parent = nullptr);
    ~TFrm_Setting() override;

    // Takes SysMail's notification synchronously; every other message is ignored (result 0).
    long SendMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;

    ChatRole CurrentRole() const override;
    // Read from the radio buttons each time: host while RB_Host is checked.
    DialogMode Mode() const override;
    NamedIconList& Computers() override;
    MailEndpoint& Sys() override;

    // Replaces the warning box, so tests can record warnings without a modal loop; an empty hook
    // restores the message box.
    void SetWarningHook(WarningHook hook);

    // Fills the legend pictures from the status icons; run once by the constructor.
    void FormCreate();
    // Prepares each showing: outcome reset, host mode, a fresh list and query, notification here.
    void FormShow();
    // Ends the dialog with the choice (host: own name; guest: the selected computer).
    void Btn_ConnectClick();
    // Ends the dialog without a choice.
    void Btn_CancelClick();
    void Btn_SearchClick();
    void RB_HostClick();
    void RB_GuestClick();
    // Enables Btn_Connect when an item is selected; never disables it.
    void LV_NetworkClick();

    // The form's controls, named as in the layout; owned by the dialog.
    QGroupBox* GroupBox1 = nullptr;
    QRadioButton* RB_Host = nullptr;
    QRadioButton* RB_Guest = nullptr;
    QPushButton* Btn_Search = nullptr;
    QListWidget* LV_Network = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Image2 = nullptr;
    QLabel* Image3 = nullptr;
    QLabel* Image4 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QPushButton* Btn_Connect = nullptr;
    QPushButton* Btn_Cancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RefreshNetworkList();
    void OnSysMail();
    void Warn(const QString& text);

    RoomState& chatState_;
    const std::array<QPixmap, 4> statusIcons_;
    vrNetMail& sysMail_;
    std::unique_ptr<IconListView> computers_;
    WarningHook warningHook_;
};
