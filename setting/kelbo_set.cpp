#include "kelbo_set.h"

#include "cp932.h"
#include "kelbo_ui.h"
#include "vrnetmail.h"

#include <QByteArray>
#include <QEvent>
#include <QFont>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>

#include <algorithm>

namespace {

constexpr int StatusIconSizePx = 16;

} // namespace

// --- TFrm_Setting ---

TFrm_Setting::TFrm_Setting(
    RoomState& chatState, const std::array<QPixmap, 4>& statusIcons, vrNetMail& sysMail, QWidget* parent)
    : QDialog(parent,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowCloseButtonHint)
    , chatState_(chatState)
    , statusIcons_(statusIcons)
    , sysMail_(sysMail)
{
    setObjectName(QStringLiteral("Frm_Setting"));
    setWindowTitle(QStringLiteral("Kelbo 接続画面"));
    setFont(KelboUi::FormFont());
    setFixedSize(ClientWidthPx, ClientHeightPx);
    setSizeGripEnabled(false);

    GroupBox1 = new QGroupBox(QStringLiteral("接続方法の選択"), this);
    GroupBox1->setGeometry(8, 16, 161, 273);
    GroupBox1->setStyleSheet(KelboUi::GroupBoxStyle);

    RB_Host = new QRadioButton(QStringLiteral("ホスト接続"), GroupBox1);
    RB_Host->setGeometry(24, 24, 113, 17);
    RB_Host->setChecked(true);

    RB_Guest = new QRadioButton(QStringLiteral("ゲスト接続"), GroupBox1);
    RB_Guest->setGeometry(24, 48, 113, 17);

    Btn_Search = new QPushButton(QStringLiteral("再検出"), GroupBox1);
    Btn_Search->setGeometry(80, 80, 75, 25);

    LV_Network = new QListWidget(GroupBox1);
    LV_Network->setGeometry(8, 112, 145, 153);
    // A small-icon view: 16 x 16 icons with the caption beside them, laid out in rows that wrap.
    LV_Network->setViewMode(QListView::ListMode);
    LV_Network->setFlow(QListView::LeftToRight);
    LV_Network->setWrapping(true);
    LV_Network->setResizeMode(QListView::Adjust);
    LV_Network->setMovement(QListView::Static);
    LV_Network->setIconSize(QSize(StatusIconSizePx, StatusIconSizePx));
    LV_Network->setSpacing(1);
    LV_Network->setSelectionMode(QAbstractItemView::SingleSelection);
    LV_Network->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LV_Network->setFocusPolicy(Qt::ClickFocus);
    LV_Network->viewport()->installEventFilter(this);
    computers_ = std::make_unique<IconListView>(*LV_Network, statusIcons_);

    const std::array<QLabel**, 4> images {&Image1, &Image2, &Image3, &Image4};
    for (std::size_t k = 0; k < images.size(); ++k) {
        *images[k] = new QLabel(this);
        (*images[k])->setGeometry(176, 24 + 24 * static_cast<int>(k), StatusIconSizePx, StatusIconSizePx);
    }

    struct LabelSpec {
        QLabel** label;
        const char16_t* caption;
        int left, top, width, height;
    };
    const std::array<LabelSpec, 4> labels {{
        {&Label1, u"通信不可", 200, 26, 48, 12},
        {&Label2, u"通信可", 200, 50, 36, 12},
        {&Label3, u"ｹﾞｽﾄ接続中", 200, 74, 61, 12},
        {&Label4, u"ﾎｽﾞﾄ接続中", 200, 98, 61, 12},
    }};
    for (const LabelSpec& spec : labels) {
        *spec.label = new QLabel(QString::fromUtf16(spec.caption), this);
        (*spec.label)->setGeometry(spec.left, spec.top, spec.width, spec.height);
    }

    Btn_Connect = new QPushButton(QStringLiteral("接続"), this);
    Btn_Connect->setGeometry(184, 232, 75, 25);
    Btn_Connect->setEnabled(false);

    Btn_Cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    Btn_Cancel->setGeometry(184, 264, 75, 25);

    // Tab order: the group's controls (RB_Host, RB_Guest, Btn_Search), then Connect, then Cancel.
    setTabOrder(RB_Host, RB_Guest);
    setTabOrder(RB_Guest, Btn_Search);
    setTabOrder(Btn_Search, Btn_Connect);
    setTabOrder(Btn_Connect, Btn_Cancel);

    // A radio button's click handler runs whenever it becomes checked, by the user or by the program
    // (FormShow checks RB_Host), so it hangs on toggled rather than clicked.
    connect(RB_Host, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked)
            RB_HostClick();
    });
    connect(RB_Guest, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked)
            RB_GuestClick();
    });
    connect(Btn_Search, &QPushButton::clicked, this, [this] { Btn_SearchClick(); });
    connect(Btn_Connect, &QPushButton::clicked, this, [this] { Btn_ConnectClick(); });
    connect(Btn_Cancel, &QPushButton::clicked, this, [this] { Btn_CancelClick(); });

    FormCreate();
}

