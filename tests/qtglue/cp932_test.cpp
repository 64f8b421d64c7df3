/*
 * Tests the Cp932 conversion between QString and CP932 bytes. Table cases are encoded with
 * FromUnicode, compared with the expected bytes, then decoded back with ToUnicode. Other tests
 * check three things: text that CP932 cannot hold is refused, undecodable bytes become U+FFFD, and
 * bytes below 0x80 map to themselves.
 */
#include "cp932.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct RoundTripCase {
    const char* utf8;
    std::string cp932;
};

// Lets gtest name a failing case by its text rather than by raw struct bytes.
std::ostream& operator<<(std::ostream& os, const RoundTripCase& c)
{
    return os << c.utf8;
}

class Cp932RoundTrip : public ::testing::TestWithParam<RoundTripCase> { };

TEST_P(Cp932RoundTrip, EncodesToTheWireBytesAndBack)
{
    const RoundTripCase& c = GetParam();
    const QString text = QString::fromUtf8(c.utf8);
    std::string bytes;
    // Stops the case on refusal, so the byte comparison never runs on an unfilled string.
    ASSERT_TRUE(Cp932::FromUnicode(text, &bytes));
    EXPECT_EQ(bytes, c.cp932);
    EXPECT_EQ(Cp932::ToUnicode(bytes), text);
}

INSTANTIATE_TEST_SUITE_P(Table, Cp932RoundTrip,
    ::testing::Values(RoundTripCase {"hello", "hello"},
        // Second bytes equal to the backslash must survive untouched.
        RoundTripCase {"ソ表能十", "\x83\x5c\x95\x5c\x94\x5c\x8f\x5c"},
        RoundTripCase {"ﾎｽﾞﾄ接続中", "\xce\xbd\xde\xc4\x90\xda\x91\xb1\x92\x86"},
        RoundTripCase {"ローカルエラー", "\x83\x8d\x81\x5b\x83\x4a\x83\x8b\x83\x47\x83\x89\x81\x5b"},
        RoundTripCase {"～", "\x81\x60"}, // CP932's own reading of 0x8160
        // Controls that the converter's table alone would permute, also beside double-byte characters.
        RoundTripCase {"\x1a\x1c\x7f", "\x1a\x1c\x7f"},
        RoundTripCase {"表\x7f能\x1a", "\x95\x5c\x7f\x94\x5c\x1a"}, RoundTripCase {"", ""}));

TEST(Cp932, RefusesCharactersItCannotHold)
{
    // "a😀b" shows that one unencodable character fails the whole string.
    for (const char* utf8 : {"😀", "a😀b", "한국어", "〜" /* U+301C: CP932 holds U+FF5E instead */}) {
        // Starts non-empty so the check below proves a refusal clears the output.
        std::string bytes = "stale";
        EXPECT_FALSE(Cp932::FromUnicode(QString::fromUtf8(utf8), &bytes)) << utf8;
        EXPECT_TRUE(bytes.empty()) << utf8;
        EXPECT_FALSE(Cp932::CanEncode(QString::fromUtf8(utf8))) << utf8;
    }
}

TEST(Cp932, BytesThatDoNotDecodeBecomeReplacementCharacters)
{
    // A lead byte at the end, and 0xFF which is no CP932 byte at all.
    const QString text = Cp932::ToUnicode(std::string("A\xff"
                                                      "B\x83",
        4));
    // Checks only for presence, not how many U+FFFD the two bad bytes yield.
    EXPECT_TRUE(text.startsWith(QLatin1Char('A')));
    EXPECT_TRUE(text.contains(QChar(0xFFFD)));
    EXPECT_TRUE(text.contains(QLatin1Char('B')));
}

TEST(Cp932, EveryByteBelow0x80ReadsAsItself)
{
    for (int byte = 0; byte < 0x80; ++byte) {
        const QString text = Cp932::ToUnicode(std::string(1, static_cast<char>(byte)));
        ASSERT_EQ(text.size(), 1) << byte;
        EXPECT_EQ(text[0].unicode(), byte) << byte;
    }
}

TEST(Cp932, DeleteIsNotMistakenForAnUndecodableByte)
{
    const QString text = Cp932::ToUnicode(std::string("\xff\x7f\x83", 3));
    // Traced: 0xFF gives U+FFFD, 0x7F stays U+007F, and the trailing lead byte 0x83 gives U+FFFD.
    EXPECT_EQ(text, QString::fromUtf16(u"\uFFFD\u007F\uFFFD"));
}

} // namespace
