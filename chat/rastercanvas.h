#pragma once

#include "canvas.h"
#include "drawcommand.h"

#include <QImage>

// The real drawing surface: a DrawWidthPx x DrawHeightPx QImage drawn with QPainter's raster
// operations. NotXor is QPainter::RasterOp_NotSourceXorDestination. Huge coordinates and pen widths
// are clipped before they reach the painter, so every call runs in bounded time.
class RasterCanvas : public Canvas {
public:
    explicit RasterCanvas(int widthPx = DrawWidthPx, int heightPx = DrawHeightPx);

    void SetPenColor(std::int32_t color) override;
    void SetPenWidth(std::int32_t width) override;
    void SetPenMode(PenMode mode) override;
    void MoveTo(std::int32_t x, std::int32_t y) override;
    void LineTo(std::int32_t x, std::int32_t y) override;
    void Rectangle(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) override;
    void Ellipse(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) override;
    void SetBrushColor(std::int32_t color) override;
    void FillClipRect() override;

    // The pixels as they stand (Format_RGB32).
    const QImage& Image() const { return image_; }
    // Writes the pixels as PNG; false when the file cannot be written.
    bool SavePng(const QString& path) const;

private:
    QImage image_;
    std::int32_t penColor_ = ColorBlack;
    std::int32_t penWidth_ = 1;
    PenMode penMode_ = PenMode::Copy;
    std::int32_t brushColor_ = ColorWhite;
    std::int32_t penX_ = 0;
    std::int32_t penY_ = 0;
};
