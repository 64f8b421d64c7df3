#pragma once

#include "chattypes.h"

#include <QImage>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QStringList>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>

class QListWidget;
class QMimeData;
class RasterCanvas;

// The message entry: plain text that wraps at the width, at most MaxChars characters, and only
// characters that CP932 can hold, whether typed, pasted or dropped. A refused edit leaves the text as
// it was.
class SendMemo : public QPlainTextEdit {
public:
    static constexpr int MaxChars = 250;

    explicit SendMemo(QWidget* parent = nullptr);

    // The lines as the entry shows them: a line that wraps counts as one line per row, and an empty
    // last line is not counted (so an empty entry has none, a lone line break one empty line).
    QStringList VisualLines() const;

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void CheckChange();

    QString accepted_;
    int acceptedCursor_ = 0;
    bool reverting_ = false;
};

// The chat log: read-only. The window's copy command works on the entry, so the log never takes the
// copy keys for itself, whichever widget has the focus.
class LogMemo : public QPlainTextEdit {
public:
    explicit LogMemo(QWidget* parent = nullptr);

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
};

// The drawing area: shows the canvas's picture and reports the mouse in its pixel coordinates,
// outside the area too while a button holds the mouse.
class DrawImage : public QWidget {
public:
    enum class Button { Left, Right, Middle };
    using PressHandler = std::function<void(Button, int x, int y)>;
    using MoveHandler = std::function<void(int x, int y)>;

    DrawImage(const RasterCanvas& canvas, QWidget* parent = nullptr);
    PressHandler OnMouseDown;
    MoveHandler OnMouseMove;
    PressHandler OnMouseUp;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    const RasterCanvas& canvas_;
};

// The colour swatch: a 25 x 25 picture filled with one colour.
class ColorSwatch : public QWidget {
public:
    explicit ColorSwatch(QWidget* parent = nullptr);
    void Fill(const QColor& color);
    const QImage& Image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QImage image_;
};
