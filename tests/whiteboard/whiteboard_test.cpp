/*
 * Checks the Whiteboard against a canvas that records every call, with each figure logged
 * alongside the pen state in effect at the time. The Fixture wires the board to that canvas, to an
 * options function that counts its reads, and to a send function that appends "send " plus the
 * body to the same log. As a result, the expected vectors fix both what is drawn and sent and the
 * order of the two. Scripted sessions replay presses, moves, releases and option changes. The
 * remaining tests cover the points kept after a drag, when options are read, received commands,
 * the eraser's width, pen set-up order and a missing send function.
 */
#include "whiteboard.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Writes one line per figure with the pen state it was drawn with, and the sent bodies into the same
// log, so that a test sees what was drawn, how, what was sent and in which order.
class RecordingCanvas : public Canvas {
public:
    // The log is held by reference, so it must outlive the canvas; Fixture declares log before
    // canvas for that reason.
    explicit RecordingCanvas(std::vector<std::string>& log)
        : log_(log)
    {
    }
    // Each pen setter keeps its value so that a later figure's line shows the state it was really
    // drawn with, and it also records the raw call.
    void SetPenColor(std::int32_t color) override
    {
        color_ = color;
        Raw("color " + std::to_string(color));
    }
    void SetPenWidth(std::int32_t width) override
    {
        width_ = width;
        Raw("width " + std::to_string(width));
    }
    void SetPenMode(PenMode mode) override
    {
        mode_ = mode;
        Raw(mode == PenMode::Copy ? "mode copy" : "mode notxor");
    }
    // Logs no figure: it only moves the current point that the next LineTo starts from.
    void MoveTo(std::int32_t x, std::int32_t y) override
    {
        x_ = x;
        y_ = y;
        Raw("move " + Point(x, y));
    }
    void LineTo(std::int32_t x, std::int32_t y) override
    {
        Figure("line " + Point(x_, y_) + "-" + Point(x, y));
        x_ = x;
        y_ = y;
        Raw("lineto " + Point(x, y));
    }
    // Unlike lines, rectangles and ellipses take both corners as arguments and leave the current
    // point untouched.
    void Rectangle(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) override
    {
        Figure("rect " + Point(x0, y0) + "-" + Point(x1, y1));
        Raw("rectangle");
    }
    void Ellipse(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) override
    {
        Figure("ellipse " + Point(x0, y0) + "-" + Point(x1, y1));
        Raw("ellipse");
    }
    void SetBrushColor(std::int32_t color) override
    {
        brush_ = color;
        Raw("brush " + std::to_string(color));
    }
    // Logs the brush in effect, so a clear shows "fill 16777215" when the brush is white.
    void FillClipRect() override
    {
        log_.push_back("fill " + std::to_string(brush_));
        Raw("fill");
    }

    // Every call as made, for the tests of the order in which the pen is set up.
    std::vector<std::string> raw;

private:
    static std::string Point(std::int32_t x, std::int32_t y)
    {
        return std::to_string(x) + "," + std::to_string(y);
    }
    void Figure(const std::string& what)
    {
        std::ostringstream line;
        line << (mode_ == PenMode::Copy ? "copy" : "notxor") << " w" << width_ << " c" << color_ << " "
             << what;
        log_.push_back(line.str());
    }
    void Raw(const std::string& call) { raw.push_back(call); }

    std::vector<std::string>& log_;
    // Colour and width start at -1, so a figure drawn before the pen was set up would show "w-1
    // c-1" and fail every expectation.
    std::int32_t color_ = -1;
    std::int32_t width_ = -1;
    PenMode mode_ = PenMode::Copy;
    // The brush starts white, so a fill before any SetBrushColor still logs 16777215.
    std::int32_t brush_ = ColorWhite;
    std::int32_t x_ = 0;
    std::int32_t y_ = 0;
};

