/*
 * Answers enumeration requests from scripted tables: OpenEnum resolves the container record to
 * topLevel or an entry of containers and stores a cursor under a new handle, EnumResource pages
 * records out of that cursor within a byte budget, and CloseEnum discards it. Every OpenEnum and
 * EnumResource call is recorded first, before any lookup, so failed calls also show up in opens
 * and reads.
 */
#include "fakeprovider.h"

namespace {

// A record with every field zero or null is treated the same as a null container pointer.
bool IsTopLevel(const NetResource& r)
{
    return r.dwScope == 0 && r.dwType == 0 && r.dwDisplayType == 0 && r.dwUsage == 0 && !r.lpLocalName
        && !r.lpRemoteName && !r.lpComment && !r.lpProvider;
}

} // namespace

NetResource ScriptedProvider::Domain(const std::string& remoteName, const std::string& provider)
{
    NetResource record;
    record.dwScope = ResourceGlobalNet;
    record.dwDisplayType = ResourceDisplayTypeDomain;
    record.dwUsage = ResourceUsageContainer;
    record.lpRemoteName = remoteName;
    record.lpProvider = provider;
    return record;
}

NetResource ScriptedProvider::Computer(const std::string& remoteName)
{
    NetResource record;
    record.dwScope = ResourceGlobalNet;
    record.dwDisplayType = 2; // a server
    record.dwUsage = ResourceUsageConnectable;
    record.lpRemoteName = remoteName;
    record.lpProvider = "Kelbo Network";
    return record;
}

void ScriptedProvider::AddDomain(const std::string& domain, const std::vector<std::string>& computerNames)
{
    topLevel.records.push_back(Domain(domain));
    auto& container = containers[domain];
    for (const auto& name : computerNames)
        container.records.push_back(Computer("\\\\" + name));
}

int ScriptedProvider::OpenEnum(std::uint32_t scope, std::uint32_t type, std::uint32_t usage,
    const NetResource* container, EnumHandle* handle)
{
    opens.push_back({scope, type, usage, container == nullptr, container ? *container : NetResource {}});
    const Container* found = nullptr;
    if (container == nullptr || IsTopLevel(*container)) {
        found = &topLevel;
    } else if (container->lpRemoteName) {
        const auto it = containers.find(*container->lpRemoteName);
        if (it != containers.end())
            found = &it->second;
    }
    if (found == nullptr || found->failOpen)
        return ErrorNoNetwork;
    *handle = nextHandle_++;
    handles_[*handle] = Cursor {found};
    return 0;
}

int ScriptedProvider::EnumResource(
    EnumHandle handle, std::int32_t* count, std::vector<NetResource>* records, std::uint32_t* bufferBytes)
{
    reads.push_back({*count, *bufferBytes});
    records->clear();
    const auto it = handles_.find(handle);
    if (it == handles_.end())
        return ErrorInvalidHandle;
    Cursor& cursor = it->second;
    // With countLeft set, the read succeeds with no records and the cursor never advances.
    if (cursor.container->countLeft) {
        *count = *cursor.container->countLeft;
        return 0;
    }
    const auto& all = cursor.container->records;
    if (cursor.next >= all.size()) {
        *count = 0;
        return ErrorNoMoreItems;
    }
    // A negative count asks for as many as fit. Example: count -1, budget 100 and records of 40
    // bytes each give two records (80 bytes), since a third would need 120; the next read resumes
    // at the third.
    const std::size_t wanted = *count < 0 ? all.size() : static_cast<std::size_t>(*count);
    std::size_t used = 0;
    while (cursor.next < all.size() && records->size() < wanted) {
        const std::size_t bytes = NetResourceBytes(all[cursor.next]);
        if (used + bytes > *bufferBytes)
            break;
        used += bytes;
        records->push_back(all[cursor.next++]);
    }
    *count = static_cast<std::int32_t>(records->size());
    // The cursor is known to be before the end here, so this covers a first record larger than the
    // budget, and also a requested count of 0.
    if (records->empty()) {
        // Not even one record fits: say how many bytes it needs.
        *bufferBytes = static_cast<std::uint32_t>(NetResourceBytes(all[cursor.next]));
        return ErrorMoreData;
    }
    return 0;
}

int ScriptedProvider::CloseEnum(EnumHandle handle)
{
    // Closing an unknown or already closed handle gives ErrorInvalidHandle.
    return handles_.erase(handle) > 0 ? 0 : ErrorInvalidHandle;
}
