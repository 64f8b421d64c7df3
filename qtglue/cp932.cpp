#include "cp932.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {
constexpr const char* CodecName = "windows-31j";

// The converter's table permutes three controls (0x1A reads U+001C, 0x1C reads U+007F, 0x7F reads
// U+001A, and the other way round when encoding), where CP932 keeps every byte below 0x80 as itself.
// None of the three can be the trail byte of a double-byte character, so they are passed through here
// and the converter only ever sees the text between them.
bool IsPermutedControl(char16_t c)
{
    return c == 0x1A || c == 0x1C || c == 0x7F;
}

QString DecodeRun(const char* bytes, std::size_t size)
{
    // The converter drops a lead byte left without its trail byte at the very end; a blank behind the
    // text makes it report that byte like any other that does not decode, and is taken off again.
    QByteArray input(bytes, static_cast<qsizetype>(size));
    input.append(' ');
    QStringDecoder decoder(CodecName, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(input);
    if (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    // The converter's substitute for an undecodable byte is the control SUB (U+001A); show it as the
    // replacement character, as every other undecodable sequence is shown.
    text.replace(QChar(0x1A), QChar(0xFFFD));
    return text;
}

} // namespace

namespace Cp932 {

QString ToUnicode(const std::string& bytes)
{
    QString text;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= bytes.size(); ++i) {
        const bool end = i == bytes.size();
        if (!end && !IsPermutedControl(static_cast<unsigned char>(bytes[i])))
            continue;
        if (i > start)
            text += DecodeRun(bytes.data() + start, i - start);
        if (!end)
            text += QChar(static_cast<char16_t>(static_cast<unsigned char>(bytes[i])));
        start = i + 1;
    }
    return text;
}

bool FromUnicode(const QString& text, std::string* out)
{
    out->clear();
    QStringEncoder encoder(CodecName, QStringEncoder::Flag::Stateless);
    if (!encoder.isValid())
        return false;
    std::string result;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool end = i == text.size();
        if (!end && !IsPermutedControl(text[i].unicode()))
            continue;
        if (i > start) {
            const QByteArray bytes = encoder.encode(QStringView(text).sliced(start, i - start));
            if (encoder.hasError())
                return false;
            result.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        }
        if (!end)
            result += static_cast<char>(text[i].unicode());
        start = i + 1;
    }
    *out = std::move(result);
    return true;
}

bool CanEncode(const QString& text)
{
    std::string ignored;
    return FromUnicode(text, &ignored);
}

bool Available()
{
    return QStringEncoder(CodecName).isValid();
}

} // namespace Cp932
