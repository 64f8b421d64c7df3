#include "drawcommand.h"

#include "strtool.h"

#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

namespace {

constexpr int FieldSeparator = ':';
constexpr int FieldCount = 7;

bool IsBlank(char c)
{
    // The C locale's white space, spelled out so that no locale setting changes how a body reads.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A signed decimal at the start of the text; no digits read 0. The value is clamped as soon as it
// leaves the 32-bit range, so any number of digits is read without overflow.
std::int32_t ReadDecimal(const char* text)
{
    constexpr std::int64_t Max = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t Min = std::numeric_limits<std::int32_t>::min();
    while (IsBlank(*text)) {
        ++text;
    }
    bool negative = false;
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        ++text;
    }
    std::int64_t magnitude = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        if (magnitude <= Max + 1) {
            magnitude = magnitude * 10 + (*text - '0');
        }
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > Max) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (value < Min) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);
}

} // namespace

std::ostream& operator<<(std::ostream& os, const DrawCommand& c)
{
    return os << "DrawCommand{tool " << c.Tool << ", width " << c.PenWidth << ", color " << c.PenColor
              << ", (" << c.X0 << ", " << c.Y0 << ") -> (" << c.X1 << ", " << c.Y1 << ")}";
}

std::string FormatDrawCommand(const DrawCommand& command)
{
    // Seven fields of at most 11 characters each keep the text far inside this buffer.
    char buffer[256];
    const int length = std::snprintf(buffer, sizeof buffer, "D:%d:%d:%d:%d:%d:%d:%d", command.Tool,
        command.PenWidth, command.PenColor, command.X0, command.Y0, command.X1, command.Y1);
    if (length < 0) {
        return {};
    }
    return std::string(buffer, static_cast<std::size_t>(length));
}

DrawCommand ParseDrawCommand(const std::string& body)
{
    // The body is read as the zero-terminated text it is on the wire: a zero byte ends it.
    const char* whole = body.c_str();
    const char* rest = *whole != '\0' ? whole + 1 : whole;
    std::vector<char> field(std::char_traits<char>::length(rest) + 1, '\0');
    std::int32_t values[FieldCount] = {};
    const StrTool tool;
    for (int i = 0; i < FieldCount; ++i) {
        // An empty or missing field leaves the destination empty, which reads 0.
        tool.GetField(field.data(), rest, FieldSeparator, i + 1);
        values[i] = ReadDecimal(field.data());
    }
    DrawCommand command;
    command.Tool = values[0];
    command.PenWidth = values[1];
    command.PenColor = values[2];
    command.X0 = values[3];
    command.Y0 = values[4];
    command.X1 = values[5];
    command.Y1 = values[6];
    return command;
}
