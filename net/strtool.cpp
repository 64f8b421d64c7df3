/*
 * Byte-wise helpers that copy a range, find one byte and cut out a separated field. Both copiers
 * write the terminator into destination before any check, so every failure leaves it empty.
 */
#include "strtool.h"

#include <cstring>

bool StrTool::CopyRange(char* destination, const char* source, int first, int last) const
{
    destination[0] = '\0';
    const long long n = static_cast<long long>(std::strlen(source));
    // A first equal to the length passes: "abc" with first 3 and last 5 copies nothing and returns
    // true.
    if (n < 1 || first < 0 || n < first || first > last)
        return false;
    long long out = 0;
    for (long long i = first; i <= last && i <= n - 1; ++i)
        destination[out++] = source[i];
    destination[out] = '\0';
    return true;
}

int StrTool::FindChar(const char* source, int character) const
{
    for (int i = 0; source[i] != '\0'; ++i) {
        if (static_cast<unsigned char>(source[i]) == character)
            return i;
    }
    return -1;
}

bool StrTool::GetField(char* destination, const char* source, int separator, int index) const
{
    destination[0] = '\0';
    if (source[0] == '\0' || separator <= 0 || index < 0)
        return false;
    long long count = 0;
    long long out = 0;
    for (const char* p = source; *p != '\0'; ++p) {
        if (static_cast<unsigned char>(*p) == separator) {
            ++count;
            continue;
        }
        // Fields after the wanted one end the scan: "a,,b" with separator ',' and index 1 stops at
        // 'b' having copied nothing, so the empty field gives false.
        if (count > index)
            break;
        if (count == index)
            destination[out++] = *p;
    }
    destination[out] = '\0';
    return out > 0;
}
