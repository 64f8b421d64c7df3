/*
 * Table-driven tests of StrTool's CopyRange, FindChar and GetField. Each copying call writes into
 * a Destination, which holds strlen(source) + 1 bytes, starts with 'X' and ends in 16 guard bytes.
 * After the call the test compares the text up to the first NUL and checks that no guard byte
 * changed. The failing cases include out-of-range, inverted, negative and empty inputs, plus
 * strings with Shift-JIS bytes.
 */
#include "strtool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Guard bytes after the documented destination size catch a write past strlen(source) + 1.
constexpr char Guard = '\x7e';
constexpr int GuardBytes = 16;

struct Destination {
    explicit Destination(const std::string& source)
        : bytes(source.size() + 1 + GuardBytes, Guard)
    {
        // A failing call must still leave an empty string, which the 'X' would otherwise show.
        bytes[0] = 'X'; // must be overwritten: the destination is always terminated
    }
    char* data() { return bytes.data(); }
    // Reads up to the first NUL the call wrote.
    std::string text() const { return std::string(bytes.data()); }
    bool guardIntact(const std::string& source) const
    {
        // Checks only past source.size() + 1, so the call may use its full documented size.
        for (std::size_t i = source.size() + 1; i < bytes.size(); ++i)
            if (bytes[i] != Guard)
                return false;
        return true;
    }
    std::vector<char> bytes;
};

struct CopyRangeCase {
    std::string source;
    int first;
    int last;
    bool result;
    std::string expected;
};

// Names each case in gtest's output.
std::ostream& operator<<(std::ostream& os, const CopyRangeCase& c)
{
    return os << "CopyRange(\"" << c.source << "\", " << c.first << ", " << c.last << ")";
}

class CopyRangeTest : public ::testing::TestWithParam<CopyRangeCase> { };

// first and last are inclusive byte indexes, and a last past the end stops at the end. "abcdef",
// 2, 99 gives "cdef". A false result must leave an empty string.
TEST_P(CopyRangeTest, CopiesTheRangeOrFailsEmpty)
{
    const CopyRangeCase& c = GetParam();
    Destination dest(c.source);
    EXPECT_EQ(StrTool().CopyRange(dest.data(), c.source.c_str(), c.first, c.last), c.result);
    EXPECT_EQ(dest.text(), c.expected);
    EXPECT_TRUE(dest.guardIntact(c.source));
}

// The last case writes INT_MIN as -2147483647 - 1 because 2147483648 does not fit an int literal.
INSTANTIATE_TEST_SUITE_P(Table, CopyRangeTest,
    ::testing::Values(CopyRangeCase {"abcdef", 0, 2, true, "abc"},
        CopyRangeCase {"abcdef", 2, 99, true, "cdef"},
        CopyRangeCase {"abcdef", 6, 9, true, ""}, // start at the length: empty but true
        CopyRangeCase {"abcdef", 7, 9, false, ""}, // start beyond it
        CopyRangeCase {"abcdef", 3, 2, false, ""}, // inverted
        CopyRangeCase {"abcdef", 5, 5, true, "f"}, CopyRangeCase {"abcdef", 0, 2147483647, true, "abcdef"},
        CopyRangeCase {"", 0, 0, false, ""}, CopyRangeCase {"", 0, 5, false, ""},
        CopyRangeCase {"\\abc", 0, -1, false, ""}, // split of a text that starts with the separator
        CopyRangeCase {"abcdef", -1, 2, false, ""}, // negative first is refused
        CopyRangeCase {"abcdef", -2147483647 - 1, 2147483647, false, ""}));

struct FindCharCase {
    std::string source;
    int character;
    int expected;
};

std::ostream& operator<<(std::ostream& os, const FindCharCase& c)
{
    return os << "FindChar(\"" << c.source << "\", " << c.character << ")";
}

class FindCharTest : public ::testing::TestWithParam<FindCharCase> { };

// Returns the byte index of the first match, or -1. Bytes are compared one by one, so a trail byte
// of 0x5C matches 92, the backslash.
TEST_P(FindCharTest, FindsTheFirstEqualByte)
{
    const FindCharCase& c = GetParam();
    EXPECT_EQ(StrTool().FindChar(c.source.c_str(), c.character), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, FindCharTest,
    ::testing::Values(FindCharCase {"", 92, -1}, FindCharCase {"ab\\cd\\e", 92, 2},
        FindCharCase {"\\", 92, 0}, FindCharCase {"abc\\", 92, 3}, FindCharCase {"abc", 92, -1},
        FindCharCase {"\x83\x5c", 92, 1})); // second byte of a Shift-JIS character counts

struct GetFieldCase {
    std::string source;
    int separator;
    int index;
    bool result;
    std::string expected;
};

std::ostream& operator<<(std::ostream& os, const GetFieldCase& c)
{
    return os << "GetField(\"" << c.source << "\", " << c.separator << ", " << c.index << ")";
}

class GetFieldTest : public ::testing::TestWithParam<GetFieldCase> { };

// The index of a field counts from 0. An empty field, an index past the end, a negative index and
// a separator of 0 or below all give false and an empty string.
TEST_P(GetFieldTest, CopiesTheNumberedField)
{
    const GetFieldCase& c = GetParam();
    Destination dest(c.source);
    EXPECT_EQ(StrTool().GetField(dest.data(), c.source.c_str(), c.separator, c.index), c.result);
    EXPECT_EQ(dest.text(), c.expected);
    EXPECT_TRUE(dest.guardIntact(c.source));
}

// "D:2:2:255:10:20:100:80" has eight fields, so index 7 is "80" and index 8 fails.
INSTANTIATE_TEST_SUITE_P(Table, GetFieldTest,
    ::testing::Values(GetFieldCase {"PC1\\hello", 92, 0, true, "PC1"},
        GetFieldCase {"PC1\\hello", 92, 1, true, "hello"},
        GetFieldCase {"PC1\\hello", 92, 2, false, ""}, // past the last field
        GetFieldCase {":10:20", 58, 0, false, ""}, // leading separator: empty field 0
        GetFieldCase {":10:20", 58, 1, true, "10"}, GetFieldCase {":10:20", 58, 2, true, "20"},
        GetFieldCase {"a::b", 58, 1, false, ""}, // two separators enclose an empty field
        GetFieldCase {"a::b", 58, 2, true, "b"},
        GetFieldCase {"a:b:", 58, 2, false, ""}, // trailing separator: empty last field
        GetFieldCase {"", 58, 0, false, ""}, GetFieldCase {"a:b", 58, -1, false, ""},
        GetFieldCase {"a:b", 0, 0, false, ""}, GetFieldCase {"a:b", -58, 0, false, ""},
        GetFieldCase {"D:2:2:255:10:20:100:80", 58, 7, true, "80"},
        GetFieldCase {"D:2:2:255:10:20:100:80", 58, 8, false, ""},
        // A Shift-JIS character whose second byte is the backslash splits the field inside it.
        GetFieldCase {"A\\\x83\x5c\x83\x41", 92, 1, true, "\x83"},
        GetFieldCase {"A\\\x83\x5c\x83\x41", 92, 2, true, "\x83\x41"}));

} // namespace