// The options lambda counts every read, so tests can check when the board consults the options.
// The send lambda writes into the same log as the canvas, which interleaves sends with figures.
// log must come before canvas because the canvas binds to it at construction.
struct Fixture {
    std::vector<std::string> log;
    RecordingCanvas canvas {log};
    DrawOptions options;
    int optionReads = 0;
    Whiteboard board {canvas,
        [this] {
            ++optionReads;
            return options;
        },
        [this](const std::string& body) { log.push_back("send " + body); }};
};

// One step of a scripted session on the drawing area.
struct Step {
    // Press and Release use button, x and y; Move uses only x and y; Options uses only options.
    enum class Kind { Press, Move, Release, Options } kind;
    MouseButton button = MouseButton::Left;
    std::int32_t x = 0;
    std::int32_t y = 0;
    // Copied into the fixture's options when the step is replayed, so it affects only the board's
    // next read.
    DrawOptions options {};
};

// Builds a Press step; the trailing options stay default.
Step Press(MouseButton button, std::int32_t x, std::int32_t y)
{
    return {Step::Kind::Press, button, x, y};
}
Step Move(std::int32_t x, std::int32_t y)
{
    return {Step::Kind::Move, MouseButton::Left, x, y};
}
Step Release(MouseButton button, std::int32_t x, std::int32_t y)
{
    return {Step::Kind::Release, button, x, y};
}
// Takes the tool first, but the DrawOptions aggregate is ordered width, tool, colour, hence the
// reordering in the braces.
Step Options(std::int32_t tool, std::int32_t width, std::int32_t color)
{
    return {Step::Kind::Options, MouseButton::Left, 0, 0, {width, tool, color}};
}
// One-letter aliases keep the session tables short.
constexpr MouseButton L = MouseButton::Left;
constexpr MouseButton R = MouseButton::Right;
constexpr MouseButton M = MouseButton::Middle;

// expected is the whole log after the session, and draggingAfter is whether a drag is still under
// way at its end.
struct SessionCase {
    const char* what;
    std::vector<Step> steps;
    std::vector<std::string> expected;
    bool draggingAfter = false;
};

// Lets gtest name the parameter by its description in failure output.
std::ostream& operator<<(std::ostream& os, const SessionCase& c)
{
    return os << c.what;
}

class WhiteboardSession : public testing::TestWithParam<SessionCase> { };

// Replays the steps in order. An Options step only changes what the options function returns next,
// so the board sees it at its next read.
TEST_P(WhiteboardSession, DrawsAndSendsInOrder)
{
    Fixture f;
    for (const Step& step : GetParam().steps) {
        switch (step.kind) {
        case Step::Kind::Press:
            f.board.MouseDown(step.button, step.x, step.y);
            break;
        case Step::Kind::Move:
            f.board.MouseMove(step.x, step.y);
            break;
        case Step::Kind::Release:
            f.board.MouseUp(step.button, step.x, step.y);
            break;
        case Step::Kind::Options:
            f.options = step.options;
            break;
        }
    }
    // Comparing the whole log checks figures, pen state and sends together, including their
    // interleaving.
    EXPECT_EQ(f.log, GetParam().expected);
    EXPECT_EQ(f.board.Dragging(), GetParam().draggingAfter);
}

