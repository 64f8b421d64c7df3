#pragma once

#include "canvas.h"
#include "drawcommand.h"

#include <cstdint>
#include <functional>
#include <string>

enum class MouseButton { Left, Right, Middle };

// The draw options as the option buttons and the colour dialog hold them, read afresh when needed.
struct DrawOptions {
    std::int32_t PenWidth = 1; // 1 to 3
    std::int32_t Tool = FreeLine;
    std::int32_t PenColor = ColorBlack;
};

struct DrawPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const DrawPoint&) const = default;
};

// The whiteboard of one member: the mouse drag on the drawing area, the figures it draws, the
// commands it sends and what a received command does. The canvas, the options and the sending are
// supplied by the window (or by kelbo-peer, or by a test); all of them are borrowed.
class Whiteboard {
public:
    using ReadOptions = std::function<DrawOptions()>;
    // Sends one body to the room's host (ChatMail.Send(RoomName, body)); the result is not used.
    using SendBody = std::function<void(const std::string& body)>;

    Whiteboard(Canvas& canvas, ReadOptions readOptions, SendBody send);

    void MouseDown(MouseButton button, std::int32_t x, std::int32_t y);
    void MouseMove(std::int32_t x, std::int32_t y);
    void MouseUp(MouseButton button, std::int32_t x, std::int32_t y);

    // Draws one figure or segment; with sendSegment FreeLine and Erase segments are also sent.
    void DrawFigure(std::int32_t tool, std::int32_t penColor, std::int32_t penWidth, std::int32_t x0,
        std::int32_t y0, std::int32_t x1, std::int32_t y1, bool sendSegment);
    void SendDrawCommand(const DrawCommand& command);
    // Clears the area; with a sender (the user's command) also sends the clear command.
    enum class ClearSender { None, User };
    void DrawClearClick(ClearSender sender);
    // What a received command does: clear for DrawClear, otherwise DrawFigure without sending.
    void ApplyDrawCommand(const DrawCommand& command);

    bool Dragging() const { return dragging_; }
    DrawPoint StartPoint() const { return start_; }
    DrawPoint LastPoint() const { return last_; }

private:
    Canvas& canvas_;
    ReadOptions readOptions_;
    SendBody send_;
    bool dragging_ = false;
    DrawPoint start_;
    DrawPoint last_;
};
