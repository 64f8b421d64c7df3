// The packet codec and the mailslot path parser: what they accept, what they refuse and why.

#include "slotpath.h"
#include "wirepacket.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

namespace {

std::string Header(std::uint8_t kind, std::uint8_t workgroup, std::uint8_t target, std::uint8_t slot,
    std::uint16_t payload, std::uint8_t version = WireVersion)
{
    std::string bytes = "KLBO";
    bytes += static_cast<char>(version);
    bytes += static_cast<char>(kind);
    bytes += static_cast<char>(workgroup);
    bytes += static_cast<char>(target);
    bytes += static_cast<char>(slot);
    bytes += '\0';
    bytes += static_cast<char>(payload >> 8);
    bytes += static_cast<char>(payload & 0xFF);
    return bytes;
}

// A well-formed datagram: workgroup WG, target PC2, slot SYS, envelope "PC1\?Cond" and its zero.
std::string GoodDatagram()
{
    return Header(1, 2, 3, 3, 10) + "WGPC2SYS" + std::string("PC1\\?Cond\0", 10);
}

struct DecodeCase {
    const char* name;
    std::string bytes;
    WireError expected;
};

std::ostream& operator<<(std::ostream& out, const DecodeCase& c)
{
    return out << c.name;
}

class Decode : public ::testing::TestWithParam<DecodeCase> { };

TEST_P(Decode, ClassifiesThePacket)
{
    const DecodeCase& c = GetParam();
    WirePacket packet;
    EXPECT_EQ(DecodePacket(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size(), &packet),
        c.expected);
}

INSTANTIATE_TEST_SUITE_P(Packets, Decode,
    ::testing::Values(DecodeCase {"good datagram", GoodDatagram(), WireError::None},
        DecodeCase {"empty", "", WireError::Truncated},
        DecodeCase {"header cut short", GoodDatagram().substr(0, 11), WireError::Truncated},
        DecodeCase {
            "payload cut short", GoodDatagram().substr(0, GoodDatagram().size() - 1), WireError::Truncated},
        DecodeCase {"trailing byte", GoodDatagram() + "x", WireError::BadLength},
        DecodeCase {"foreign magic", "KLBX" + GoodDatagram().substr(4), WireError::BadMagic},
        DecodeCase {"future version", Header(1, 2, 3, 3, 0, 2) + "WGPC2SYS", WireError::BadVersion},
        DecodeCase {"kind 0", Header(0, 2, 3, 3, 0) + "WGPC2SYS", WireError::BadKind},
        DecodeCase {"kind 4", Header(4, 2, 3, 3, 0) + "WGPC2SYS", WireError::BadKind},
        DecodeCase {"empty workgroup", Header(1, 0, 3, 3, 0) + "PC2SYS", WireError::BadName},
        DecodeCase {"workgroup of 16 bytes", Header(1, 16, 3, 3, 0) + std::string(16, 'W') + "PC2SYS",
            WireError::BadName},
        DecodeCase {"empty target", Header(1, 2, 0, 3, 0) + "WGSYS", WireError::BadName},
        DecodeCase {"NUL in target", Header(1, 2, 3, 3, 0) + "WG" + std::string("P\0C", 3) + "SYS",
            WireError::BadName},
        DecodeCase {"backslash in workgroup", Header(1, 2, 3, 3, 0) + "W\\PC2SYS", WireError::BadName},
        DecodeCase {"control byte in slot", Header(1, 2, 3, 3, 0) + "WGPC2S\x01S", WireError::BadName},
        DecodeCase {"backslash in slot", Header(1, 2, 3, 3, 0) + "WGPC2S\\S", WireError::BadName},
        DecodeCase {
            "slot of 64 bytes", Header(1, 2, 3, 64, 0) + "WGPC2" + std::string(64, 's'), WireError::BadName},
        DecodeCase {"datagram without slot", Header(1, 2, 3, 0, 0) + "WGPC2", WireError::BadName},
        DecodeCase {"target star among others", Header(1, 2, 2, 3, 0) + "WGA*SYS", WireError::BadName},
        DecodeCase {"payload over 16000", Header(1, 2, 3, 3, 16001) + "WGPC2SYS" + std::string(16001, 'x'),
            WireError::Oversize},
        DecodeCase {
            "stated payload over 16000, cut", Header(1, 2, 3, 3, 65535) + "WGPC2SYS", WireError::Oversize},
        DecodeCase {"browse query", Header(2, 2, 1, 0, 0) + "WG*", WireError::None},
        DecodeCase {"browse query with slot", Header(2, 2, 1, 3, 0) + "WG*SYS", WireError::BadName},
        DecodeCase {"browse answer", Header(3, 2, 1, 0, 3) + "WG*PC1", WireError::None},
        DecodeCase {"browse answer without name", Header(3, 2, 1, 0, 0) + "WG*", WireError::BadName},
        DecodeCase {"browse answer naming a path", Header(3, 2, 1, 0, 5) + "WG*a/b/c", WireError::BadName}),
    [](const ::testing::TestParamInfo<DecodeCase>& param) {
        std::string name = param.param.name;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        return name;
    });

TEST(Encode, DecodeGivesBackWhatWasEncoded)
{
    const WirePacket packets[] = {
        {PacketKind::Datagram, "WORKGROUP", "*", "SYS", std::string("PC1\\?Cond\0", 10)},
        {PacketKind::Datagram, "\x8D\x48\x8F\xEA", "PC2", "\x83\x65\x83\x58\x83\x67", ""}, // CP932 bytes
        {PacketKind::Datagram, std::string(15, 'W'), std::string(15, 'C'), std::string(63, 'S'),
            std::string(MaxDatagramBytes, '\0')},
        {PacketKind::BrowseQuery, "WG", "*", "", ""},
        {PacketKind::BrowseAnswer, "WG", "*", "", "PC1"},
    };
    for (const WirePacket& packet : packets) {
        std::string bytes;
        ASSERT_TRUE(EncodePacket(packet, &bytes)) << packet;
        WirePacket decoded;
        ASSERT_EQ(DecodePacket(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &decoded),
            WireError::None)
            << packet;
        EXPECT_EQ(decoded, packet);
    }
    // The documented layout, byte for byte.
    std::string bytes;
    ASSERT_TRUE(EncodePacket(packets[0], &bytes));
    EXPECT_EQ(bytes, Header(1, 9, 1, 3, 10) + "WORKGROUP*SYS" + std::string("PC1\\?Cond\0", 10));
}

TEST(Encode, RefusesWhatCouldNotBeDecoded)
{
    const WirePacket packets[] = {
        {PacketKind::Datagram, "WG", "PC2", "SYS", std::string(MaxDatagramBytes + 1, 'x')},
        {PacketKind::Datagram, "", "PC2", "SYS", ""},
        {PacketKind::Datagram, "WG", "PC 2", "SYS", ""},
        {PacketKind::Datagram, "WG", "PC2", "", ""},
        {PacketKind::BrowseAnswer, "WG", "*", "", "\\\\PC1"},
    };
    for (const WirePacket& packet : packets) {
        std::string bytes = "untouched";
        EXPECT_FALSE(EncodePacket(packet, &bytes)) << packet;
        EXPECT_EQ(bytes, "untouched");
    }
}

struct PathCase {
    const char* path;
    bool createOk;
    bool writeOk;
    const char* target;
    const char* slot;
};

std::ostream& operator<<(std::ostream& out, const PathCase& c)
{
    return out << '"' << c.path << '"';
}

class SlotPath : public ::testing::TestWithParam<PathCase> { };

TEST_P(SlotPath, ParsesStrictly)
{
    const PathCase& c = GetParam();
    std::string slot;
    EXPECT_EQ(ParseCreatePath(c.path, &slot), c.createOk);
    if (c.createOk) {
        EXPECT_EQ(slot, c.slot);
    }
    std::string target;
    slot.clear();
    EXPECT_EQ(ParseWritePath(c.path, &target, &slot), c.writeOk);
    if (c.writeOk) {
        EXPECT_EQ(target, c.target);
        EXPECT_EQ(slot, c.slot);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, SlotPath,
    ::testing::Values(PathCase {"\\\\.\\mailslot\\SYS", true, true, ".", "SYS"},
        PathCase {"\\\\PC1\\mailslot\\SYS", false, true, "PC1", "SYS"},
        PathCase {"\\\\*\\mailslot\\ROOM", false, true, "*", "ROOM"},
        PathCase {"\\\\PC1\\mailslot\\a\\b", false, false, "", ""}, // backslash inside the slot name
        PathCase {"\\\\PC1\\mailslot\\", false, false, "", ""},
        PathCase {"\\\\\\mailslot\\SYS", false, false, "", ""},
        PathCase {"\\\\PC1\\MAILSLOT\\SYS", false, false, "", ""},
        PathCase {"\\PC1\\mailslot\\SYS", false, false, "", ""},
        PathCase {"//PC1/mailslot/SYS", false, false, "", ""},
        PathCase {"\\\\PC1\\pipe\\SYS", false, false, "", ""},
        PathCase {"\\\\PC 1\\mailslot\\SYS", false, false, "", ""},
        PathCase {"\\\\ABCDEFGHIJKLMNOP\\mailslot\\SYS", false, false, "", ""}, // target of 16 bytes
        PathCase {"\\\\PC1\\mailslot\\S\x01S", false, false, "", ""}, PathCase {"", false, false, "", ""}));

} // namespace
