/*
 * Builds the about box: a sunken panel holding the program picture and four text labels at fixed
 * pixel positions, and below it a default OK button that closes the box. It then places the
 * fixed-size window in the middle of the primary screen.
 */
#include "kelbo_info.h"

#include "kelbo_ui.h"
#include "kelboresources.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace {

// Creates a child label at (x, y), sized to fit its text; the parent widget owns it and deletes
// it.
QLabel* PlacedLabel(QWidget* parent, const char* name, const QString& text, int x, int y)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(x, y);
    label->adjustSize();
    return label;
}

} // namespace

TFrm_Info::TFrm_Info(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Frm_Info"));
    setWindowTitle(QStringLiteral("情報ダイアログ"));
    // With CustomizeWindowHint, only the listed hints show, so the title bar has no minimize or
    // maximize button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowCloseButtonHint);
    setFont(KelboUi::FormFont());
    setModal(true);
    // 212 x 118 fits the panel, whose right edge is at 8 + 193 = 201, and the OK button, whose
    // bottom is at 88 + 25 = 113.
    setFixedSize(ClientWidthPx, ClientHeightPx);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Bevel1->setGeometry(8, 8, 193, 73);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(KelboResources::Picture(QStringLiteral("kelbo")));
    Image1->move(16, 16);
    Image1->adjustSize(); // the picture decides the size, 32 x 32

    Label1 = PlacedLabel(this, "Label1", QStringLiteral("Kelbo for Windows95"), 64, 16);
    Label2 = PlacedLabel(this, "Label2", QStringLiteral("Ver 0.80"), 80, 40);
    Label3 = PlacedLabel(this, "Label3", QStringLiteral("1998.05.02"), 136, 40);
    Label4 = PlacedLabel(this, "Label4", QStringLiteral("(c) Kelbo"), 144, 56);

    Btn_OK = new QPushButton(QStringLiteral("OK"), this);
    Btn_OK->setObjectName(QStringLiteral("Btn_OK"));
    Btn_OK->setGeometry(64, 88, 75, 25);
    Btn_OK->setDefault(true);
    connect(Btn_OK, &QPushButton::clicked, this, [this] { Btn_OKClick(); });

    // Centers the window's rectangle on the screen's available area, which leaves out task bars.
    // With no primary screen, Qt's default placement stands.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

TFrm_Info::~TFrm_Info() = default;

void TFrm_Info::Btn_OKClick()
{
    close();
}
