// Reads arbitrary D bodies with ParseDrawCommand and carries them out on the real raster canvas, as a
// member does with every drawing command that reaches it. Receiving never sends; every command text
// formats and parses back to the same command; a Line, Rect or Circle drawn twice leaves the picture as
// it was (the rubber band relies on that); a clear leaves it white.

#include "drawcommand.h"
#include "fuzzcheck.h"
#include "rastercanvas.h"
#include "whiteboard.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QColor>
#include <QImage>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

bool AllWhite(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((row[x] & 0xFFFFFFu) != 0xFFFFFFu)
                return false;
    }
    return true;
}

void CheckRoundTrip(const DrawCommand& command)
{
    const std::string text = FormatDrawCommand(command);
    FUZZ_CHECK(text.size() <= 85 && text.rfind("D:", 0) == 0);
    FUZZ_CHECK(ParseDrawCommand(text) == command);
    FUZZ_CHECK(FormatDrawCommand(ParseDrawCommand(text)) == text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The raw bytes are the body, with a D in front when the fuzzer did not put one there.
    std::string body(reinterpret_cast<const char*>(data), size);
    if (body.empty() || body[0] != 'D')
        body.insert(0, 1, 'D');
    const DrawCommand parsed = ParseDrawCommand(body);
    CheckRoundTrip(parsed);

    // One canvas for the process: a fresh QImage per input would cost more than the drawing itself.
    static RasterCanvas canvas;
    bool sent = false;
    Whiteboard board(
        canvas, [] { return DrawOptions {}; }, [&sent](const std::string&) { sent = true; });

    // Start from a picture that is not blank, so that NotXor meets more than white.
    FuzzedDataProvider provider(data, size);
    canvas.SetBrushColor(ColorWhite);
    canvas.FillClipRect();
    DrawCommand scribble;
    scribble.Tool = FreeLine;
    scribble.PenWidth = provider.ConsumeIntegralInRange<std::int32_t>(1, 9);
    scribble.PenColor = provider.ConsumeIntegralInRange<std::int32_t>(0, ColorWhite);
    scribble.X0 = provider.ConsumeIntegralInRange<std::int32_t>(-20, DrawWidthPx + 20);
    scribble.Y0 = provider.ConsumeIntegralInRange<std::int32_t>(-20, DrawHeightPx + 20);
    scribble.X1 = provider.ConsumeIntegralInRange<std::int32_t>(-20, DrawWidthPx + 20);
    scribble.Y1 = provider.ConsumeIntegralInRange<std::int32_t>(-20, DrawHeightPx + 20);
    board.ApplyDrawCommand(scribble);

    const QImage before = canvas.Image().copy();
    board.ApplyDrawCommand(parsed);
    FUZZ_CHECK(!sent);
    FUZZ_CHECK(canvas.Image().size() == QSize(DrawWidthPx, DrawHeightPx));
    if (parsed.Tool == DrawClear)
        FUZZ_CHECK(AllWhite(canvas.Image()));
    if (parsed.Tool < FreeLine || parsed.Tool > DrawClear)
        FUZZ_CHECK(canvas.Image() == before);
    if (parsed.Tool == Line || parsed.Tool == Rect || parsed.Tool == Circle) {
        board.ApplyDrawCommand(parsed);
        FUZZ_CHECK(canvas.Image() == before);
    }
    FUZZ_CHECK(!sent);
    // A command built from arbitrary values, extremes included, survives its own text.
    DrawCommand built;
    built.Tool = provider.ConsumeIntegral<std::int32_t>();
    built.PenWidth = provider.ConsumeIntegral<std::int32_t>();
    built.PenColor = provider.ConsumeIntegral<std::int32_t>();
    built.X0 = provider.ConsumeIntegral<std::int32_t>();
    built.Y0 = provider.ConsumeIntegral<std::int32_t>();
    built.X1 = provider.ConsumeIntegral<std::int32_t>();
    built.Y1 = provider.ConsumeIntegral<std::int32_t>();
    CheckRoundTrip(built);
    return 0;
}
