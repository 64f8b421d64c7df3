// Draws the program's pictures with QPainter and writes them as PNG files into the directory given as
// the first argument. The PNGs are committed; run this again only to change a picture.

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>
#include <QtMath>

#include <cstdio>
#include <functional>

namespace {

// A small palette in the spirit of a 16-colour icon.
const QColor Black(0, 0, 0);
// Each colour is opaque; a picture's only transparency is the background that Write clears before
// painting.
const QColor DarkGrey(128, 128, 128);
const QColor Grey(192, 192, 192);
const QColor White(255, 255, 255);
const QColor Red(255, 0, 0);
const QColor DarkRed(128, 0, 0);
const QColor Green(0, 160, 0);
const QColor DarkGreen(0, 128, 0);
const QColor Blue(0, 0, 255);
const QColor Navy(0, 0, 128);
const QColor Yellow(255, 255, 0);
const QColor Olive(128, 128, 0);
const QColor Teal(0, 128, 128);
const QColor Cyan(0, 255, 255);

using Painter = std::function<void(QPainter&)>;

// Paints one square picture of size pixels on a transparent ARGB image and saves it as
// dir/name.png. It returns false, with one line on stderr, when the save fails.
bool Write(const QString& dir, const QString& name, int size, const Painter& paint)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        // Antialiasing starts off so integer drawing lands on whole pixels; a picture turns it on
        // itself before curves and slanted lines.
        p.setRenderHint(QPainter::Antialiasing, false);
        paint(p);
    }
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    if (!image.save(path)) {
        std::fprintf(stderr, "icongen: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// Square caps and mitred joins keep the ends and corners of thin lines square; the width defaults
// to one pixel.
QPen Pen(const QColor& color, qreal width = 1)
{
    return QPen(color, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
}

// A grey network cable with its plug, lying across the lower half.
void Cable(QPainter& p)
{
    // The cable runs along y 12 from x 1 to where the plug's body begins at x 8; the two short
    // grey lines to its right are the plug's pins.
    p.setPen(Pen(DarkGrey, 2));
    p.drawLine(1, 12, 8, 12);
    p.setPen(Pen(Black));
    p.setBrush(Grey);
    p.drawRect(8, 9, 5, 6);
    p.setPen(Pen(DarkGrey));
    p.drawLine(13, 10, 14, 10);
    p.drawLine(13, 13, 14, 13);
}

// The cable is drawn first, so the red ring and slash lie on top of it.
void NoContact(QPainter& p)
{
    Cable(p);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setBrush(Qt::NoBrush);
    p.setPen(Pen(Red, 2));
    p.drawEllipse(QRectF(2, 1, 11, 11));
    p.drawLine(QPointF(4, 3), QPointF(11, 10));
}

void Ready(QPainter& p)
{
    // The ready state is the bare cable with no sign over it.
    Cable(p);
}

void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& color)
{
    p.setPen(Pen(color, 1.5));
    p.drawLine(from, to);
    const QPointF d = to - from;
    const qreal len = std::hypot(d.x(), d.y());
    // u is the unit direction of the shaft and n is u turned by a right angle.
    const QPointF u = d / len;
    const QPointF n(-u.y(), u.x());
    QPolygonF head;
    // The tip lies 1.5 beyond to, and the base corners lie 3 back and 2.5 to each side. For (1,5)
    // to (6.5,5): u = (1,0), n = (0,1), tip (8,5), corners (3.5,7.5) and (3.5,2.5).
    head << to + u * 1.5 << to - u * 3 + n * 2.5 << to - u * 3 - n * 2.5;
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPolygon(head);
}

// A green upright at x 8 with blue arrows from both sides; each arrow ends at 6.5 or 9.5, so both
// tips land on x 8.
void Guest(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Pen(Green, 2));
    p.drawLine(QPointF(8, 1), QPointF(8, 15));
    Arrow(p, QPointF(1, 5), QPointF(6.5, 5), Blue);
    Arrow(p, QPointF(15, 11), QPointF(9.5, 11), Blue);
}

// Six navy spokes of length 6.5 at 30, 90 … 330 degrees, each with a cyan knob. The yellow hub of
// radius 3 is drawn last, so it covers the spokes' inner ends.
void Host(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Pen(Navy, 1.2));
    const QPointF centre(8, 8);
    for (int i = 0; i < 6; ++i) {
        // For i = 0 the angle is 30 degrees and the knob sits at about (13.63, 11.25).
        const qreal a = qDegreesToRadians(30.0 + 60.0 * i);
        const QPointF end = centre + QPointF(6.5 * std::cos(a), 6.5 * std::sin(a));
        // Set again on each pass because the knob below leaves a thin black pen behind.
        p.setPen(Pen(Navy, 1.2));
        p.drawLine(centre, end);
        p.setPen(Pen(Black, 0.8));
        p.setBrush(Cyan);
        p.drawEllipse(end, 1.6, 1.6);
    }
    p.setPen(Pen(Black, 1));
    p.setBrush(Yellow);
    p.drawEllipse(centre, 3, 3);
}

