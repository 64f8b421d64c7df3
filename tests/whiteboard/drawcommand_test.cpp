/*
 * Checks the text form of a whiteboard draw command. FormatDrawCommand writes the letter D and
 * seven colon-separated integers, in the order tool, pen size, colour, x0, y0, x1, y1, and
 * ParseDrawCommand reads them back. The round-trip cases pin the exact text, including the 32-bit
 * limits. The parse cases show that parsing never fails: missing, empty or non-numeric fields read
 * as 0, a number stops at its first non-digit, values beyond 32 bits clamp, extra fields are
 * ignored, and a zero byte ends the body.
 */
#include "drawcommand.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>

namespace {

// A command together with the exact body that FormatDrawCommand must produce for it, and that
// ParseDrawCommand must turn back into it.
struct RoundTripCase {
    DrawCommand command;
    std::string body;
};

// Names a failing case by its body.
std::ostream& operator<<(std::ostream& os, const RoundTripCase& c)
{
    return os << c.body;
}

class DrawCommandRoundTrip : public testing::TestWithParam<RoundTripCase> { };

// Both directions are checked for each case, so formatting drops nothing the parser needs and the
// parser reads everything the formatter writes.
TEST_P(DrawCommandRoundTrip, FormatsExactlyAndParsesBack)
{
    const RoundTripCase& c = GetParam();
    EXPECT_EQ(FormatDrawCommand(c.command), c.body);
    EXPECT_EQ(ParseDrawCommand(c.body), c.command);
}

// The tool numbers shown here are Rect 2, FreeLine 0, Erase 4, DrawClear 5 and Circle 3, and
// ColorWhite prints as 16777215. The last case puts every field at INT_MAX or INT_MIN so that no
// sign or width is lost.
INSTANTIATE_TEST_SUITE_P(Bodies, DrawCommandRoundTrip,
    testing::Values(RoundTripCase {{Rect, 2, 255, 10, 20, 100, 80}, "D:2:2:255:10:20:100:80"},
        RoundTripCase {{FreeLine, 1, 0, 0, 0, 0, 0}, "D:0:1:0:0:0:0:0"},
        RoundTripCase {{Erase, 3, ColorWhite, -5, 7, 248, 136}, "D:4:3:16777215:-5:7:248:136"},
        RoundTripCase {{DrawClear, 0, ColorWhite, 3, 4, 5, 6}, "D:5:0:16777215:3:4:5:6"},
        RoundTripCase {{Circle, INT_MAX, INT_MIN, INT_MIN, INT_MAX, -1, 1},
            "D:3:2147483647:-2147483648:-2147483648:2147483647:-1:1"}));

// The expected command is written as seven integers in body order, which lets out-of-range tools
// such as 6 or -1 appear as they are read.
struct ParseCase {
    const char* what;
    std::string body;
    DrawCommand expected;
};

std::ostream& operator<<(std::ostream& os, const ParseCase& c)
{
    return os << c.what << ": \"" << c.body << "\"";
}

class DrawCommandParse : public testing::TestWithParam<ParseCase> { };

// Every case must yield a command, never an error. Each field that cannot be read falls back to 0.
TEST_P(DrawCommandParse, ReadsMalformedBodiesWithoutFailing)
{
    EXPECT_EQ(ParseDrawCommand(GetParam().body), GetParam().expected);
}

// In "1x" the digits before the first non-digit count, so it reads 1, while "-", "+" and "abc"
// read 0. Blanks before a sign are skipped, but "- 1" reads 0. "D" and the empty body give a
// default DrawCommand.
INSTANTIATE_TEST_SUITE_P(Malformed, DrawCommandParse,
    testing::Values(ParseCase {"clear without fields", "D:5", {5, 0, 0, 0, 0, 0, 0}},
        ParseCase {"letter only", "D", {}}, ParseCase {"empty body", "", {}},
        ParseCase {"missing tail fields", "D:1:2:3", {1, 2, 3, 0, 0, 0, 0}},
        ParseCase {"empty fields", "D::2::4:::7", {0, 2, 0, 4, 0, 0, 7}},
        ParseCase {"non-numeric fields", "D:x:2:-:+:abc:1x:9", {0, 2, 0, 0, 0, 1, 9}},
        ParseCase {"blanks before signs", "D: 1:\t-2: +3:\n4:  -0:5 6:7", {1, -2, 3, 4, 0, 5, 7}},
        ParseCase {"blank between sign and digits", "D:- 1:2:3:4:5:6:7", {0, 2, 3, 4, 5, 6, 7}},
        ParseCase {"leading zeros", "D:007:-002:0:0:0:0:0010", {7, -2, 0, 0, 0, 0, 10}},
        ParseCase {"beyond 32 bits clamps",
            "D:2147483648:-2147483649:99999999999999999999999:-99999999999999999999:0:0:0",
            {INT_MAX, INT_MIN, INT_MAX, INT_MIN, 0, 0, 0}},
        ParseCase {
            "32-bit limits exactly", "D:2147483647:-2147483648:0:0:0:0:0", {INT_MAX, INT_MIN, 0, 0, 0, 0, 0}},
        ParseCase {"extra fields ignored", "D:1:2:3:4:5:6:7:8:9", {1, 2, 3, 4, 5, 6, 7}},
        ParseCase {"trailing colon", "D:1:2:3:4:5:6:7:", {1, 2, 3, 4, 5, 6, 7}},
        ParseCase {"tool out of range", "D:6:1:0:1:1:2:2", {6, 1, 0, 1, 1, 2, 2}},
        ParseCase {"negative tool", "D:-1:1:0:1:1:2:2", {-1, 1, 0, 1, 1, 2, 2}},
        // Only the colon separates: the first letter is dropped whatever it is.
        ParseCase {"no colon after the letter", "D1:2:3:4:5:6:7:8", {2, 3, 4, 5, 6, 7, 8}},
        // The body is a zero-terminated text on the wire: a zero byte ends it.
        ParseCase {"embedded zero byte", std::string("D:1:2\0:3:4", 10), {1, 2, 0, 0, 0, 0, 0}}));

} // namespace
