#include "rastercanvas.h"

#include <QColor>
#include <QLineF>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QPolygonF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <optional>
#include <vector>

// How figures are drawn, so that drawing a figure twice under NotXor always gives back the picture:
// - Coordinates name pixels; the pen is centred on the pixel (see PenOffset). A pen size of 1 or less
//   (0 and negative sizes included) draws a one-pixel line whose two end pixels are both painted, so a
//   segment from a point to itself paints that pixel.
// - Wider pens have round caps and round joins: a chain of free-hand segments looks continuous and a
//   segment of no length is a dot of the pen's diameter. Rectangles have miter joins, so their corners
//   stay square.
// - Nothing huge reaches the painter: pen sizes are clamped to MaxPenWidth(), and every figure is cut
//   to the image grown by a margin wider than anything the pen can add beyond a point (caps, miters),
//   so the part that is cut away was never visible. Every call thus runs in bounded time.
// - Every figure is a pure function of its arguments and is painted by one painter call per visible
//   piece, so the second NotXor drawing inverts exactly the pixels of the first.

namespace {

// Chord error allowed when an ellipse is flattened into a polyline, in pixels.
constexpr double EllipseFlatnessPx = 0.1;
// Bound on the points of one flattened arc, whatever the ellipse's size.
constexpr int MaxArcSegments = 4096;

QColor ToQColor(std::int32_t color)
{
    // Red is the low byte; the top byte carries nothing and is ignored.
    const auto bits = static_cast<std::uint32_t>(color);
    return QColor(static_cast<int>(bits & 0xFFu), static_cast<int>((bits >> 8) & 0xFFu),
        static_cast<int>((bits >> 16) & 0xFFu));
}

struct Box {
    double left;
    double top;
    double right;
    double bottom;
    bool Contains(double x, double y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

// Liang-Barsky: the part of the segment inside the box, or nothing.
std::optional<QLineF> ClipSegment(double x0, double y0, double x1, double y1, const Box& box)
{
    double t0 = 0.0;
    double t1 = 1.0;
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - box.left, box.right - x0, y0 - box.top, box.bottom - y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0) {
                return std::nullopt;
            }
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
        if (t0 > t1) {
            return std::nullopt;
        }
    }
    // An untouched end keeps its exact value, so a figure inside the box is drawn as given.
    const double cx0 = t0 > 0.0 ? x0 + t0 * dx : x0;
    const double cy0 = t0 > 0.0 ? y0 + t0 * dy : y0;
    const double cx1 = t1 < 1.0 ? x0 + t1 * dx : x1;
    const double cy1 = t1 < 1.0 ? y0 + t1 * dy : y1;
    return QLineF(cx0, cy0, cx1, cy1);
}

double Clamp(double value, double low, double high)
{
    return std::min(std::max(value, low), high);
}

struct Span {
    int y;
    int left;
    int right;
};

// Twice the diagonal: a pen this wide covers the whole image from any segment that touches it, so a
// wider one could not paint more.
int MaxPenWidth(const QImage& image)
{
    const double diagonal = std::hypot(image.width(), image.height());
    return 2 * static_cast<int>(std::ceil(diagonal)) + 2;
}

int EffectivePenWidth(std::int32_t penWidth, const QImage& image)
{
    return std::clamp(penWidth, 1, MaxPenWidth(image));
}

// The painter fills the pixels whose centres lie inside a shape. A pen of odd width is centred on the
// pixel's centre and one of even width on its top left corner, so that no edge of a horizontal or
// vertical stroke runs through pixel centres, where the painter's choice would be ragged.
double PenOffset(int effectiveWidth)
{
    return effectiveWidth % 2 == 1 ? 0.5 : 0.0;
}

// One segment in device coordinates. The painter draws nothing for a wide segment of no length, and
// its one-pixel dot lands beside the point, so a dot is filled here row by row: the pixels whose
// centres lie within the round cap's disc (for a one-pixel pen, the pixel itself). The rows are
// symmetric about the point, which the painter's own discs are not.
void DrawSegment(QPainter& painter, const QLineF& line, int effectiveWidth)
{
    if (line.p1() != line.p2()) {
        painter.drawLine(line);
        return;
    }
    const QColor color = painter.pen().color();
    const double radius = effectiveWidth <= 1 ? 0.5 : effectiveWidth / 2.0;
    const QPointF centre = line.p1();
    const int firstRow = static_cast<int>(std::ceil(centre.y() - radius - 0.5));
    const int lastRow = static_cast<int>(std::floor(centre.y() + radius - 0.5));
    for (int row = firstRow; row <= lastRow; ++row) {
        const double dy = row + 0.5 - centre.y();
        const double half = std::sqrt(std::max(radius * radius - dy * dy, 0.0));
        const int first = static_cast<int>(std::ceil(centre.x() - half - 0.5));
        const int last = static_cast<int>(std::floor(centre.x() + half - 0.5));
        if (first <= last) {
            painter.fillRect(first, row, last - first + 1, 1, color);
        }
    }
}

// Caps, round ends and miter corners reach at most width / 2 * sqrt(2) beyond a point.
double MarginPx(int effectiveWidth)
{
    return effectiveWidth + 2.0;
}

void PreparePainter(
    QPainter& painter, std::int32_t color, int effectiveWidth, PenMode mode, Qt::PenJoinStyle join)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setCompositionMode(mode == PenMode::NotXor ? QPainter::RasterOp_NotSourceXorDestination
                                                       : QPainter::CompositionMode_SourceOver);
    // Width 0 is the painter's one-pixel cosmetic pen.
    QPen pen(ToQColor(color), effectiveWidth <= 1 ? 0 : effectiveWidth);
    pen.setCapStyle(effectiveWidth <= 1 ? Qt::SquareCap : Qt::RoundCap);
    pen.setJoinStyle(effectiveWidth <= 1 ? Qt::MiterJoin : join);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
}

