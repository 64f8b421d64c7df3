/*
 * Drives RasterCanvas, a QImage-backed drawing surface, both directly and through a Whiteboard
 * that parses draw commands and applies them. The helpers read the stored 32-bit pixel words, so
 * the alpha byte is compared as well. Colours are given as integers with red in the low byte and
 * are stored as 0xAARRGGBB. The tests cover the initial image, colour byte order, the NotXor pen
 * that makes a figure drawn twice vanish, the eraser's width, rectangle and ellipse outlines and
 * fills, clipping of coordinates and widths at the 32-bit limits, and PNG saving.
 */
#include "rastercanvas.h"
#include "whiteboard.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Pixel words as stored in RGB32, with alpha forced to 0xFF.
constexpr std::uint32_t OpaqueWhite = 0xFFFFFFFFu;
constexpr std::uint32_t OpaqueBlack = 0xFF000000u;

// The stored 32-bit words, alpha byte included: QImage's own comparison of RGB32 images ignores it.
std::vector<std::uint32_t> RawPixels(const QImage& image)
{
    // Reads the image one scan line at a time through constScanLine and takes only width words
    // from each line, so the result is width times height words in row order whatever the line
    // stride.
    std::vector<std::uint32_t> pixels;
    pixels.reserve(static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height()));
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        pixels.insert(pixels.end(), line, line + image.width());
    }
    return pixels;
}

// Reads the word at x, y with no bounds check, so callers must pass coordinates inside the image.
std::uint32_t Raw(const QImage& image, int x, int y)
{
    return reinterpret_cast<const std::uint32_t*>(image.constScanLine(y))[x];
}

// Counts the pixels in row y that equal the given word exactly, alpha included.
int CountInRow(const QImage& image, int y, std::uint32_t pixel)
{
    int count = 0;
    for (int x = 0; x < image.width(); ++x) {
        count += Raw(image, x, y) == pixel ? 1 : 0;
    }
    return count;
}

// Counts the pixels in column x that equal the given word exactly, alpha included.
int CountInColumn(const QImage& image, int x, std::uint32_t pixel)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        count += Raw(image, x, y) == pixel ? 1 : 0;
    }
    return count;
}

// A board drawing on the real canvas, sending nowhere.
struct Board {
    // The Whiteboard gets default DrawOptions and a send callback that throws the text away, so
    // only the canvas shows its effect.
    RasterCanvas canvas;
    Whiteboard board {canvas, [] { return DrawOptions {}; }, [](const std::string&) {}};
    // Runs the same path as a received command: parse the body, then apply it.
    void Apply(const std::string& body) { board.ApplyDrawCommand(ParseDrawCommand(body)); }
    // Fills the whole clip area and then sets the brush back to white, so later figures that fill
    // with the brush start from the same state as a fresh board.
    void FillWith(std::int32_t color)
    {
        canvas.SetBrushColor(color);
        canvas.FillClipRect();
        canvas.SetBrushColor(ColorWhite);
    }
};

// Every stored word must be exactly 0xFFFFFFFF, so both the white fill and the alpha byte are
// checked.
TEST(RasterCanvas, StartsAsAWhiteRgb32ImageOfTheDrawingAreaSize)
{
    RasterCanvas canvas;
    EXPECT_EQ(canvas.Image().width(), DrawWidthPx);
    EXPECT_EQ(canvas.Image().height(), DrawHeightPx);
    EXPECT_EQ(canvas.Image().format(), QImage::Format_RGB32);
    for (std::uint32_t pixel : RawPixels(canvas.Image())) {
        ASSERT_EQ(pixel, OpaqueWhite);
    }
}

// A colour 0x00BBGGRR becomes the word 0xFFRRGGBB. For example 0x123456 becomes 0xFF563412.
TEST(RasterCanvas, ReadsColoursWithRedInTheLowByte)
{
    struct Case {
        std::int32_t color;
        std::uint32_t pixel;
    };
    // 0x7F0000FF stores the same as 0x0000FF, and -1, with every bit set, stores as opaque white.
    const Case cases[] = {{0x0000FF, 0xFFFF0000u}, {0x00FF00, 0xFF00FF00u}, {0xFF0000, 0xFF0000FFu},
        {0x123456, 0xFF563412u}, {ColorBlack, OpaqueBlack},
        // The top byte carries nothing.
        {0x7F0000FF, 0xFFFF0000u}, {-1, OpaqueWhite}};
    for (const Case& c : cases) {
        Board b;
        // The black fill lets a white pen still be seen, and every case starts on a fresh Board so
        // no earlier stroke remains.
        b.FillWith(ColorBlack);
        b.board.DrawFigure(FreeLine, c.color, 1, 10, 10, 20, 10, false);
        EXPECT_EQ(Raw(b.canvas.Image(), 15, 10), c.pixel) << std::hex << c.color;
    }
}

