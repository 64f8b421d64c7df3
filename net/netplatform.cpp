#include "netplatform.h"

namespace {

// dwScope, dwType, dwDisplayType, dwUsage and the four string pointers, 32 bits each.
constexpr std::size_t FixedRecordBytes = 32;

std::size_t StringBytes(const std::optional<std::string>& text)
{
    return text ? text->size() + 1 : 0;
}

} // namespace

std::size_t NetResourceBytes(const NetResource& record)
{
    return FixedRecordBytes + StringBytes(record.lpLocalName) + StringBytes(record.lpRemoteName)
        + StringBytes(record.lpComment) + StringBytes(record.lpProvider);
}