void FillSpans(QPainter& painter, const std::vector<Span>& spans, std::int32_t brushColor)
{
    const QColor brush = ToQColor(brushColor);
    for (const Span& span : spans) {
        painter.fillRect(span.left, span.y, span.right - span.left + 1, 1, brush);
    }
}

// Under NotXor a white brush inverts nothing (pixel := ~(pixel ^ white) = pixel), so the inside can be
// left alone; this is the only case the whiteboard ever uses.
bool FillIsVisible(PenMode mode, std::int32_t brushColor)
{
    return !(mode == PenMode::NotXor && (brushColor & 0xFFFFFF) == 0xFFFFFF);
}

// Strokes one figure with the pen. Under Copy it is painted straight into the image. Under NotXor it is
// first painted opaque into a white mask, which the raster operation then combines with the image:
// every pixel the figure covers is inverted exactly once, however often the painter's pieces overlap
// on it (the short segments of a small ellipse, the two sides of a thin one under a wide pen), and the
// white of the mask leaves the image alone, since ~(pixel ^ white) = pixel.
void StrokeFigure(QImage& image, const QRectF& centreBounds, std::int32_t color, int effectiveWidth,
    PenMode mode, Qt::PenJoinStyle join, const std::function<void(QPainter&)>& draw)
{
    // Only the pixels the pen can reach are touched: the figure's box grown by what the pen adds.
    const double reach = effectiveWidth * 0.75 + 2.0;
    const QRect area = centreBounds.normalized()
                           .adjusted(-reach, -reach, reach, reach)
                           .intersected(QRectF(image.rect()))
                           .toAlignedRect()
                           .intersected(image.rect());
    if (area.isEmpty()) {
        return;
    }
    if (mode == PenMode::Copy) {
        QPainter painter(&image);
        PreparePainter(painter, color, effectiveWidth, PenMode::Copy, join);
        painter.setClipRect(area);
        draw(painter);
        return;
    }
    if ((color & 0xFFFFFF) == 0xFFFFFF) {
        return; // a white pen inverts nothing
    }
    QImage mask(area.size(), QImage::Format_RGB32);
    mask.fill(Qt::white);
    {
        QPainter painter(&mask);
        painter.translate(-area.topLeft());
        PreparePainter(painter, color, effectiveWidth, PenMode::Copy, join);
        draw(painter);
    }
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    painter.drawImage(area.topLeft(), mask);
}

// The outline of the ellipse inscribed in the box, cut to what of it can show on an image of the size.
void StrokeEllipse(
    QPainter& painter, double left, double top, double right, double bottom, int width, QSize size);

} // namespace

RasterCanvas::RasterCanvas(int widthPx, int heightPx)
    : image_(std::max(widthPx, 1), std::max(heightPx, 1), QImage::Format_RGB32)
{
    image_.fill(ToQColor(ColorWhite));
}

void RasterCanvas::SetPenColor(std::int32_t color)
{
    penColor_ = color;
}

void RasterCanvas::SetPenWidth(std::int32_t width)
{
    penWidth_ = width;
}

void RasterCanvas::SetPenMode(PenMode mode)
{
    penMode_ = mode;
}

void RasterCanvas::SetBrushColor(std::int32_t color)
{
    brushColor_ = color;
}

void RasterCanvas::MoveTo(std::int32_t x, std::int32_t y)
{
    penX_ = x;
    penY_ = y;
}