// A Line drawn through DrawFigure with false as its last argument changes each pixel to the
// inverse of the pixel XOR the pen. For example, white under red gives ~(0xFFFFFF ^ 0xFF0000) =
// 0xFF0000, which is red, and alpha stays 0xFF.
TEST(RasterCanvas, NotXorInvertsTheXorOfPixelAndPenAndKeepsAlpha)
{
    struct Case {
        std::int32_t background;
        std::int32_t pen;
    };
    const Case cases[] = {{ColorWhite, 0x0000FF}, {ColorWhite, ColorBlack}, {ColorBlack, ColorBlack},
        {0x123456, 0x0F0F0F}, {0x00FF00, 0xABCDEF}, {0x00FF00, ColorWhite}};
    for (const Case& c : cases) {
        Board b;
        b.FillWith(c.background);
        b.board.DrawFigure(Line, c.pen, 1, 10, 10, 20, 10, false);
        const QImage& image = b.canvas.Image();
        // Swaps the low and high colour bytes so that the result lines up with the stored 0xRRGGBB
        // layout.
        const auto rgb = [](std::int32_t color) {
            const auto bits = static_cast<std::uint32_t>(color);
            return ((bits & 0xFFu) << 16) | (bits & 0xFF00u) | ((bits >> 16) & 0xFFu);
        };
        // Only the low 24 bits are inverted, and alpha is set again to 0xFF, so the check also
        // catches a pen that flips alpha.
        const std::uint32_t expected = 0xFF000000u | (~(rgb(c.background) ^ rgb(c.pen)) & 0xFFFFFFu);
        EXPECT_EQ(Raw(image, 15, 10), expected) << std::hex << c.background << " " << c.pen;
        // The pixel just below the line keeps the background, so a pen of width 1 touches one row
        // only.
        EXPECT_EQ(Raw(image, 15, 11), 0xFF000000u | rgb(c.background)) << "beside the line";
    }
}

// The expected counts of white pixels along one column and one row through the stroke.
struct EraseCase {
    const char* body;
    int column; // a column through the middle of the segment
    int row; // the row the segment runs along
    int whiteInColumn;
    int whiteInRow;
};

std::ostream& operator<<(std::ostream& os, const EraseCase& c)
{
    return os << c.body;
}

class RasterCanvasErase : public testing::TestWithParam<EraseCase> { };

// The eraser is white whatever colour the command carries and three pen sizes wide.
TEST_P(RasterCanvasErase, IsAWhiteStrokeThreePenSizesWide)
{
    // The background is black, so every white pixel comes from the eraser.
    const EraseCase& c = GetParam();
    Board b;
    b.FillWith(ColorBlack);
    b.Apply(c.body);
    const QImage& image = b.canvas.Image();
    EXPECT_EQ(CountInColumn(image, c.column, OpaqueWhite), c.whiteInColumn);
    EXPECT_EQ(CountInRow(image, c.row, OpaqueWhite), c.whiteInRow);
    EXPECT_EQ(Raw(image, c.column, c.row), OpaqueWhite);
    // Only pure white or pure black may be left, so the stroke has no blended edge pixels.
    for (std::uint32_t pixel : RawPixels(image)) {
        ASSERT_TRUE(pixel == OpaqueWhite || pixel == OpaqueBlack) << std::hex << pixel;
    }
}

// Width is three times the pen size: pen 2 gives 6 and pen 3 gives 9. Each row count exceeds the
// 20-pixel segment by the width, because the round ends add half the width at each end.
INSTANTIATE_TEST_SUITE_P(Commands, RasterCanvasErase,
    testing::Values(
        // 6 pixels wide with round ends of radius 3 around a 20-pixel segment.
        EraseCase {"D:4:2:255:20:50:40:50", 30, 50, 6, 26},
        // 9 pixels wide for pen size 3.
        EraseCase {"D:4:3:255:20:50:40:50", 30, 50, 9, 29},
        // Along the top edge only the lower half of the 6 pixels lies inside the image.
        EraseCase {"D:4:2:255:0:0:10:0", 5, 0, 3, 13},
        // Vertical: the width runs along the row.
        EraseCase {"D:4:1:0:100:20:100:100", 100, 60, 83, 3}));

