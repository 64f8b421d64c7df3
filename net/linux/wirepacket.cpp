/*
 * Checks, decodes and encodes the transport's packets. DecodePacket reads the 12-byte header,
 * bounds every stated length, demands that the packet size equal their sum exactly, and then
 * copies workgroup, target, slot and payload in that order. Both DecodePacket and EncodePacket
 * finish their checks with FieldsValid, so the two directions refuse the same field contents.
 */
#include "wirepacket.h"

#include <cstring>
#include <ostream>

namespace {

bool IsForbiddenNameByte(unsigned char byte)
{
    // Refuses NUL and other control bytes, DEL, backslash, slash and asterisk. Space is not in
    // this list; IsValidWireName refuses it separately.
    return byte < 0x20 || byte == 0x7F || byte == '\\' || byte == '/' || byte == '*';
}

} // namespace

bool IsValidSlotName(std::string_view name)
{
    if (name.empty() || name.size() > MaxSlotNameBytes) {
        return false;
    }
    for (char c : name) {
        auto byte = static_cast<unsigned char>(c);
        // Slot names are looser than wire names: a slash, an asterisk or a space passes here.
        if (byte < 0x20 || byte == 0x7F || c == '\\') {
            return false;
        }
    }
    return true;
}

namespace {

// The rules of each kind for its fields, shared by both directions.
bool FieldsValid(const WirePacket& packet)
{
    if (!IsValidWireName(packet.workgroup, MaxWireNameBytes, false)
        || !IsValidWireName(packet.target, MaxWireNameBytes, true)) {
        return false;
    }
    // A kind outside the three enumerators falls through to the final false. This matters to
    // EncodePacket, because the enum can hold any 8-bit value.
    switch (packet.kind) {
    case PacketKind::Datagram:
        return IsValidSlotName(packet.slot);
    case PacketKind::BrowseQuery:
        return packet.slot.empty() && packet.payload.empty();
    case PacketKind::BrowseAnswer:
        // The payload of an answer is the answering computer's name, so it obeys the 15-byte
        // wire-name rule, and "*" is not allowed.
        return packet.slot.empty() && IsValidWireName(packet.payload, MaxWireNameBytes, false);
    }
    return false;
}

} // namespace

bool IsValidWireName(std::string_view name, std::size_t maxBytes, bool allowStar)
{
    // "*" is accepted before the length and byte checks because its asterisk would otherwise fail
    // them.
    if (allowStar && name == "*") {
        return true;
    }
    if (name.empty() || name.size() > maxBytes) {
        return false;
    }
    for (char c : name) {
        if (c == ' ' || IsForbiddenNameByte(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

WireError DecodePacket(const std::uint8_t* bytes, std::size_t size, WirePacket* packet)
{
    if (size < WireHeaderBytes) {
        return WireError::Truncated;
    }
    if (std::memcmp(bytes, WireMagic, sizeof WireMagic) != 0) {
        return WireError::BadMagic;
    }
    if (bytes[4] != WireVersion) {
        return WireError::BadVersion;
    }
    std::uint8_t kind = bytes[5];
    if (kind < 1 || kind > 3) {
        return WireError::BadKind;
    }
    std::size_t workgroupBytes = bytes[6];
    std::size_t targetBytes = bytes[7];
    std::size_t slotBytes = bytes[8];
    // bytes[9] is reserved: senders write 0, receivers ignore it.
    std::size_t payloadBytes = (std::size_t {bytes[10]} << 8) | bytes[11];
    // Each length is bounded before the sum is taken, so the total cannot overflow.
    if (workgroupBytes > MaxWireNameBytes || targetBytes > MaxWireNameBytes || slotBytes > MaxSlotNameBytes) {
        return WireError::BadName;
    }
    if (payloadBytes > MaxDatagramBytes) {
        return WireError::Oversize;
    }
    // For example, a 9-byte workgroup, target "*", a 4-byte slot and a 100-byte payload give 12 +
    // 9 + 1 + 4 + 100 = 126.
    std::size_t total = WireHeaderBytes + workgroupBytes + targetBytes + slotBytes + payloadBytes;
    if (size < total) {
        return WireError::Truncated;
    }
    // Trailing bytes after the stated fields are refused rather than ignored.
    if (size > total) {
        return WireError::BadLength;
    }
    const char* text = reinterpret_cast<const char*>(bytes) + WireHeaderBytes;
    packet->kind = static_cast<PacketKind>(kind);
    packet->workgroup.assign(text, workgroupBytes);
    text += workgroupBytes;
    packet->target.assign(text, targetBytes);
    text += targetBytes;
    packet->slot.assign(text, slotBytes);
    text += slotBytes;
    packet->payload.assign(text, payloadBytes);
    if (!FieldsValid(*packet)) {
        return WireError::BadName;
    }
    return WireError::None;
}

bool EncodePacket(const WirePacket& packet, std::string* out)
{
    // After these checks each name size fits in its single length byte, and the payload size fits
    // in two.
    if (packet.payload.size() > MaxDatagramBytes || !FieldsValid(packet)) {
        return false;
    }
    std::string bytes(WireMagic, sizeof WireMagic);
    bytes += static_cast<char>(WireVersion);
    bytes += static_cast<char>(packet.kind);
    bytes += static_cast<char>(packet.workgroup.size());
    bytes += static_cast<char>(packet.target.size());
    bytes += static_cast<char>(packet.slot.size());
    bytes += '\0';
    bytes += static_cast<char>(packet.payload.size() >> 8);
    bytes += static_cast<char>(packet.payload.size() & 0xFF);
    bytes += packet.workgroup;
    bytes += packet.target;
    bytes += packet.slot;
    bytes += packet.payload;
    *out = std::move(bytes);
    return true;
}

std::ostream& operator<<(std::ostream& out, WireError error)
{
    static constexpr const char* Names[]
        = {"None", "Truncated", "BadMagic", "BadVersion", "BadKind", "BadName", "BadLength", "Oversize"};
    // The array is indexed by the enumerator's value, so its order must follow the declaration of
    // WireError.
    return out << Names[static_cast<int>(error)];
}

std::ostream& operator<<(std::ostream& out, const WirePacket& packet)
{
    return out << "{kind " << static_cast<int>(packet.kind) << ", workgroup \"" << packet.workgroup
               << "\", target \"" << packet.target << "\", slot \"" << packet.slot << "\", payload "
               << packet.payload.size() << " bytes}";
}
