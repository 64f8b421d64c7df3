#pragma once

#include <cstdint>

enum class PenMode { Copy, NotXor }; // NotXor: pixel := ~(pixel ^ pen)

// The drawing surface the whiteboard logic draws on: the real one is RasterCanvas (a QImage), tests
// use a recorder. Coordinates are pixels, origin top left; anything outside is clipped.
class Canvas {
public:
    virtual ~Canvas() = default;
    virtual void SetPenColor(std::int32_t color) = 0; // 0x00BBGGRR
    virtual void SetPenWidth(std::int32_t width) = 0;
    virtual void SetPenMode(PenMode mode) = 0;
    virtual void MoveTo(std::int32_t x, std::int32_t y) = 0;
    virtual void LineTo(std::int32_t x, std::int32_t y) = 0;
    // Outline with the pen; the inside is filled with the brush (solid white) under the pen mode.
    virtual void Rectangle(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) = 0;
    virtual void Ellipse(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) = 0;
    virtual void SetBrushColor(std::int32_t color) = 0;
    // Fills the whole surface with the brush, whatever the pen mode.
    virtual void FillClipRect() = 0;
};