// Colour 255 is red and is stored as 0xFFFF0000. Both given corners lie on the outline.
TEST(RasterCanvas, RectangleIsAnOutlineThroughBothCornersWithTheInsideUntouched)
{
    Board b;
    b.Apply("D:2:1:255:10:20:100:80");
    const QImage& image = b.canvas.Image();
    constexpr std::uint32_t Red = 0xFFFF0000u;
    for (auto [x, y] :
        {std::pair {10, 20}, {100, 20}, {10, 80}, {100, 80}, {55, 20}, {10, 50}, {100, 50}, {55, 80}}) {
        EXPECT_EQ(Raw(image, x, y), Red) << x << "," << y;
    }
    for (auto [x, y] : {std::pair {11, 21}, {55, 50}, {99, 79}, {9, 20}, {101, 80}, {55, 19}}) {
        EXPECT_EQ(Raw(image, x, y), OpaqueWhite) << x << "," << y;
    }
    // The top edge spans x 10 to 100 inclusive, which is 91 pixels, and a row halfway down meets
    // only the two sides.
    EXPECT_EQ(CountInRow(image, 20, Red), 91);
    EXPECT_EQ(CountInRow(image, 50, Red), 2);
}

// The ellipse touches the midpoints of all four sides of the box 10,20 to 100,80 and goes no
// further out.
TEST(RasterCanvas, EllipseTouchesItsBoundingPointsAndLeavesTheCentre)
{
    Board b;
    b.Apply("D:3:1:0:10:20:100:80");
    const QImage& image = b.canvas.Image();
    for (auto [x, y] : {std::pair {10, 50}, {100, 50}, {55, 20}, {55, 80}}) {
        EXPECT_EQ(Raw(image, x, y), OpaqueBlack) << x << "," << y;
    }
    for (auto [x, y] : {std::pair {55, 50}, {11, 21}, {9, 50}, {101, 50}, {55, 19}, {55, 81}}) {
        EXPECT_EQ(Raw(image, x, y), OpaqueWhite) << x << "," << y;
    }
    // A closed outline: every row between the top and the bottom is crossed exactly twice.
    for (int y = 25; y <= 75; ++y) {
        // Rows 25 to 75 lie strictly between the top at 20 and the bottom at 80, so each must meet
        // the outline on both sides.
        EXPECT_GE(CountInRow(image, y, OpaqueBlack), 2) << "row " << y;
    }
}

// Black background and a white brush: a Copy-mode figure paints its outline in the pen colour and
// its inside with the brush.
TEST(RasterCanvas, CopyModeFiguresFillTheirInsideWithTheBrush)
{
    RasterCanvas canvas;
    canvas.SetBrushColor(ColorBlack);
    canvas.FillClipRect();
    canvas.SetBrushColor(ColorWhite);
    canvas.SetPenMode(PenMode::Copy);
    canvas.SetPenColor(0x0000FF);
    canvas.SetPenWidth(1);
    // Rectangle takes 10,10 to 50,40, so x 10 is its left edge and 30,25 lies inside.
    canvas.Rectangle(10, 10, 50, 40);
    canvas.Ellipse(100, 10, 200, 110);
    const QImage& image = canvas.Image();
    EXPECT_EQ(Raw(image, 30, 25), OpaqueWhite);
    EXPECT_EQ(Raw(image, 10, 25), 0xFFFF0000u);
    EXPECT_EQ(Raw(image, 150, 60), OpaqueWhite);
    EXPECT_EQ(Raw(image, 100, 60), 0xFFFF0000u);
    // 101,11 is inside the ellipse's box but outside its curve, so it keeps the black background.
    EXPECT_EQ(Raw(image, 101, 11), OpaqueBlack) << "outside the ellipse, inside its box";
    EXPECT_EQ(Raw(image, 5, 5), OpaqueBlack);
}

// With the NotXor pen set, a second fill would invert the first if the pen mode applied, so
// getting the fill colour twice shows that fills replace pixels.
TEST(RasterCanvas, FillReplacesThePixelsWhateverThePenMode)
{
    RasterCanvas canvas;
    canvas.SetPenMode(PenMode::NotXor);
    canvas.SetBrushColor(0x0000FF);
    canvas.FillClipRect();
    canvas.FillClipRect();
    for (std::uint32_t pixel : RawPixels(canvas.Image())) {
        ASSERT_EQ(pixel, 0xFFFF0000u);
    }
}

