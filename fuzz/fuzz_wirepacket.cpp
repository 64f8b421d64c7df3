// Feeds arbitrary bytes to the transport's packet decoder, the first code that touches what arrives on
// a socket. A packet it accepts must encode back to the same bytes (the reserved byte aside) and decode
// again to the same packet; a packet built from fuzz fields must survive encode and decode unchanged
// or be refused by the encoder.

#include "fuzzcheck.h"
#include "wirepacket.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

constexpr std::size_t ReservedByte = 9; // senders write 0, receivers ignore it

void CheckDecoded(const std::uint8_t* data, std::size_t size)
{
    WirePacket packet;
    if (DecodePacket(data, size, &packet) != WireError::None)
        return;
    FUZZ_CHECK(packet.payload.size() <= MaxDatagramBytes);
    FUZZ_CHECK(size <= MaxWirePacketBytes);
    std::string encoded;
    FUZZ_CHECK(EncodePacket(packet, &encoded));
    FUZZ_CHECK(encoded.size() == size);
    for (std::size_t i = 0; i < size; ++i) {
        if (i == ReservedByte)
            continue;
        FUZZ_CHECK(static_cast<std::uint8_t>(encoded[i]) == data[i]);
    }
    WirePacket again;
    FUZZ_CHECK(DecodePacket(reinterpret_cast<const std::uint8_t*>(encoded.data()), encoded.size(), &again)
        == WireError::None);
    FUZZ_CHECK(again == packet);
}

void CheckBuilt(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider provider(data, size);
    WirePacket packet;
    packet.kind = static_cast<PacketKind>(provider.ConsumeIntegralInRange<int>(0, 4));
    packet.workgroup = provider.ConsumeRandomLengthString(20);
    packet.target = provider.ConsumeRandomLengthString(20);
    packet.slot = provider.ConsumeRandomLengthString(70);
    packet.payload = provider.ConsumeRemainingBytesAsString();
    std::string encoded = "untouched";
    if (!EncodePacket(packet, &encoded)) {
        FUZZ_CHECK(encoded == "untouched");
        return;
    }
    WirePacket decoded;
    FUZZ_CHECK(DecodePacket(reinterpret_cast<const std::uint8_t*>(encoded.data()), encoded.size(), &decoded)
        == WireError::None);
    FUZZ_CHECK(decoded == packet);
    // One byte less is always a truncated packet, never a different valid one.
    WirePacket shorter;
    FUZZ_CHECK(
        DecodePacket(reinterpret_cast<const std::uint8_t*>(encoded.data()), encoded.size() - 1, &shorter)
        != WireError::None);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CheckDecoded(data, size);
    CheckBuilt(data, size);
    return 0;
}