// Sent bodies read "D:tool:width:colour:x0:y0:x1:y1". For example, D:0:1:255:10:10:12:11 is tool 0
// in width 1 and colour 255 from 10,10 to 12,11. Rubber-band figures use NotXor, so drawing the
// same figure twice restores the area; that is why each move redraws the previous band before
// drawing the new one. In the erase case, the drawn width is 6 and the colour white, while the
// body carries the pen width 2 as chosen.
INSTANTIATE_TEST_SUITE_P(Drags, WhiteboardSession,
    testing::Values(
        SessionCase {"free line: each move draws and sends its segment, the release a dot at the last point",
            {Options(FreeLine, 1, 255), Press(L, 10, 10), Move(12, 11), Move(15, 13), Release(L, 99, 99)},
            {"copy w1 c255 line 10,10-12,11", "send D:0:1:255:10:10:12:11", "copy w1 c255 line 12,11-15,13",
                "send D:0:1:255:12:11:15:13", "copy w1 c255 line 15,13-15,13", "send D:0:1:255:15:13:15:13"}},
        SessionCase {"erase: three times wide and white; the release sends the current colour",
            {Options(Erase, 2, 255), Press(L, 10, 10), Move(20, 10), Release(L, 20, 10)},
            {"copy w6 c16777215 line 10,10-20,10", "send D:4:2:16777215:10:10:20:10",
                "copy w6 c16777215 line 20,10-20,10", "send D:4:2:255:20:10:20:10"}},
        SessionCase {"line: every move removes the previous rubber band; the release removes the last one",
            {Options(Line, 3, 65280), Press(L, 5, 5), Move(8, 9), Move(20, 30), Release(L, 21, 31)},
            {"notxor w3 c65280 line 5,5-5,5", "notxor w3 c65280 line 5,5-8,9",
                "notxor w3 c65280 line 5,5-8,9", "notxor w3 c65280 line 5,5-20,30",
                "notxor w3 c65280 line 5,5-20,30", "send D:1:3:65280:5:5:20:30"}},
        SessionCase {"rectangle rubber band",
            {Options(Rect, 2, 255), Press(L, 10, 20), Move(100, 80), Release(L, 0, 0)},
            {"notxor w2 c255 rect 10,20-10,20", "notxor w2 c255 rect 10,20-100,80",
                "notxor w2 c255 rect 10,20-100,80", "send D:2:2:255:10:20:100:80"}},
        SessionCase {"ellipse rubber band",
            {Options(Circle, 1, 0), Press(L, 1, 2), Move(3, 4), Release(L, 3, 4)},
            {"notxor w1 c0 ellipse 1,2-1,2", "notxor w1 c0 ellipse 1,2-3,4", "notxor w1 c0 ellipse 1,2-3,4",
                "send D:3:1:0:1:2:3:4"}},
        SessionCase {"click without movement: a figure of no size",
            {Options(Rect, 1, 0), Press(L, 7, 8), Release(L, 7, 8)},
            {"notxor w1 c0 rect 7,8-7,8", "send D:2:1:0:7:8:7:8"}},
        SessionCase {"free-line click: a dot drawn and sent",
            {Options(FreeLine, 2, 9), Press(L, 7, 8), Release(L, 7, 8)},
            {"copy w2 c9 line 7,8-7,8", "send D:0:2:9:7:8:7:8"}},
        SessionCase {"coordinates outside the area are drawn and sent as they are",
            {Options(FreeLine, 1, 0), Press(L, 3, 3), Move(-5, 140), Release(L, -5, 140)},
            {"copy w1 c0 line 3,3--5,140", "send D:0:1:0:3:3:-5:140", "copy w1 c0 line -5,140--5,140",
                "send D:0:1:0:-5:140:-5:140"}},
        SessionCase {"options are read afresh: a tool changed mid-drag removes with the new tool",
            {Options(Line, 1, 0), Press(L, 0, 0), Move(5, 5), Options(Rect, 2, 255), Move(6, 6),
                Release(L, 6, 6)},
            {"notxor w1 c0 line 0,0-0,0", "notxor w1 c0 line 0,0-5,5", "notxor w2 c255 rect 0,0-5,5",
                "notxor w2 c255 rect 0,0-6,6", "notxor w2 c255 rect 0,0-6,6", "send D:2:2:255:0:0:6:6"}},
        SessionCase {"right press during a line drag removes the rubber band and sends nothing",
            {Options(Line, 1, 0), Press(L, 5, 5), Move(9, 9), Press(R, 50, 50), Release(L, 9, 9)},
            {"notxor w1 c0 line 5,5-5,5", "notxor w1 c0 line 5,5-9,9", "notxor w1 c0 line 5,5-9,9"}},
        SessionCase {"right press during a free-line drag draws and sends a dot at the last point",
            {Options(FreeLine, 1, 0), Press(L, 5, 5), Move(9, 9), Press(R, 50, 50), Release(L, 9, 9)},
            {"copy w1 c0 line 5,5-9,9", "send D:0:1:0:5:5:9:9", "copy w1 c0 line 9,9-9,9",
                "send D:0:1:0:9:9:9:9"}},
        SessionCase {"right press before any drag works on (0, 0)",
            {Options(Erase, 3, 255), Press(R, 40, 40)},
            {"copy w9 c16777215 line 0,0-0,0", "send D:4:3:16777215:0:0:0:0"}},
        SessionCase {"right press after a rectangle drag with free line chosen sends the corner-to-corner "
                     "segment",
            {Options(Rect, 1, 0), Press(L, 1, 2), Move(30, 40), Release(L, 30, 40), Options(FreeLine, 2, 7),
                Press(R, 0, 0)},
            {"notxor w1 c0 rect 1,2-1,2", "notxor w1 c0 rect 1,2-30,40", "notxor w1 c0 rect 1,2-30,40",
                "send D:2:1:0:1:2:30:40", "copy w2 c7 line 1,2-30,40", "send D:0:2:7:1:2:30:40"}},
        SessionCase {"right press after a rectangle drag inverts the finished outline once more, unsent",
            {Options(Rect, 1, 0), Press(L, 1, 2), Move(30, 40), Release(L, 30, 40), Press(R, 0, 0)},
            {"notxor w1 c0 rect 1,2-1,2", "notxor w1 c0 rect 1,2-30,40", "notxor w1 c0 rect 1,2-30,40",
                "send D:2:1:0:1:2:30:40", "notxor w1 c0 rect 1,2-30,40"}},
        SessionCase {"middle press, and right and middle releases, leave the drag alone",
            {Options(FreeLine, 1, 0), Press(L, 1, 1), Press(M, 5, 5), Release(R, 5, 5), Release(M, 5, 5),
                Move(2, 2)},
            {"copy w1 c0 line 1,1-2,2", "send D:0:1:0:1:1:2:2"}, true},
        SessionCase {"release and moves without a press do nothing",
            {Options(Line, 1, 0), Move(3, 3), Release(L, 3, 3), Release(R, 3, 3), Press(M, 3, 3)}, {}},
        SessionCase {"a second release does nothing",
            {Options(Line, 1, 0), Press(L, 1, 1), Release(L, 1, 1), Release(L, 1, 1), Move(4, 4)},
            {"notxor w1 c0 line 1,1-1,1", "send D:1:1:0:1:1:1:1"}},
        SessionCase {"a new left press restarts the drag where it lands",
            {Options(FreeLine, 1, 0), Press(L, 1, 1), Move(2, 2), Press(L, 50, 50), Move(51, 50)},
            {"copy w1 c0 line 1,1-2,2", "send D:0:1:0:1:1:2:2", "copy w1 c0 line 50,50-51,50",
                "send D:0:1:0:50:50:51:50"},
            true}));