TFrm_Setting::~TFrm_Setting() = default;

long TFrm_Setting::SendMessage(unsigned message, std::uintptr_t, std::intptr_t)
{
    if (message == SysMailMessage)
        OnSysMail();
    return 0;
}

ChatRole TFrm_Setting::CurrentRole() const
{
    return chatState_.Role;
}

DialogMode TFrm_Setting::Mode() const
{
    return RB_Host->isChecked() ? DialogMode::Host : DialogMode::Guest;
}

NamedIconList& TFrm_Setting::Computers()
{
    return *computers_;
}

MailEndpoint& TFrm_Setting::Sys()
{
    return sysMail_;
}

void TFrm_Setting::SetWarningHook(WarningHook hook)
{
    warningHook_ = std::move(hook);
}

void TFrm_Setting::FormCreate()
{
    const std::array<QLabel*, 4> images {Image1, Image2, Image3, Image4};
    for (std::size_t k = 0; k < images.size(); ++k) {
        QPixmap picture(StatusIconSizePx, StatusIconSizePx);
        picture.fill(Qt::transparent);
        const QPixmap& icon = statusIcons_[k];
        if (!icon.isNull()) {
            // The legend shows each icon at the image list's size, whatever size it was handed in.
            picture = icon.scaled(
                StatusIconSizePx, StatusIconSizePx, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        images[k]->setPixmap(picture);
    }
}

void TFrm_Setting::FormShow()
{
    chatState_.Connected = 0;
    chatState_.Role = ChatRole::Ready;
    // Checking RB_Host after a showing left in guest mode runs RB_HostClick (one refresh) before the
    // refresh below, so such a showing broadcasts the query twice.
    RB_Host->setChecked(true);
    RefreshNetworkList();
    sysMail_.SetNotify(SysMailNotifyOffset, this);
}

void TFrm_Setting::RefreshNetworkList()
{
    Btn_Connect->setEnabled(false);
    computers_->Clear();
    if (!sysMail_.Enumerate()) {
        Warn(QStringLiteral("ネットワークが見つかりません"));
        return;
    }
    if (Mode() == DialogMode::Host) {
        Btn_Connect->setEnabled(true);
        for (const std::string& name : sysMail_.ComputerNames)
            computers_->Append(name, IconNone);
    }
    sysMail_.Send("*", StatusQueryBody);
}

void TFrm_Setting::Btn_ConnectClick()
{
    const QList<QListWidgetItem*> selected = LV_Network->selectedItems();
    if (Mode() == DialogMode::Guest && selected.isEmpty())
        return;
    chatState_.Connected = 1;
    if (Mode() == DialogMode::Host) {
        chatState_.Role = ChatRole::Host;
        chatState_.RoomName = sysMail_.LocalName;
    } else {
        chatState_.Role = ChatRole::Guest;
        // The room's name is the host's computer name as it came from the network, byte for byte,
        // not the decoded caption: a name that does not decode must still name the right slot.
        const QByteArray raw = selected.front()->data(IconListView::RawNameRole).toByteArray();
        chatState_.RoomName.assign(raw.constData(), static_cast<std::size_t>(raw.size()));
    }
    accept();
}

void TFrm_Setting::Btn_CancelClick()
{
    chatState_.Connected = 0;
    chatState_.Role = ChatRole::Ready;
    reject();
}

void TFrm_Setting::Btn_SearchClick()
{
    RefreshNetworkList();
}

void TFrm_Setting::RB_HostClick()
{
    RefreshNetworkList();
}

void TFrm_Setting::RB_GuestClick()
{
    RefreshNetworkList();
}

void TFrm_Setting::LV_NetworkClick()
{
    if (!LV_Network->selectedItems().isEmpty())
        Btn_Connect->setEnabled(true);
}

void TFrm_Setting::OnSysMail()
{
    ::OnSysMail(*this);
}

void TFrm_Setting::Warn(const QString& text)
{
    if (warningHook_) {
        warningHook_(KelboUi::LocalErrorCaption, text);
        return;
    }
    KelboUi::ShowLocalError(this, text);
}

void TFrm_Setting::showEvent(QShowEvent* event)
{
    // A spontaneous show is the window system restoring the window, not a new showing.
    if (!event->spontaneous()) {
        if (const QScreen* screen = this->screen()) {
            const QRect available = screen->availableGeometry();
            move(available.center() - QPoint(width() / 2, height() / 2));
        }
        FormShow();
    }
    QDialog::showEvent(event);
}

bool TFrm_Setting::eventFilter(QObject* watched, QEvent* event)
{
    // The list view's click is a mouse click anywhere in it, item or not; the selection is already
    // made by the press when the release arrives.
    if (watched == LV_Network->viewport() && event->type() == QEvent::MouseButtonRelease)
        LV_NetworkClick();
    return QDialog::eventFilter(watched, event);
}
