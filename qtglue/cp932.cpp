#include "cp932.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {
constexpr const char* CodecName = "windows-31j";
}

namespace Cp932 {

QString ToUnicode(const std::string& bytes)
{
    // The converter drops a lead byte left without its trail byte at the very end; a blank behind the
    // text makes it report that byte like any other that does not decode, and is taken off again.
    QByteArray input(bytes.data(), static_cast<qsizetype>(bytes.size()));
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

bool FromUnicode(const QString& text, std::string* out)
{
    out->clear();
    QStringEncoder encoder(CodecName, QStringEncoder::Flag::Stateless);
    if (!encoder.isValid())
        return false;
    const QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        return false;
    out->assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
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
