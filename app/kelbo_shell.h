#pragma once

#include "netplatform.h"

#include <QApplication>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TFrm_Chat;
class TFrm_Info;
class TFrm_Setting;
class vrNetMail;

// What the program says about itself.
namespace KelboProgram {
inline const QString Title = QStringLiteral("Kelbo for Windows95"); // task bar name, message box caption
inline const QString HelpFile = QStringLiteral("kelbo.hlp"); // registered only; nothing opens it
inline const QString Version = QStringLiteral("0.8.0.4");
inline const QString ProductName = QStringLiteral("Kelbo for Windows95");
inline const QString Description = QStringLiteral("フリーソフト");

// The line `kelbo --version` prints: product name, version and description.
QString VersionLine();
// Sets the application object's name, version, title, help file, product name, description and icon.
void Configure(QApplication& app);
// Whether Qt can open a window here. False with a one-line reason when no display is set and no
// platform that needs none was chosen; checked before the application object exists.
bool DisplayAvailable(std::string* reason);
} // namespace KelboProgram

// The application object: an exception that escapes an event handler is not let through Qt (which
// cannot carry it): it is shown in a message box with the application's title, and the program goes on.
class KelboApplication : public QApplication {
public:
    KelboApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// The program's objects in their order of life: the endpoints SysMail, then ChatMail, exist before
// the windows Frm_Chat, Frm_Setting, Frm_Info, and go before them, ChatMail first.
class KelboShell {
public:
    // Constructs SysMail, then ChatMail, on the platform (borrowed; it outlives the shell).
    explicit KelboShell(const NetPlatform& platform);
    // Leaves a room the main window is still in, destroys ChatMail, then SysMail, then the windows.
    ~KelboShell();
    KelboShell(const KelboShell&) = delete;
    KelboShell& operator=(const KelboShell&) = delete;

    // Creates Frm_Chat, Frm_Setting and Frm_Info in this order, all hidden, and wires them together.
    void CreateWindows();

    // Declared before the endpoints so that they are destroyed after them.
    std::unique_ptr<TFrm_Chat> Frm_Chat;
    std::unique_ptr<TFrm_Setting> Frm_Setting;
    std::unique_ptr<TFrm_Info> Frm_Info;
    std::unique_ptr<vrNetMail> SysMail;
    std::unique_ptr<vrNetMail> ChatMail;
    // Object names of the windows in the order they were created.
    std::vector<QString> CreationOrder;
};

// Start-up, the event loop and shut-down: the shell, its windows, Frm_Chat shown, the loop until it
// closes. inLoop, when given, runs once from inside the loop (for tests). An exception that escapes
// start-up or the loop is shown once in a message box with the program's title; the result is 0.
int RunProgram(
    KelboApplication& app, const NetPlatform& platform, const std::function<void(KelboShell&)>& inLoop = {});
