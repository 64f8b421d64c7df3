#pragma once

#include "netplatform.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// A scripted NetworkProvider: a table of top-level records and of the records of each container,
// keyed by the container's remote name. A read hands out as many whole records as fit in the byte
// budget (NetResourceBytes each) and continues where the last read on that handle stopped.
class ScriptedProvider : public NetworkProvider {
public:
    // What one container lists, and how it misbehaves.
    struct Container {
        std::vector<NetResource> records; // listed in this order
        bool failOpen = false; // OpenEnum of this container fails
        std::optional<std::int32_t> countLeft; // when set, every read leaves this count (and no records)
    };
    // The arguments of one OpenEnum call.
    struct OpenCall {
        std::uint32_t scope = 0;
        std::uint32_t type = 0;
        std::uint32_t usage = 0;
        bool containerNull = true;
        NetResource container; // a copy of *container when not null
    };
    // The in-values of one EnumResource call.
    struct ReadCall {
        std::int32_t count = 0;
        std::uint32_t bufferBytes = 0;
    };

    // The top level, opened with a container record whose fields are all zero or null.
    Container topLevel;
    // The containers below the top level by remote name; opening a name not listed here fails.
    std::map<std::string, Container> containers;
    // Every OpenEnum and EnumResource call, in order.
    std::vector<OpenCall> opens;
    std::vector<ReadCall> reads;

    // A top-level record of usage 2 naming a domain container.
    static NetResource Domain(const std::string& remoteName, const std::string& provider = "Kelbo Network");
    // A computer record with the remote name given ("\\PC1" for the computer PC1).
    static NetResource Computer(const std::string& remoteName);
    // Lists domain at the top level with the computers named (without backslashes) inside it.
    void AddDomain(const std::string& domain, const std::vector<std::string>& computerNames);

    // Enumeration handles opened and not closed yet.
    std::size_t OpenHandles() const { return handles_.size(); }

    int OpenEnum(std::uint32_t scope, std::uint32_t type, std::uint32_t usage, const NetResource* container,
        EnumHandle* handle) override;
    int EnumResource(EnumHandle handle, std::int32_t* count, std::vector<NetResource>* records,
        std::uint32_t* bufferBytes) override;
    int CloseEnum(EnumHandle handle) override;

    static constexpr int ErrorNoMoreItems = 259;
    static constexpr int ErrorMoreData = 234;
    static constexpr int ErrorInvalidHandle = 6;
    static constexpr int ErrorNoNetwork = 1222;

private:
    struct Cursor {
        const Container* container;
        std::size_t next = 0;
    };
    std::map<EnumHandle, Cursor> handles_;
    EnumHandle nextHandle_ = 1;
};
