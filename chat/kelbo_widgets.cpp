#include "kelbo_widgets.h"

#include "cp932.h"
#include "rastercanvas.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <algorithm>

namespace {

bool IsCopyKey(const QKeyEvent* e)
{
    return e->matches(QKeySequence::Copy);
}

} // namespace

// --- SendMemo ---

SendMemo::SendMemo(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] { CheckChange(); });
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        if (!reverting_ && toPlainText() == accepted_)
            acceptedCursor_ = textCursor().position();
    });
}

void SendMemo::CheckChange()
{
    if (reverting_)
        return;
    const QString text = toPlainText();
    if (text.size() <= MaxChars && Cp932::CanEncode(text)) {
        accepted_ = text;
        acceptedCursor_ = textCursor().position();
        return;
    }
    // Whatever path brought the character in (a key, an input method, a drop), the entry goes back
    // to its last text that could be sent.
    reverting_ = true;
    setPlainText(accepted_);
    QTextCursor cursor = textCursor();
    cursor.setPosition(std::min(acceptedCursor_, static_cast<int>(accepted_.size())));
    setTextCursor(cursor);
    reverting_ = false;
}

bool SendMemo::canInsertFromMimeData(const QMimeData* source) const
{
    return source->hasText();
}

void SendMemo::insertFromMimeData(const QMimeData* source)
{
    if (!source->hasText())
        return;
    QString text = source->text();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (!Cp932::CanEncode(text))
        return; // a paste that cannot be sent is refused whole rather than sent as substitutes
    const QTextCursor cursor = textCursor();
    const int room = MaxChars
        - static_cast<int>(toPlainText().size() - (cursor.selectionEnd() - cursor.selectionStart()));
    if (room <= 0)
        return;
    // Like a limited edit control, a paste takes as much as fits.
    insertPlainText(text.left(room));
}

QStringList SendMemo::VisualLines() const
{
    QStringList lines;
    QTextDocument* doc = document();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        const bool last = !block.next().isValid();
        const QString text = block.text();
        if (last && text.isEmpty())
            break;
        // Asking the layout for the block's extent makes it lay the block out at the entry's width.
        doc->documentLayout()->blockBoundingRect(block);
        const QTextLayout* layout = block.layout();
        if (layout == nullptr || layout->lineCount() == 0) {
            lines << text;
            continue;
        }
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            lines << text.mid(line.textStart(), line.textLength());
        }
    }
    return lines;
}

// --- LogMemo ---

LogMemo::LogMemo(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::ClickFocus);
    setUndoRedoEnabled(false);
}

bool LogMemo::event(QEvent* e)
{
    // Not accepting the override lets the window's copy shortcut take the key.
    if (e->type() == QEvent::ShortcutOverride && IsCopyKey(static_cast<QKeyEvent*>(e))) {
        e->ignore();
        return true;
    }
    return QPlainTextEdit::event(e);
}

void LogMemo::keyPressEvent(QKeyEvent* e)
{
    // Reached only when the window's copy command is disabled: then the key does nothing here.
    if (IsCopyKey(e)) {
        e->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

// --- DrawImage ---

DrawImage::DrawImage(const RasterCanvas& canvas, QWidget* parent)
    : QWidget(parent)
    , canvas_(canvas)
{
    setCursor(Qt::UpArrowCursor);
    // Moves without a button reach the handler too: a drag whose release was lost goes on drawing.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void DrawImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, canvas_.Image());
}

namespace {

bool ToButton(Qt::MouseButton qt, DrawImage::Button* out)
{
    switch (qt) {
    case Qt::LeftButton:
        *out = DrawImage::Button::Left;
        return true;
    case Qt::RightButton:
        *out = DrawImage::Button::Right;
        return true;
    case Qt::MiddleButton:
        *out = DrawImage::Button::Middle;
        return true;
    default:
        return false;
    }
}

} // namespace

void DrawImage::mousePressEvent(QMouseEvent* e)
{
    Button button;
    if (OnMouseDown && ToButton(e->button(), &button))
        OnMouseDown(button, e->position().toPoint().x(), e->position().toPoint().y());
    e->accept();
}

void DrawImage::mouseMoveEvent(QMouseEvent* e)
{
    if (OnMouseMove)
        OnMouseMove(e->position().toPoint().x(), e->position().toPoint().y());
    e->accept();
}

void DrawImage::mouseReleaseEvent(QMouseEvent* e)
{
    Button button;
    if (OnMouseUp && ToButton(e->button(), &button))
        OnMouseUp(button, e->position().toPoint().x(), e->position().toPoint().y());
    e->accept();
}

// --- ColorSwatch ---

ColorSwatch::ColorSwatch(QWidget* parent)
    : QWidget(parent)
    , image_(25, 25, QImage::Format_RGB32)
{
    image_.fill(Qt::black);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ColorSwatch::Fill(const QColor& color)
{
    image_.fill(color);
    update();
}

void ColorSwatch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, image_);
}