// After the release, the start stays at the press point and the last point is the last move,
// 40,50, not the release point 41,51.
TEST(WhiteboardDragState, PointsOutliveTheDragAndFeedTheClearCommand)
{
    Fixture f;
    f.options = {1, Line, 0};
    f.board.MouseDown(L, 4, 5);
    f.board.MouseMove(40, 50);
    f.board.MouseUp(L, 41, 51);
    EXPECT_EQ(f.board.StartPoint(), (DrawPoint {4, 5}));
    EXPECT_EQ(f.board.LastPoint(), (DrawPoint {40, 50}));
    f.log.clear();

    // A user clear fills white and sends tool 5 carrying the saved points, while ClearSender::None
    // only fills.
    f.board.DrawClearClick(Whiteboard::ClearSender::User);
    EXPECT_EQ(f.log, (std::vector<std::string> {"fill 16777215", "send D:5:0:16777215:4:5:40:50"}));
    f.log.clear();
    f.board.DrawClearClick(Whiteboard::ClearSender::None);
    EXPECT_EQ(f.log, (std::vector<std::string> {"fill 16777215"}));
}

// A left press reads no options, each move during a drag reads once and the ending release reads
// once. Moves and releases with no drag, and a middle press, read nothing, while a right press
// reads once, giving the counts 0, 1, 2, 2 and 3.
TEST(WhiteboardOptions, ReadOnlyAtRightPressMovesDuringADragAndTheEndingRelease)
{
    Fixture f;
    f.board.MouseDown(L, 1, 1);
    EXPECT_EQ(f.optionReads, 0);
    f.board.MouseMove(2, 2);
    EXPECT_EQ(f.optionReads, 1);
    f.board.MouseUp(L, 2, 2);
    EXPECT_EQ(f.optionReads, 2);
    f.board.MouseMove(3, 3);
    f.board.MouseUp(L, 3, 3);
    f.board.MouseDown(MouseButton::Middle, 3, 3);
    EXPECT_EQ(f.optionReads, 2);
    f.board.MouseDown(R, 3, 3);
    EXPECT_EQ(f.optionReads, 3);
}

