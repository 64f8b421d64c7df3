#include "kelbo_shell.h"

#include "kelbo.h"
#include "kelbo_info.h"
#include "kelbo_set.h"
#include "kelbo_ui.h"
#include "kelboresources.h"
#include "vrnetmail.h"

#include <QMessageBox>
#include <QTimer>

#include <cstdlib>
#include <exception>

namespace KelboProgram {

QString VersionLine()
{
    return ProductName + QLatin1Char(' ') + Version + QStringLiteral(" (") + Description + QLatin1Char(')');
}

void Configure(QApplication& app)
{
    QCoreApplication::setApplicationName(QStringLiteral("kelbo"));
    QCoreApplication::setApplicationVersion(Version);
    QCoreApplication::setOrganizationName(QStringLiteral("Kelbo"));
    // The title is kept as a property, not the display name: Qt would append a display name to every
    // window caption, and the main window's caption is exactly "Frm_Chat".
    app.setProperty("applicationTitle", Title);
    app.setProperty("helpFile", HelpFile);
    app.setProperty("productName", ProductName);
    app.setProperty("fileDescription", Description);
    QGuiApplication::setDesktopFileName(QStringLiteral("kelbo"));
    QApplication::setWindowIcon(KelboResources::ProgramIcon());
}

bool DisplayAvailable(std::string* reason)
{
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    if (set("QT_QPA_PLATFORM")) {
        const std::string platform = std::getenv("QT_QPA_PLATFORM");
        // These two need a display server; every other platform plugin brings its own screen.
        const bool needsX = platform.rfind("xcb", 0) == 0;
        const bool needsWayland = platform.rfind("wayland", 0) == 0;
        if (needsX && !set("DISPLAY")) {
            *reason = "kelbo: no X display: DISPLAY is not set";
            return false;
        }
        if (needsWayland && !set("WAYLAND_DISPLAY")) {
            *reason = "kelbo: no Wayland display: WAYLAND_DISPLAY is not set";
            return false;
        }
        return true;
    }
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY")) {
        *reason = "kelbo: no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
        return false;
    }
    return true;
}

} // namespace KelboProgram

namespace {

void ShowEscaped(const QString& message)
{
    KelboUi::ShowMessageBox(nullptr, QMessageBox::Critical, KelboProgram::Title, message);
}

} // namespace

KelboApplication::KelboApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool KelboApplication::notify(QObject* receiver, QEvent* event)
{
    // Qt cannot carry an exception through its event loop, so it stops here: shown to the user once,
    // and the program goes on with the next event.
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowEscaped(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowEscaped(QStringLiteral("unknown exception"));
    }
    return false;
}

KelboShell::KelboShell(const NetPlatform& platform)
    : SysMail(std::make_unique<vrNetMail>(platform))
    , ChatMail(std::make_unique<vrNetMail>(platform))
{
}

KelboShell::~KelboShell()
{
    // The leave body goes out while the chat endpoint still exists, however the loop ended.
    if (Frm_Chat)
        Frm_Chat->FormClose();
    ChatMail.reset();
    SysMail.reset();
    Frm_Info.reset();
    Frm_Setting.reset();
    Frm_Chat.reset();
}

void KelboShell::CreateWindows()
{
    Frm_Chat = std::make_unique<TFrm_Chat>(*SysMail, *ChatMail);
    CreationOrder.push_back(Frm_Chat->objectName());
    Frm_Setting = std::make_unique<TFrm_Setting>(Frm_Chat->State(), Frm_Chat->StatusIcons(), *SysMail);
    if (Frm_Setting->objectName().isEmpty())
        Frm_Setting->setObjectName(QStringLiteral("Frm_Setting"));
    CreationOrder.push_back(Frm_Setting->objectName());
    Frm_Info = std::make_unique<TFrm_Info>();
    CreationOrder.push_back(Frm_Info->objectName());
    Frm_Chat->SetConnectionDialog(Frm_Setting.get(), Frm_Setting.get());
    Frm_Chat->SetInfoDialog(Frm_Info.get());
}

int RunProgram(
    KelboApplication& app, const NetPlatform& platform, const std::function<void(KelboShell&)>& inLoop)
{
    QString failure;
    try {
        KelboShell shell(platform);
        shell.CreateWindows();
        shell.Frm_Chat->show();
        if (inLoop)
            QTimer::singleShot(0, &app, [&shell, &inLoop] { inLoop(shell); });
        // The loop ends when the last window closes, which is the main window: the dialogs are only
        // ever shown modally from it.
        app.exec();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown exception");
    }
    if (!failure.isEmpty())
        ShowEscaped(failure);
    return 0;
}
