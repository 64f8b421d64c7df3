// Decodes arbitrary bytes as CP932, as every name and text from the network is decoded before it is
// shown, and encodes the result again, as the user's text is encoded before it is sent. Neither may
// crash; a decoded text without replacement characters encodes and decodes back to itself; a failed
// encoding leaves nothing behind; plain ASCII passes unchanged both ways.

#include "cp932.h"
#include "fuzzcheck.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool available = Cp932::Available();
    FUZZ_CHECK(available);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const QString text = Cp932::ToUnicode(bytes);
    // One byte gives at most one character, and every character of CP932 lies in the BMP.
    FUZZ_CHECK(static_cast<std::size_t>(text.size()) <= size);

    std::string encoded = "untouched";
    const bool encodable = Cp932::FromUnicode(text, &encoded);
    FUZZ_CHECK(encodable == Cp932::CanEncode(text));
    if (!encodable)
        FUZZ_CHECK(encoded.empty());
    if (!text.contains(QChar(0xFFFD))) {
        FUZZ_CHECK(encodable);
        FUZZ_CHECK(Cp932::ToUnicode(encoded) == text);
    }

    bool ascii = true;
    for (std::size_t i = 0; i < size; ++i)
        ascii = ascii && data[i] < 0x80;
    if (ascii && bytes.find('\x1A') == std::string::npos) {
        FUZZ_CHECK(text == QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size())));
        FUZZ_CHECK(encodable && encoded == bytes);
    }
    return 0;
}