// The program's icon: two speech balloons over a small drawing board.
void ProgramIcon(QPainter& p)
{
    // This picture is 32 pixels. Half-pixel coordinates put the one-pixel outlines on whole
    // pixels, and the board fills y 14.5 to 29.5.
    p.setRenderHint(QPainter::Antialiasing, true);
    // the board
    p.setPen(Pen(Black));
    p.setBrush(White);
    p.drawRect(QRectF(2.5, 14.5, 27, 15));
    p.setPen(Pen(Red, 1.5));
    // A red zigzag and, further right, a blue circle are the drawing on the board.
    p.drawLine(QPointF(5, 26), QPointF(10, 19));
    p.drawLine(QPointF(10, 19), QPointF(14, 24));
    p.setPen(Pen(Blue, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(17, 17, 9, 9));
    // the balloons
    QPainterPath left;
    left.addRoundedRect(QRectF(1.5, 1.5, 17, 10), 4, 4);
    QPolygonF tail;
    tail << QPointF(5, 10) << QPointF(4, 15) << QPointF(10, 10);
    // The tail joins the rounded rectangle, and simplified() merges the two into one outline, so
    // no seam shows between balloon and tail.
    left.addPolygon(tail);
    p.setPen(Pen(Black));
    p.setBrush(Yellow);
    p.drawPath(left.simplified());
    QPainterPath right;
    // The right balloon has no tail and is drawn after the left one, so it covers the left
    // balloon's right end.
    right.addRoundedRect(QRectF(14.5, 4.5, 16, 9), 4, 4);
    p.setBrush(Cyan);
    p.drawPath(right);
    p.setPen(Pen(Black, 1.2));
    // Three dots at x 6, 10 and 14 on y 6.5 in the left balloon.
    for (int i = 0; i < 3; ++i)
        p.drawPoint(QPointF(6 + 4 * i, 6.5));
    p.setPen(Pen(Navy, 1.2));
    p.drawLine(QPointF(18, 9), QPointF(27, 9));
}

// Two plugs touching between x 7 and 8, joined by two green pins, with green cable leaving each
// side.
void Connect(QPainter& p)
{
    p.setPen(Pen(DarkGreen, 2));
    p.drawLine(0, 8, 3, 8);
    p.drawLine(12, 8, 15, 8);
    p.setPen(Pen(Black));
    p.setBrush(Grey);
    p.drawRect(3, 5, 4, 6);
    p.drawRect(8, 5, 4, 6);
    p.setPen(Pen(DarkGreen));
    p.drawLine(7, 7, 8, 7);
    p.drawLine(7, 9, 8, 9);
}

void Disconnect(QPainter& p)
{
    // Unlike Connect, the plugs end at x 6 and begin at x 9, leaving a gap for the red sparks.
    p.setPen(Pen(DarkRed, 2));
    p.drawLine(0, 8, 2, 8);
    p.drawLine(13, 8, 15, 8);
    p.setPen(Pen(Black));
    p.setBrush(Grey);
    p.drawRect(2, 5, 4, 6);
    p.drawRect(9, 5, 4, 6);
    p.setPen(Pen(Red));
    p.drawLine(7, 3, 8, 1);
    p.drawLine(7, 13, 8, 15);
    p.drawLine(6, 2, 6, 3);
}

void Exit(QPainter& p)
{
    // an open door with an arrow leaving it
    p.setPen(Pen(Black));
    p.setBrush(Olive);
    // An olive frame from x 2 to 10; the yellow door hangs on its left edge and is narrowed
    // towards x 7 so that it looks swung open.
    p.drawRect(2, 1, 8, 14);
    p.setBrush(Yellow);
    QPolygon door;
    door << QPoint(2, 1) << QPoint(7, 3) << QPoint(7, 15) << QPoint(2, 15);
    p.drawPolygon(door);
    p.setRenderHint(QPainter::Antialiasing, true);
    Arrow(p, QPointF(8, 8), QPointF(14, 8), Red);
}

// A white sheet ruled every two pixels, from two below the top to before the bottom edge. At y 1
// with h 10 the lines fall on y 3, 5, 7 and 9.
void Page(QPainter& p, int x, int y, int w, int h)
{
    p.setPen(Pen(Black));
    p.setBrush(White);
    p.drawRect(x, y, w, h);
    p.setPen(Pen(DarkGrey));
    for (int ly = y + 2; ly < y + h - 1; ly += 2)
        p.drawLine(x + 2, ly, x + w - 2, ly);
}

void Copy(QPainter& p)
{
    Page(p, 1, 1, 8, 10);
    // The second page is drawn later and overlaps the lower right of the first.
    Page(p, 6, 5, 8, 10);
}

void Cut(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Pen(DarkGrey, 1.5));
    p.drawLine(QPointF(4, 1), QPointF(10, 10));
    p.drawLine(QPointF(12, 1), QPointF(6, 10));
    p.setPen(Pen(Navy, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(2, 10, 4.5, 4.5));
    p.drawEllipse(QRectF(9.5, 10, 4.5, 4.5));
}

void Paste(QPainter& p)
{
    p.setPen(Pen(Black));
    p.setBrush(Olive);
    p.drawRect(1, 2, 10, 13);
    p.setBrush(Grey);
    p.drawRect(4, 1, 4, 3);
    // The page is drawn last, over the olive board and its grey clip.
    Page(p, 6, 6, 8, 9);
}

void LogClear(QPainter& p)
{
    Page(p, 2, 1, 10, 13);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Pen(Red, 2));
    // A red cross over the lower right of the ruled page.
    p.drawLine(QPointF(8, 8), QPointF(14, 14));
    p.drawLine(QPointF(14, 8), QPointF(8, 14));
}

