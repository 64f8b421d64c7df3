#pragma once

#include <QString>

#include <string>

// The one place where text crosses between the wire's CP932 bytes and the user interface's Unicode.
// The conversion is ICU's (through Qt's string converters), never a table of our own.
namespace Cp932 {

// Decodes CP932 bytes; a byte sequence that does not decode becomes U+FFFD.
QString ToUnicode(const std::string& bytes);

// Encodes text as CP932 into *out. False, with *out empty, when a character cannot be held in CP932
// (an emoji, say), so that nothing is ever sent as substitute bytes.
bool FromUnicode(const QString& text, std::string* out);

// True when every character of text can be held in CP932.
bool CanEncode(const QString& text);

// Whether the platform's converter for CP932 is present (Qt built with ICU).
bool Available();

} // namespace Cp932