void RasterCanvas::LineTo(std::int32_t x, std::int32_t y)
{
    const int width = EffectivePenWidth(penWidth_, image_);
    const double margin = MarginPx(width);
    const Box box {-margin, -margin, image_.width() + margin, image_.height() + margin};
    const auto clipped = ClipSegment(penX_, penY_, x, y, box);
    penX_ = x;
    penY_ = y;
    if (!clipped) {
        return;
    }
    const double offset = PenOffset(width);
    const QLineF line = clipped->translated(offset, offset);
    StrokeFigure(image_, QRectF(line.p1(), line.p2()), penColor_, width, penMode_, Qt::RoundJoin,
        [&](QPainter& painter) { DrawSegment(painter, line, width); });
}

void RasterCanvas::Rectangle(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1)
{
    const int width = EffectivePenWidth(penWidth_, image_);
    const std::int64_t left = std::min(x0, x1);
    const std::int64_t right = std::max(x0, x1);
    const std::int64_t top = std::min(y0, y1);
    const std::int64_t bottom = std::max(y0, y1);
    if (FillIsVisible(penMode_, brushColor_)) {
        // The inside: the pixels strictly between the outline's centre lines, cut to the image.
        const std::int64_t fillLeft = std::max<std::int64_t>(left + 1, 0);
        const std::int64_t fillRight = std::min<std::int64_t>(right - 1, image_.width() - 1);
        const std::int64_t fillTop = std::max<std::int64_t>(top + 1, 0);
        const std::int64_t fillBottom = std::min<std::int64_t>(bottom - 1, image_.height() - 1);
        std::vector<Span> spans;
        for (std::int64_t row = fillTop; row <= fillBottom && fillLeft <= fillRight; ++row) {
            spans.push_back({static_cast<int>(row), static_cast<int>(fillLeft), static_cast<int>(fillRight)});
        }
        QPainter painter(&image_);
        PreparePainter(painter, penColor_, width, penMode_, Qt::MiterJoin);
        FillSpans(painter, spans, brushColor_);
    }

    // Moving a far edge in to the margin keeps everything visible where it was: the edges that cross
    // the image keep their visible part, and the moved edge (with its corners) stays out of sight.
    const double margin = MarginPx(width);
    const double offset = PenOffset(width);
    const double l = Clamp(static_cast<double>(left), -margin, image_.width() + margin) + offset;
    const double r = Clamp(static_cast<double>(right), -margin, image_.width() + margin) + offset;
    const double t = Clamp(static_cast<double>(top), -margin, image_.height() + margin) + offset;
    const double b = Clamp(static_cast<double>(bottom), -margin, image_.height() + margin) + offset;
    StrokeFigure(image_, QRectF(QPointF(l, t), QPointF(r, b)), penColor_, width, penMode_, Qt::MiterJoin,
        [&](QPainter& painter) {
            if (l == r || t == b) {
                // A rectangle without width or height is the segment between its corners (a dot if both
                // collapse), drawn once rather than as two edges on top of each other.
                DrawSegment(painter, QLineF(l, t, r, b), width);
                return;
            }
            const QPointF corners[4] = {{l, t}, {r, t}, {r, b}, {l, b}};
            painter.drawPolygon(corners, 4);
        });
}

void RasterCanvas::Ellipse(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1)
{
    const int width = EffectivePenWidth(penWidth_, image_);
    const double left = std::min(x0, x1);
    const double right = std::max(x0, x1);
    const double top = std::min(y0, y1);
    const double bottom = std::max(y0, y1);
    const double cx = (left + right) / 2.0;
    const double cy = (top + bottom) / 2.0;
    const double a = (right - left) / 2.0;
    const double b = (bottom - top) / 2.0;

    if (FillIsVisible(penMode_, brushColor_) && b > 0.0) {
        // The inside row by row, from the ellipse's equation, only for the rows of the image.
        std::vector<Span> spans;
        for (int row = 0; row < image_.height(); ++row) {
            const double dy = (row - cy) / b;
            if (dy * dy >= 1.0) {
                continue;
            }
            const double half = a * std::sqrt(1.0 - dy * dy);
            const double spanLeft = std::max(std::floor(cx - half) + 1.0, 0.0);
            const double spanRight = std::min(std::ceil(cx + half) - 1.0, image_.width() - 1.0);
            if (spanLeft <= spanRight) {
                spans.push_back({row, static_cast<int>(spanLeft), static_cast<int>(spanRight)});
            }
        }
        QPainter painter(&image_);
        PreparePainter(painter, penColor_, width, penMode_, Qt::RoundJoin);
        FillSpans(painter, spans, brushColor_);
    }

    const double offset = PenOffset(width);
    const QRectF bounds(QPointF(left + offset, top + offset), QPointF(right + offset, bottom + offset));
    StrokeFigure(image_, bounds, penColor_, width, penMode_, Qt::RoundJoin,
        [&](QPainter& painter) { StrokeEllipse(painter, left, top, right, bottom, width, image_.size()); });
}