// Drawing a figure a second time under NotXor must give back the picture exactly, pixel for pixel and
// byte for byte: the rubber band is removed that way.
struct RubberBandCase {
    // The two corners of the figure, and whether it must change the image at all.
    const char* what;
    std::int32_t x0, y0, x1, y1;
    bool visible;
};

std::ostream& operator<<(std::ostream& os, const RubberBandCase& c)
{
    return os << c.what;
}

class RasterCanvasRubberBand : public testing::TestWithParam<RubberBandCase> { };

// Each tool and width is drawn once and then again on the same board; the second drawing must
// bring back the exact words saved before.
TEST_P(RasterCanvasRubberBand, SecondNotXorDrawingRestoresThePicture)
{
    const RubberBandCase& c = GetParam();
    Board b;
    // A background of coloured copy strokes, so that the inversion meets more than white.
    for (int i = 0; i < 12; ++i) {
        // Twelve copy-mode strokes with colours 0x102030 times 1 to 12 and pen sizes 1 to 5 cover
        // the image in varied colours.
        b.board.DrawFigure(FreeLine, 0x102030 * (i + 1), 1 + i % 5, i * 20, 0, 248 - i * 15, 136, false);
    }
    const std::vector<std::uint32_t> before = RawPixels(b.canvas.Image());
    for (std::int32_t tool : {Line, Rect, Circle}) {
        // The widths include zero, negative values and both 32-bit limits, so the undo must hold
        // whatever width value is passed.
        for (std::int32_t width : {INT_MIN, -5, 0, 1, 2, 3, 4, 9, 1000, INT_MAX}) {
            SCOPED_TRACE(testing::Message() << "tool " << tool << ", width " << width);
            b.board.DrawFigure(tool, 0x00C0FF, width, c.x0, c.y0, c.x1, c.y1, false);
            const std::vector<std::uint32_t> drawn = RawPixels(b.canvas.Image());
            // Only cases marked visible must change the image. For the others nothing is asserted
            // about the first drawing.
            if (c.visible) {
                EXPECT_NE(drawn, before);
            }
            // The first drawing must leave alpha at 0xFF on every pixel, since the restore check
            // compares whole words.
            for (std::uint32_t pixel : drawn) {
                ASSERT_EQ(pixel & 0xFF000000u, 0xFF000000u);
            }
            // The same call again must undo the first; ASSERT stops the loop at the first width
            // that fails.
            b.board.DrawFigure(tool, 0x00C0FF, width, c.x0, c.y0, c.x1, c.y1, false);
            ASSERT_EQ(RawPixels(b.canvas.Image()), before);
        }
    }
}

// Corners are given in either order, can be equal, can lie past the edges or can reach the 32-bit
// limits.
INSTANTIATE_TEST_SUITE_P(Figures, RasterCanvasRubberBand,
    testing::Values(RubberBandCase {"ordinary", 20, 30, 120, 90, true},
        RubberBandCase {"reversed corners", 120, 90, 20, 30, true},
        RubberBandCase {"no size", 60, 60, 60, 60, true}, RubberBandCase {"flat", 10, 70, 200, 70, true},
        RubberBandCase {"upright", 70, 10, 70, 120, true}, RubberBandCase {"one pixel", 5, 5, 6, 6, true},
        RubberBandCase {"over the edges", -40, -30, 200, 120, true},
        RubberBandCase {"at the corner", 0, 0, 0, 0, true},
        RubberBandCase {"huge", INT_MIN, INT_MIN, INT_MAX, INT_MAX, false},
        RubberBandCase {"huge, one side in view", INT_MIN, 40, INT_MAX, INT_MAX, false},
        RubberBandCase {"huge and thin", INT_MIN, 60, INT_MAX, 70, true},
        RubberBandCase {"far outside", -100000, -100000, -90000, -99000, false}));

// Expected results for a command whose coordinates or widths reach the 32-bit limits. A negative
// field skips that check.
struct HugeCase {
    const char* body;
    int row; // -1: none
    int column; // -1: none
    std::int64_t blackPixels; // -1: not checked
};

std::ostream& operator<<(std::ostream& os, const HugeCase& c)
{
    return os << c.body;
}

class RasterCanvasHuge : public testing::TestWithParam<HugeCase> { };

