#pragma once

#include <QFont>
#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

// Small pieces the program's windows share: the form font, the group box look and the message boxes.
namespace KelboUi {

// Caption of every warning box of the windows.
inline const QString LocalErrorCaption = QStringLiteral("ローカルエラー");

// The windows' font: a Japanese proportional gothic 12 pixels high, the closest one installed.
QFont FormFont();

// The group boxes' look: the frame runs through the middle of the caption, as the controls' places
// assume: they start 16 pixels below the box's top, which a caption above the frame (the look of some
// styles with a 12-pixel Japanese face about 17 pixels high) would overlap.
inline const QString GroupBoxStyle
    = QStringLiteral("QGroupBox { border: 2px groove palette(mid); margin-top: 6px; }"
                     "QGroupBox::title { subcontrol-origin: margin; left: 6px; padding: 0 2px; }");

// Shows a modal message box owned by owner with one OK button. A test can set a hook that takes the
// box instead (and so never blocks); an empty hook restores the real box.
using MessageBoxHook = std::function<void(
    QWidget* owner, QMessageBox::Icon icon, const QString& caption, const QString& text)>;
void SetMessageBoxHook(MessageBoxHook hook);
void ShowMessageBox(QWidget* owner, QMessageBox::Icon icon, const QString& caption, const QString& text);

// The warning box of the windows: caption "ローカルエラー", a warning icon and OK.
void ShowLocalError(QWidget* owner, const QString& text);

} // namespace KelboUi