// One received body and the log it must produce.
struct ApplyCase {
    const char* body;
    std::vector<std::string> expected;
};

// Names the parameter by its body in failure output.
std::ostream& operator<<(std::ostream& os, const ApplyCase& c)
{
    return os << c.body;
}

class WhiteboardApply : public testing::TestWithParam<ApplyCase> { };

// A received command is drawn and never sent again from here: the host relays the body itself.
TEST_P(WhiteboardApply, DrawsReceivedCommandsWithoutSending)
{
    // The expected logs hold no "send" entry, so applying never calls the send function.
    Fixture f;
    f.board.ApplyDrawCommand(ParseDrawCommand(GetParam().body));
    EXPECT_EQ(f.log, GetParam().expected);
}

// Tool 5 fills whatever fields follow it. Tools 6 and -1 draw nothing, while "D:x" is drawn as a
// width 0, colour 0 line at 0,0, so unreadable fields come out as zero.
INSTANTIATE_TEST_SUITE_P(Received, WhiteboardApply,
    testing::Values(ApplyCase {"D:0:2:255:1:2:3:4", {"copy w2 c255 line 1,2-3,4"}},
        ApplyCase {"D:1:3:255:1:2:3:4", {"notxor w3 c255 line 1,2-3,4"}},
        ApplyCase {"D:2:2:255:10:20:100:80", {"notxor w2 c255 rect 10,20-100,80"}},
        ApplyCase {"D:3:1:16711680:-10:-20:300:400", {"notxor w1 c16711680 ellipse -10,-20-300,400"}},
        ApplyCase {"D:4:2:255:0:0:10:0", {"copy w6 c16777215 line 0,0-10,0"}},
        ApplyCase {"D:5", {"fill 16777215"}}, ApplyCase {"D:5:3:255:1:2:3:4", {"fill 16777215"}},
        ApplyCase {"D:6:1:0:1:1:5:5", {}}, ApplyCase {"D:-1:1:0:1:1:5:5", {}},
        ApplyCase {"D:x", {"copy w0 c0 line 0,0-0,0"}}));

// The pen width given, and the width the eraser must draw with.
struct EraseWidthCase {
    std::int32_t penWidth;
    std::int32_t eraseWidth;
};

// Names the parameter by its pen width in failure output.
std::ostream& operator<<(std::ostream& os, const EraseWidthCase& c)
{
    return os << "pen " << c.penWidth;
}

// Parameterised over EraseWidthCase pairs.
class WhiteboardEraseWidth : public testing::TestWithParam<EraseWidthCase> { };

