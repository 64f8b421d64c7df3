#pragma once

#include <cstdint>
#include <ostream>
#include <string>

// Tool codes; the numbers travel in the drawing commands.
enum DrawTool : std::int32_t { FreeLine = 0, Line = 1, Rect = 2, Circle = 3, Erase = 4, DrawClear = 5 };

constexpr std::int32_t ColorWhite = 16777215; // 0x00BBGGRR: red in bits 0-7, green 8-15, blue 16-23
constexpr std::int32_t ColorBlack = 0;
constexpr int DrawWidthPx = 249;
constexpr int DrawHeightPx = 137;

// One drawing command, the content of a "D" body.
struct DrawCommand {
    std::int32_t Tool = 0;
    std::int32_t PenWidth = 0;
    std::int32_t PenColor = 0;
    std::int32_t X0 = 0;
    std::int32_t Y0 = 0;
    std::int32_t X1 = 0;
    std::int32_t Y1 = 0;
    bool operator==(const DrawCommand&) const = default;
};

std::ostream& operator<<(std::ostream& os, const DrawCommand& c);

// "D:%d:%d:%d:%d:%d:%d:%d" with Tool, PenWidth, PenColor, X0, Y0, X1, Y1.
std::string FormatDrawCommand(const DrawCommand& command);

// Reads fields 1 to 7 (by GetField with the colon) of a body that starts with D as signed decimals:
// leading blanks skipped, an optional sign, digits up to the first non-digit; a missing, empty or
// non-numeric field reads 0, values beyond 32 bits clamp to the 32-bit range, anything behind the
// seventh field is ignored.
DrawCommand ParseDrawCommand(const std::string& body);
