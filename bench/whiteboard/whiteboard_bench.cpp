/*
 * Google Benchmark figures for the whiteboard: parsing alone, parsing plus applying to a raster
 * canvas, one rubber-band drag step, and commands with extreme coordinates and pen widths.
 * RealisticBodies builds a fixed list of formatted command bodies from a seeded generator, and the
 * mix benchmarks cycle through it. Board wires a Whiteboard to a RasterCanvas and to options the
 * benchmark can change, and its send callback only keeps outgoing bodies from being optimized
 * away.
 */
#include "rastercanvas.h"
#include "whiteboard.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// What a room sends while people draw: mostly short free-hand segments, some erasing, finished
// lines, rectangles and ellipses, now and then a clear. Seeded, so every run measures the same bodies.
std::vector<std::string> RealisticBodies(std::size_t count)
{
    std::mt19937 random(20240601);
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<int> x(0, DrawWidthPx - 1);
    std::uniform_int_distribution<int> y(0, DrawHeightPx - 1);
    std::uniform_int_distribution<int> step(-6, 6);
    std::uniform_int_distribution<int> pen(1, 3);
    std::uniform_int_distribution<std::int32_t> color(0, ColorWhite);
    std::vector<std::string> bodies;
    bodies.reserve(count);
    int lastX = 100;
    int lastY = 60;
    for (std::size_t i = 0; i < count; ++i) {
        const int roll = percent(random);
        DrawCommand command;
        command.PenWidth = pen(random);
        command.PenColor = color(random);
        // With roll in 0..99 the mix is 0–59 free line (60%), 60–74 erase (15%), 75–84 line (10%),
        // 85–92 rectangle (8%), 93–98 ellipse (6%) and 99 clear (1%).
        if (roll < 60 || roll >= 99) {
            command.Tool = roll < 60 ? FreeLine : DrawClear;
        } else if (roll < 75) {
            command.Tool = Erase;
            // Erasing always uses a white pen, replacing the random color.
            command.PenColor = ColorWhite;
        } else if (roll < 85) {
            command.Tool = Line;
        } else if (roll < 93) {
            command.Tool = Rect;
        } else {
            command.Tool = Circle;
        }
        if (command.Tool == FreeLine || command.Tool == Erase) {
            command.X0 = lastX;
            command.Y0 = lastY;
            // A free-hand stroke continues from the previous end point by up to 6 px per axis and
            // may wander 10 px past each edge, so some segments get clipped.
            lastX = std::clamp(lastX + step(random), -10, DrawWidthPx + 10);
            lastY = std::clamp(lastY + step(random), -10, DrawHeightPx + 10);
            command.X1 = lastX;
            command.Y1 = lastY;
        } else {
            command.X0 = x(random);
            command.Y0 = y(random);
            command.X1 = x(random);
            command.Y1 = y(random);
        }
        bodies.push_back(FormatDrawCommand(command));
    }
    return bodies;
}

struct Board {
    RasterCanvas canvas;
    DrawOptions options;
    // Options are read through the lambda on each use, so later changes to options take effect; it
    // captures this and refers to canvas, so a Board must stay where it was built.
    Whiteboard board {canvas, [this] { return options; },
        [](const std::string& body) { benchmark::DoNotOptimize(body.data()); }};
};

void BM_ParseAndApplyRealisticMix(benchmark::State& state)
{
    const std::vector<std::string> bodies = RealisticBodies(4096);
    Board b;
    std::size_t next = 0;
    for (auto _ : state) {
        b.board.ApplyDrawCommand(ParseDrawCommand(bodies[next]));
        // Wraps after 4096 bodies, so long runs repeat the same sequence.
        next = (next + 1) % bodies.size();
    }
    // Keeps the canvas pixels live after the loop, so the drawing itself cannot be optimized away.
    benchmark::DoNotOptimize(b.canvas.Image().constBits());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseAndApplyRealisticMix);

void BM_ParseOnly(benchmark::State& state)
{
    const std::vector<std::string> bodies = RealisticBodies(4096);
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ParseDrawCommand(bodies[next]));
        next = (next + 1) % bodies.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseOnly);

// One mouse move of a rectangle drag: the old rubber band removed, the new one drawn, both NotXor.
void BM_RubberBandMove(benchmark::State& state)
{
    Board b;
    // The benchmark argument, 1 or 3, goes into the options alongside Rect and color 0x0000FF (red
    // in the canvas's 0x00BBGGRR layout).
    b.options = {static_cast<std::int32_t>(state.range(0)), Rect, 0x0000FF};
    b.board.MouseDown(MouseButton::Left, 20, 20);
    int x = 0;
    for (auto _ : state) {
        // x cycles 0..99, moving the corner from (100, 90) toward (199, 41) and back, so every
        // iteration replaces a band of real size.
        b.board.MouseMove(100 + x, 90 - x / 2);
        x = (x + 1) % 100;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RubberBandMove)->Arg(1)->Arg(3);

// The worst a peer can send: coordinates and pen sizes at the ends of the 32-bit range.
const char* const HugeBodies[] = {
    "D:0:1:0:-2147483648:50:2147483647:50",
    "D:0:2147483647:0:-2147483648:-2147483648:2147483647:2147483647",
    "D:4:2147483647:0:-2147483648:70:2147483647:-2147483648",
    "D:1:1:0:-2147483648:-2147483648:2147483647:2147483647",
    "D:1:715827883:0:-2147483648:-2147483648:2147483647:2147483647",
    "D:2:2147483647:0:-2147483648:10:2147483647:2147483647",
    "D:3:1:0:-2147483648:10:2147483647:2147483647",
    "D:3:2147483647:255:-2147483648:10:2147483647:2147483647",
    "D:3:3:255:-2147483648:60:2147483647:70",
    "D:3:1:0:-2147483648:-2147483648:2147483647:2147483647",
};

void BM_HugeCommand(benchmark::State& state)
{
    // DenseRange runs each body as its own benchmark, labelled with its text.
    const char* body = HugeBodies[state.range(0)];
    state.SetLabel(body);
    Board b;
    for (auto _ : state) {
        // The same body is applied again and again to one board.
        b.board.ApplyDrawCommand(ParseDrawCommand(body));
    }
    benchmark::DoNotOptimize(b.canvas.Image().constBits());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HugeCommand)->DenseRange(0, static_cast<int>(std::size(HugeBodies)) - 1);

} // namespace