void DrawClear(QPainter& p)
{
    p.setPen(Pen(Black));
    p.setBrush(White);
    p.drawRect(1, 2, 13, 11);
    p.setPen(Pen(Blue));
    p.drawLine(3, 10, 7, 5);
    // an eraser sweeping it
    p.setRenderHint(QPainter::Antialiasing, true);
    QPolygonF eraser;
    // A pink eraser slanted over the right half of the board, partly covering the blue stroke.
    eraser << QPointF(8, 9) << QPointF(12, 5) << QPointF(15.5, 8.5) << QPointF(11.5, 12.5);
    p.setPen(Pen(Black));
    p.setBrush(QColor(255, 128, 192));
    p.drawPolygon(eraser);
}

void Information(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Pen(Navy));
    p.setBrush(Blue);
    p.drawEllipse(QRectF(1, 1, 14, 14));
    p.setPen(Qt::NoPen);
    p.setBrush(White);
    // A white dot above a white bar form the letter i on the blue disc.
    p.drawEllipse(QRectF(7, 3.5, 2.2, 2.2));
    p.drawRect(QRectF(7, 7, 2.2, 6));
}

void Send(QPainter& p)
{
    // an envelope with an arrow
    p.setPen(Pen(Black));
    p.setBrush(White);
    p.drawRect(1, 4, 11, 8);
    // The two flap lines end a pixel apart at y 9, forming the envelope's fold.
    p.drawLine(1, 4, 6, 9);
    p.drawLine(12, 4, 7, 9);
    p.setRenderHint(QPainter::Antialiasing, true);
    Arrow(p, QPointF(9, 13.5), QPointF(15, 13.5), Red);
}

