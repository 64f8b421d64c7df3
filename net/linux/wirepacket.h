#pragma once

// The transport's packet on the wire: a small versioned header in front of one datagram envelope or a
// browse message. Encoding and decoding are pure functions of bytes, so a fuzzer can drive them.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

constexpr char WireMagic[4] = {'K', 'L', 'B', 'O'};
constexpr std::uint8_t WireVersion = 1;
constexpr std::size_t WireHeaderBytes = 12; // fixed part before the names
constexpr std::size_t MaxWireNameBytes = 15; // workgroup, target and computer names
constexpr std::size_t MaxSlotNameBytes = 63; // fits the slot's hold name on this host
constexpr std::size_t MaxDatagramBytes = 16000; // the largest envelope a slot carries
constexpr std::size_t MaxWirePacketBytes
    = WireHeaderBytes + 2 * MaxWireNameBytes + MaxSlotNameBytes + MaxDatagramBytes;

// What a packet carries.
enum class PacketKind : std::uint8_t {
    Datagram = 1, // an envelope for the slot `slot` on `target`
    BrowseQuery = 2, // asks every transport to answer with its computer name
    BrowseAnswer = 3, // names the answering computer (payload) and its workgroup
};

// One decoded packet. Names are raw bytes of the system's code page.
struct WirePacket {
    PacketKind kind = PacketKind::Datagram;
    std::string workgroup; // the sender's workgroup
    std::string target; // a computer name or "*"
    std::string slot; // empty for browse packets
    std::string payload; // the envelope, empty, or the answering computer's name

    bool operator==(const WirePacket&) const = default;
};

// Why a packet was refused.
enum class WireError {
    None,
    Truncated, // shorter than its header or its stated lengths
    BadMagic,
    BadVersion,
    BadKind,
    BadName, // a name field of a wrong length or with a forbidden byte
    BadLength, // stated lengths and packet size disagree
    Oversize, // payload over MaxDatagramBytes
};

std::ostream& operator<<(std::ostream& out, WireError error);
std::ostream& operator<<(std::ostream& out, const WirePacket& packet);

// True when name may travel in a name field: 1 to maxBytes bytes, none a NUL, control byte,
// backslash, slash or asterisk; "*" alone when allowStar.
bool IsValidWireName(std::string_view name, std::size_t maxBytes, bool allowStar);

// True when name may name a slot: 1 to 63 bytes, none a NUL, control byte or backslash.
bool IsValidSlotName(std::string_view name);

// Decodes bytes into *packet. Anything but WireError::None leaves *packet unspecified.
WireError DecodePacket(const std::uint8_t* bytes, std::size_t size, WirePacket* packet);

// Encodes packet into *out; false (and *out untouched) when a field breaks the rules that
// DecodePacket checks, so everything encoded decodes again.
bool EncodePacket(const WirePacket& packet, std::string* out);
