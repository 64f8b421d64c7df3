#include "whiteboard.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

namespace {

constexpr std::int32_t EraseWidthFactor = 3;

// The eraser is three pen sizes wide; a received pen size may be anything, so the product is taken in
// 64 bits and clamped instead of overflowing.
std::int32_t EraseWidth(std::int32_t penWidth)
{
    const std::int64_t width = std::int64_t {penWidth} * EraseWidthFactor;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        width, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

bool IsRubberBandTool(std::int32_t tool)
{
    return tool == Line || tool == Rect || tool == Circle;
}

bool IsSegmentTool(std::int32_t tool)
{
    return tool == FreeLine || tool == Erase;
}

} // namespace

Whiteboard::Whiteboard(Canvas& canvas, ReadOptions readOptions, SendBody send)
    : canvas_(canvas)
    , readOptions_(std::move(readOptions))
    , send_(std::move(send))
{
}

void Whiteboard::MouseDown(MouseButton button, std::int32_t x, std::int32_t y)
{
    switch (button) {
    case MouseButton::Left:
        start_ = {x, y};
        last_ = {x, y};
        dragging_ = true;
        break;
    case MouseButton::Right: {
        // Works on the points of the drag in progress or, without one, of the last drag: a rubber band
        // is inverted away, a segment of the chain is drawn and sent.
        dragging_ = false;
        const DrawOptions options = readOptions_();
        DrawFigure(
            options.Tool, options.PenColor, options.PenWidth, start_.x, start_.y, last_.x, last_.y, true);
        break;
    }
    case MouseButton::Middle:
        break;
    }
}

void Whiteboard::MouseMove(std::int32_t x, std::int32_t y)
{
    if (!dragging_) {
        return;
    }
    const DrawOptions options = readOptions_();
    if (IsRubberBandTool(options.Tool)) {
        // The rubber band lives in the picture itself: drawing it once more under NotXor removes it.
        DrawFigure(
            options.Tool, options.PenColor, options.PenWidth, start_.x, start_.y, last_.x, last_.y, true);
    }
    last_ = {x, y};
    DrawFigure(options.Tool, options.PenColor, options.PenWidth, start_.x, start_.y, last_.x, last_.y, true);
    if (IsSegmentTool(options.Tool)) {
        start_ = last_;
    }
}

void Whiteboard::MouseUp(MouseButton button, std::int32_t /*x*/, std::int32_t /*y*/)
{
    // The figure ends at the last point a move reported, not where the button was released.
    if (button != MouseButton::Left || !dragging_) {
        return;
    }
    dragging_ = false;
    const DrawOptions options = readOptions_();
    DrawFigure(options.Tool, options.PenColor, options.PenWidth, start_.x, start_.y, last_.x, last_.y, false);
    SendDrawCommand({options.Tool, options.PenWidth, options.PenColor, start_.x, start_.y, last_.x, last_.y});
}

void Whiteboard::DrawFigure(std::int32_t tool, std::int32_t penColor, std::int32_t penWidth, std::int32_t x0,
    std::int32_t y0, std::int32_t x1, std::int32_t y1, bool sendSegment)
{
    canvas_.SetPenColor(penColor);
    canvas_.SetPenWidth(penWidth);
    switch (tool) {
    case FreeLine:
        canvas_.SetPenMode(PenMode::Copy);
        canvas_.MoveTo(x0, y0);
        canvas_.LineTo(x1, y1);
        if (sendSegment) {
            SendDrawCommand({FreeLine, penWidth, penColor, x0, y0, x1, y1});
        }
        break;
    case Line:
        canvas_.SetPenMode(PenMode::NotXor);
        canvas_.MoveTo(x0, y0);
        canvas_.LineTo(x1, y1);
        break;
    case Rect:
        canvas_.SetPenMode(PenMode::NotXor);
        canvas_.Rectangle(x0, y0, x1, y1);
        break;
    case Circle:
        canvas_.SetPenMode(PenMode::NotXor);
        canvas_.Ellipse(x0, y0, x1, y1);
        break;
    case Erase:
        canvas_.SetPenMode(PenMode::Copy);
        canvas_.SetPenWidth(EraseWidth(penWidth));
        canvas_.SetPenColor(ColorWhite);
        canvas_.MoveTo(x0, y0);
        canvas_.LineTo(x1, y1);
        if (sendSegment) {
            // The command carries the pen size; every receiver triples it itself.
            SendDrawCommand({Erase, penWidth, ColorWhite, x0, y0, x1, y1});
        }
        break;
    default:
        // DrawClear and unknown codes draw nothing; the pen keeps what was set above.
        break;
    }
}

void Whiteboard::SendDrawCommand(const DrawCommand& command)
{
    if (send_) {
        send_(FormatDrawCommand(command));
    }
}

void Whiteboard::DrawClearClick(ClearSender sender)
{
    // The fill replaces the pixels whatever pen mode the last figure left.
    canvas_.FillClipRect();
    if (sender == ClearSender::User) {
        SendDrawCommand({DrawClear, 0, ColorWhite, start_.x, start_.y, last_.x, last_.y});
    }
}

void Whiteboard::ApplyDrawCommand(const DrawCommand& command)
{
    if (command.Tool == DrawClear) {
        DrawClearClick(ClearSender::None);
        return;
    }
    DrawFigure(command.Tool, command.PenColor, command.PenWidth, command.X0, command.Y0, command.X1,
        command.Y1, false);
}
