#include "vrnetworkenum.h"

#include "strtool.h"

#include <algorithm>
#include <cstring>

namespace {

// Reads one container once: count -1 (as many as fit) into the fixed buffer budget. Entries that do
// not fit are not listed; there is no second read. Returns the signed count the read left.
std::int32_t ReadOnce(NetworkProvider& provider, EnumHandle handle, std::vector<NetResource>& records)
{
    std::int32_t count = -1;
    std::uint32_t bufferBytes = vrNetworkEnum::EnumBufferBytes;
    records.clear();
    provider.EnumResource(handle, &count, &records, &bufferBytes);
    return count;
}

// The number of records to walk: the count the read left, but never more than it handed over.
std::size_t RecordsToRead(std::int32_t count, const std::vector<NetResource>& records)
{
    if (count <= 0)
        return 0;
    return std::min(static_cast<std::size_t>(count), records.size());
}

} // namespace

vrNetworkEnum::vrNetworkEnum(NetworkProvider& provider)
    : provider_(provider)
{
}

bool vrNetworkEnum::Enumerate()
{
    Clear();
    if (!EnumerateDomains())
        return false;
    // Stops after the last domain, but also at the first domain that cannot be listed.
    for (int n = 1; EnumerateComputers(n); ++n) { }
    Found = !ComputerNames.empty();
    return Found;
}

void vrNetworkEnum::Clear()
{
    ComputerNames.clear();
    ProviderNames.clear();
    DomainNames.clear();
    ComputerDomain.fill(0);
    Found = false;
}

bool vrNetworkEnum::EnumerateDomains()
{
    // The top level is asked for with a record of zeros and nulls, not with a null pointer.
    const NetResource topLevel {};
    EnumHandle handle = 0;
    if (provider_.OpenEnum(ResourceGlobalNet, ResourceTypeAny, 0, &topLevel, &handle) != 0)
        return false;
    std::vector<NetResource> records;
    const std::int32_t count = ReadOnce(provider_, handle, records);
    if (count <= 0) {
        provider_.CloseEnum(handle);
        return false;
    }
    const std::size_t n = RecordsToRead(count, records);
    for (std::size_t i = 0; i < n; ++i) {
        const NetResource& record = records[i];
        // Exactly a container: a record that is also connectable (3) is not a domain.
        if (record.dwUsage != ResourceUsageContainer)
            continue;
        ProviderNames.push_back(record.lpProvider.value_or(std::string()));
        DomainNames.push_back(record.lpRemoteName.value_or(std::string()));
    }
    provider_.CloseEnum(handle);
    return true;
}

bool vrNetworkEnum::EnumerateComputers(int n)
{
    if (n < 1 || DomainNames.size() < static_cast<std::size_t>(n))
        return false;
    const auto domain = static_cast<std::size_t>(n - 1);
    NetResource container;
    container.dwScope = ResourceGlobalNet;
    container.dwType = ResourceTypeAny;
    container.dwDisplayType = ResourceDisplayTypeDomain;
    container.dwUsage = ResourceUsageContainer;
    container.lpRemoteName = DomainNames[domain]; // an empty name stays an empty text, never null
    container.lpProvider = ProviderNames[domain];

    EnumHandle handle = 0;
    if (provider_.OpenEnum(ResourceGlobalNet, ResourceTypeAny, 0, &container, &handle) != 0)
        return false;
    std::vector<NetResource> records;
    const std::int32_t count = ReadOnce(provider_, handle, records);
    if (count == 0) {
        provider_.CloseEnum(handle);
        return false;
    }
    // A negative count reads no record, yet the domain counts as listed.
    const std::size_t toRead = RecordsToRead(count, records);
    StrTool tool;
    for (std::size_t i = 0; i < toRead; ++i) {
        // The name is cut out in a working buffer of RemoteNameBytes: the remote name is first cut to
        // what that buffer holds with its terminator, so a longer name is shortened, never overruns.
        char remote[RemoteNameBytes] = {};
        const std::string& source = records[i].lpRemoteName ? *records[i].lpRemoteName : std::string();
        const std::size_t kept = std::min(std::strlen(source.c_str()), RemoteNameBytes - 1);
        std::memcpy(remote, source.c_str(), kept);
        char name[RemoteNameBytes] = {};
        // No check that the first two bytes are backslashes: "\\PC1" and "xxPC1" both give PC1.
        tool.CopyRange(name, remote, 2, static_cast<int>(kept) - 1);
        ComputerNames.emplace_back(name);
        const std::size_t index = ComputerNames.size() - 1;
        // Computers past the table's end are listed without a domain number.
        if (index < ComputerDomain.size())
            ComputerDomain[index] = n;
    }
    provider_.CloseEnum(handle);
    return true;
}