namespace {

void StrokeEllipse(
    QPainter& painter, double left, double top, double right, double bottom, int width, QSize size)
{
    const double cx = (left + right) / 2.0;
    const double cy = (top + bottom) / 2.0;
    const double a = (right - left) / 2.0;
    const double b = (bottom - top) / 2.0;
    const double margin = MarginPx(width);
    const Box box {-margin, -margin, size.width() + margin, size.height() + margin};
    const double offset = PenOffset(width);
    const QPointF centre(offset, offset);

    if (a == 0.0 || b == 0.0) {
        // A flat ellipse is the segment it collapses to, drawn once.
        if (const auto clipped = ClipSegment(left, top, right, bottom, box)) {
            DrawSegment(painter, clipped->translated(centre), width);
        }
        return;
    }

    // Flatten with a step whose chord error stays below EllipseFlatnessPx: the curve's second
    // derivative is at most max(a, b), so a parameter step dt deviates by at most max(a, b) dt^2 / 8.
    const double step = std::sqrt(8.0 * EllipseFlatnessPx / std::max(a, b));
    const auto pointAt
        = [&](double angle) { return QPointF(cx + a * std::cos(angle), cy + b * std::sin(angle)); };
    const auto arc = [&](double from, double to, QPolygonF& out) {
        const int segments = std::clamp(static_cast<int>(std::ceil((to - from) / step)), 1, MaxArcSegments);
        out.clear();
        out.reserve(segments + 1);
        for (int i = 0; i <= segments; ++i) {
            out.append(pointAt(from + (to - from) * i / segments) + centre);
        }
    };

    constexpr double FullTurn = 2.0 * std::numbers::pi;
    QPolygonF points;
    if (box.Contains(left, top) && box.Contains(right, bottom)) {
        arc(0.0, FullTurn, points);
        points.removeLast(); // the polygon closes itself
        painter.drawPolygon(points);
        if (width <= 1 && std::min(a, b) < 1.0) {
            // The one-pixel painter can pass between pixel centres all the way round an ellipse this
            // narrow and paint nothing; the pixels under its points are the outline then.
            for (const QPointF& point : points) {
                painter.fillRect(
                    QRectF(std::floor(point.x()), std::floor(point.y()), 1.0, 1.0), painter.pen().color());
            }
        }
        return;
    }

    // Far bigger than the image: only the arcs inside the box are drawn. They begin and end where the
    // curve crosses the box's edges, which lie outside the image by more than the pen reaches.
    std::vector<double> crossings;
    const auto addCrossings = [&](double distance, double radius, bool cosine) {
        const double ratio = distance / radius;
        if (ratio < -1.0 || ratio > 1.0) {
            return;
        }
        const double base = cosine ? std::acos(ratio) : std::asin(ratio);
        const double second = cosine ? FullTurn - base : std::numbers::pi - base;
        for (double angle : {base, second}) {
            crossings.push_back(std::fmod(angle + FullTurn, FullTurn));
        }
    };
    addCrossings(box.left - cx, a, true);
    addCrossings(box.right - cx, a, true);
    addCrossings(box.top - cy, b, false);
    addCrossings(box.bottom - cy, b, false);
    std::sort(crossings.begin(), crossings.end());
    crossings.erase(std::unique(crossings.begin(), crossings.end()), crossings.end());
    if (crossings.empty()) {
        // No crossing and not inside the box: the curve surrounds the image or lies beside it.
        const QPointF probe = pointAt(0.0);
        if (box.Contains(probe.x(), probe.y())) {
            arc(0.0, FullTurn, points);
            points.removeLast();
            painter.drawPolygon(points);
        }
        return;
    }
    for (std::size_t i = 0; i < crossings.size(); ++i) {
        const double from = crossings[i];
        const double to = i + 1 < crossings.size() ? crossings[i + 1] : crossings.front() + FullTurn;
        const QPointF middle = pointAt((from + to) / 2.0);
        if (to > from && box.Contains(middle.x(), middle.y())) {
            arc(from, to, points);
            painter.drawPolyline(points);
        }
    }
}

} // namespace

void RasterCanvas::FillClipRect()
{
    // Replaces the pixels whatever the pen mode.
    image_.fill(ToQColor(brushColor_));
}

bool RasterCanvas::SavePng(const QString& path) const
{
    return image_.save(path, "PNG");
}