// Returns a painter for one pen-size picture. The bar is 2*width-1 pixels high around y 8; width 3
// gives 5 pixels, from y 6 to 10.
Painter PenSize(int width)
{
    return [width](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(Black);
        const int w = 2 * width - 1;
        p.drawRect(2, 8 - w / 2, 12, w);
        // one dot for every size step, so the three sizes differ at a glance
        p.setPen(Pen(Navy));
        // The dots fall at x 2, 4 and 6 on y 2, one for each width step.
        for (int i = 0; i < width; ++i)
            p.drawPoint(2 + 2 * i, 2);
    };
}

void FreeLineTool(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath path(QPointF(1, 12));
    // The two control points pull the curve first up and then down, giving a wave from (1,12) to
    // (15,3).
    path.cubicTo(QPointF(4, 2), QPointF(8, 16), QPointF(15, 3));
    p.setPen(Pen(Black, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void LineTool(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Pen(Black, 1.5));
    p.drawLine(QPointF(2, 14), QPointF(14, 2));
}

void RectTool(QPainter& p)
{
    p.setPen(Pen(Black));
    p.setBrush(Qt::NoBrush);
    // An outline only, with no fill, like the circle tool.
    p.drawRect(2, 3, 12, 10);
}

void CircleTool(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Pen(Black, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(1.5, 2.5, 13, 11));
}

void EraseTool(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    QPolygonF body;
    body << QPointF(1, 10) << QPointF(8, 3) << QPointF(14, 9) << QPointF(7, 16);
    p.setPen(Pen(Black));
    p.setBrush(QColor(255, 128, 192));
    p.drawPolygon(body);
    p.setBrush(Teal);
    QPolygonF band;
    // The teal band shares the body's edge from (8,3) to (14,9) and covers its upper-right part.
    band << QPointF(4.5, 6.5) << QPointF(8, 3) << QPointF(14, 9) << QPointF(10.5, 12.5);
    p.drawPolygon(band);
}

} // namespace

// Exit codes: 2 for a wrong number of arguments, 1 when any picture fails to save, 0 otherwise.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: icongen OUTPUT_DIR\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    // A directory that cannot be made is not reported here; each save then fails and Write reports
    // it.
    QDir().mkpath(dir);
    struct Item {
        const char* name;
        int size;
        Painter paint;
    };
    // Each entry is saved as name.png. Only the program icon is 32 pixels; every other picture is
    // 16.
    const Item items[] = {
        {"kelbo", 32, ProgramIcon},
        {"status0", 16, NoContact},
        {"status1", 16, Ready},
        {"status2", 16, Guest},
        {"status3", 16, Host},
        {"connect", 16, Connect},
        {"disconnect", 16, Disconnect},
        {"exit", 16, Exit},
        {"copy", 16, Copy},
        {"cut", 16, Cut},
        {"paste", 16, Paste},
        {"logclear", 16, LogClear},
        {"drawclear", 16, DrawClear},
        {"information", 16, Information},
        {"send", 16, Send},
        {"pen1", 16, PenSize(1)},
        {"pen2", 16, PenSize(2)},
        {"pen3", 16, PenSize(3)},
        {"freeline", 16, FreeLineTool},
        {"line", 16, LineTool},
        {"rect", 16, RectTool},
        {"circle", 16, CircleTool},
        {"erase", 16, EraseTool},
    };
    bool ok = true;
    for (const Item& item : items)
        ok = Write(dir, QString::fromLatin1(item.name), item.size, item.paint) && ok;
    return ok ? 0 : 1;
}
