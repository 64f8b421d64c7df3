#include "kelbo_ui.h"

#include <QFontDatabase>
#include <QStringList>

#include <utility>

namespace KelboUi {

namespace {

MessageBoxHook& Hook()
{
    static MessageBoxHook hook;
    return hook;
}

} // namespace

QFont FormFont()
{
    // The design's gothic first; where it is missing, the Japanese sans faces a Linux desktop has.
    static const QStringList candidates = {QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
        QStringLiteral("Noto Sans CJK JP"), QStringLiteral("IPAPGothic"), QStringLiteral("IPAexGothic"),
        QStringLiteral("VL PGothic"), QStringLiteral("TakaoPGothic")};
    QStringList installed;
    const QStringList families = QFontDatabase::families();
    for (const QString& name : candidates)
        if (families.contains(name))
            installed << name;
    QFont font;
    // Every candidate stays in the list as a fallback, so a Japanese text never shows as boxes while
    // any of them is present, even when the first choice lacks a glyph.
    font.setFamilies(installed.isEmpty() ? candidates : installed + candidates);
    font.setPixelSize(12);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

void SetMessageBoxHook(MessageBoxHook hook)
{
    Hook() = std::move(hook);
}

void ShowMessageBox(QWidget* owner, QMessageBox::Icon icon, const QString& caption, const QString& text)
{
    if (Hook()) {
        Hook()(owner, icon, caption, text);
        return;
    }
    QMessageBox box(icon, caption, text, QMessageBox::Ok, owner);
    box.exec();
}

void ShowLocalError(QWidget* owner, const QString& text)
{
    ShowMessageBox(owner, QMessageBox::Warning, LocalErrorCaption, text);
}

} // namespace KelboUi