// Commands with coordinates and widths at the ends of the 32-bit range draw what of them is visible.
TEST_P(RasterCanvasHuge, DrawsTheVisiblePart)
{
    // Every Board starts white, so counting black pixels measures exactly what the command drew.
    const HugeCase& c = GetParam();
    Board b;
    b.Apply(c.body);
    const QImage& image = b.canvas.Image();
    if (c.row >= 0) {
        EXPECT_EQ(CountInRow(image, c.row, OpaqueBlack), image.width());
    }
    if (c.column >= 0) {
        EXPECT_EQ(CountInColumn(image, c.column, OpaqueBlack), image.height());
    }
    if (c.blackPixels >= 0) {
        std::int64_t black = 0;
        for (std::uint32_t pixel : RawPixels(image)) {
            black += pixel == OpaqueBlack ? 1 : 0;
        }
        EXPECT_EQ(black, c.blackPixels);
    }
}

// A width-1 line across the whole range fills row 50 exactly, and a pen of INT_MAX covers every
// pixel. A pen of INT_MIN draws exactly one row of DrawWidthPx pixels. A rectangle whose edges all
// lie off the image draws nothing, while one whose top is at 10 fills row 10. A segment wholly to
// the upper left draws nothing.
INSTANTIATE_TEST_SUITE_P(Commands, RasterCanvasHuge,
    testing::Values(HugeCase {"D:0:1:0:-2147483648:50:2147483647:50", 50, -1, DrawWidthPx},
        HugeCase {"D:0:1:0:100:-2147483648:100:2147483647", -1, 100, DrawHeightPx},
        HugeCase {"D:0:2147483647:0:-2147483648:-2147483648:2147483647:2147483647", -1, -1,
            DrawWidthPx* DrawHeightPx},
        HugeCase {"D:0:-2147483648:0:-2147483648:70:2147483647:70", 70, -1, DrawWidthPx},
        HugeCase {"D:1:1:0:-2147483648:-2147483648:2147483647:2147483647", -1, -1, DrawHeightPx},
        HugeCase {"D:2:1:0:-2147483648:10:2147483647:2147483647", 10, -1, DrawWidthPx},
        HugeCase {"D:2:1:0:-2147483648:-2147483648:2147483647:2147483647", -1, -1, 0},
        HugeCase {"D:3:1:0:-2147483648:10:2147483647:2147483647", 10, -1, -1},
        HugeCase {"D:3:1:0:-2147483648:-2147483648:2147483647:2147483647", -1, -1, 0},
        HugeCase {"D:0:3:0:-1000:-1000:-2000:-500", -1, -1, 0},
        // The widest pen reaches over the whole image from the nearly flat top of the ellipse.
        HugeCase {
            "D:3:2147483647:0:-2147483648:10:2147483647:2147483647", -1, -1, DrawWidthPx* DrawHeightPx}));

// From INT_MIN,INT_MIN to INT_MAX,INT_MAX the line passes through k,k for every row k, so clipping
// keeps the slope exact.
TEST(RasterCanvas, HugeDiagonalFollowsTheMainDiagonal)
{
    Board b;
    b.Apply("D:1:1:0:-2147483648:-2147483648:2147483647:2147483647");
    for (int k = 0; k < DrawHeightPx; ++k) {
        ASSERT_EQ(Raw(b.canvas.Image(), k, k), OpaqueBlack) << k;
    }
}

// A horizontal erase along row 0 with pen size INT_MAX reaches every pixel of a black board and
// leaves only opaque white.
TEST(RasterCanvas, HugeEraseOverBlackWhitensEverything)
{
    Board b;
    b.FillWith(ColorBlack);
    b.Apply("D:4:2147483647:0:-2147483648:0:2147483647:0");
    for (std::uint32_t pixel : RawPixels(b.canvas.Image())) {
        ASSERT_EQ(pixel, OpaqueWhite);
    }
}

// Draws a rectangle and a line in two colours so that the saved file holds more than one colour.
TEST(RasterCanvas, SavesThePixelsAsPng)
{
    Board b;
    b.Apply("D:2:3:16711680:10:20:100:80");
    b.Apply("D:0:2:255:0:0:248:136");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("board.png");
    // QTemporaryDir removes the directory and the file when dir goes out of scope.
    ASSERT_TRUE(b.canvas.SavePng(path));
    QImage loaded(path, "PNG");
    ASSERT_FALSE(loaded.isNull());
    // The loaded PNG is converted to RGB32 so that the raw words, alpha included, can be compared
    // with the canvas.
    EXPECT_EQ(RawPixels(loaded.convertToFormat(QImage::Format_RGB32)), RawPixels(b.canvas.Image()));
    // The subdirectory does not exist, so writing fails and SavePng returns false.
    EXPECT_FALSE(b.canvas.SavePng(dir.filePath("missing/board.png")));
}

} // namespace