// The eraser's width is the product taken without overflow, clamped to 32 bits.
TEST_P(WhiteboardEraseWidth, TriplesThePenSizeWithoutOverflow)
{
    // The arguments are tool, colour, width, the two corners and whether to send. The body must
    // keep the pen width as given while the drawing uses the tripled one.
    Fixture f;
    f.board.DrawFigure(Erase, 0, GetParam().penWidth, 0, 0, 1, 1, true);
    ASSERT_EQ(f.log.size(), 2u);
    EXPECT_EQ(f.log[0], "copy w" + std::to_string(GetParam().eraseWidth) + " c16777215 line 0,0-1,1");
    EXPECT_EQ(f.log[1], "send D:4:" + std::to_string(GetParam().penWidth) + ":16777215:0:0:1:1");
}

// 715827882 × 3 = 2147483646 fits. 715827883 × 3 = 2147483649 exceeds INT_MAX and clamps to it,
// and -715827883 × 3 = -2147483649 clamps to INT_MIN.
INSTANTIATE_TEST_SUITE_P(Widths, WhiteboardEraseWidth,
    testing::Values(EraseWidthCase {3, 9}, EraseWidthCase {0, 0}, EraseWidthCase {-2, -6},
        EraseWidthCase {715827882, 2147483646}, EraseWidthCase {715827883, INT_MAX},
        EraseWidthCase {INT_MAX, INT_MAX}, EraseWidthCase {-715827883, INT_MIN},
        EraseWidthCase {INT_MIN, INT_MIN}));

// The pen is fully set up before every figure, so a received command inherits nothing from the last.
TEST(WhiteboardDrawFigure, SetsColourAndWidthFirstThenTheModeOfTheTool)
{
    // Each case is the tool and the exact sequence of canvas calls it must produce.
    struct Case {
        std::int32_t tool;
        std::vector<std::string> raw;
    };
    // Erase first sets the given colour and width, then overrides them with width 6 and white.
    // DrawClear and the unknown tool 6 set colour and width but draw nothing.
    const Case cases[] = {
        {FreeLine, {"color 255", "width 2", "mode copy", "move 1,2", "lineto 3,4"}},
        {Line, {"color 255", "width 2", "mode notxor", "move 1,2", "lineto 3,4"}},
        {Rect, {"color 255", "width 2", "mode notxor", "rectangle"}},
        {Circle, {"color 255", "width 2", "mode notxor", "ellipse"}},
        {Erase, {"color 255", "width 2", "mode copy", "width 6", "color 16777215", "move 1,2", "lineto 3,4"}},
        {DrawClear, {"color 255", "width 2"}},
        {6, {"color 255", "width 2"}},
    };
    for (const Case& c : cases) {
        Fixture f;
        // The send flag is false, so none of these calls may send.
        f.board.DrawFigure(c.tool, 255, 2, 1, 2, 3, 4, false);
        EXPECT_EQ(f.canvas.raw, c.raw) << "tool " << c.tool;
        for (const std::string& entry : f.log) {
            // rfind with position 0 returns 0 only when the entry starts with "send".
            EXPECT_NE(entry.rfind("send", 0), 0u) << "tool " << c.tool << ": " << entry;
        }
    }
}

// A null send function must not stop drawing or clearing.
TEST(WhiteboardSend, WithoutASendFunctionItStillDraws)
{
    std::vector<std::string> log;
    RecordingCanvas canvas(log);
    // The options function returns defaults, since only DrawFigure and DrawClearClick are called
    // here.
    Whiteboard board(
        canvas, [] { return DrawOptions {}; }, nullptr);
    // Sends are requested, but with no send function only the figure and the fill reach the log.
    board.DrawFigure(FreeLine, 0, 1, 0, 0, 1, 1, true);
    board.DrawClearClick(Whiteboard::ClearSender::User);
    EXPECT_EQ(log, (std::vector<std::string> {"copy w1 c0 line 0,0-1,1", "fill 16777215"}));
}

} // namespace
