#pragma once

// Byte-wise text field operations on zero-terminated strings. Every parser of a datagram is built on
// them. They know nothing of double-byte characters: a byte equal to the separator is a separator
// wherever it stands, also as the second byte of a Shift-JIS character.
class StrTool {
public:
    // Copies source[first..last] (both included, cut at the end of the source) to destination and
    // terminates it. Fails, leaving destination empty, for an empty source, a negative first, a first
    // beyond the source's length or first > last. destination must hold strlen(source) + 1 bytes.
    bool CopyRange(char* destination, const char* source, int first, int last) const;

    // Position of the first byte of source equal to character, or -1 (also for an empty source).
    int FindChar(const char* source, int character) const;

    // Copies field number index (from 0) of source, fields divided by the byte separator, to
    // destination and terminates it. True only when at least one byte was copied; an empty or missing
    // field, an empty source, a separator <= 0 or a negative index give the empty text and false.
    // destination must hold strlen(source) + 1 bytes.
    bool GetField(char* destination, const char* source, int separator, int index) const;
};
