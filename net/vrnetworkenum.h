#pragma once

#include "netplatform.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Lists the computers of the network: the top-level containers (workgroups) first, then the computers
// of each, one container after another. The base of the mailslot endpoint, which enumerates on every
// open; the connection dialog reads ComputerNames afterwards.
class vrNetworkEnum {
public:
    static constexpr std::size_t ComputerDomainEntries = 256;
    static constexpr std::uint32_t EnumBufferBytes = 0x4000; // one read per container
    // Working buffer of a computer name: a remote name is cut to 79 bytes before its first two bytes
    // are taken off, so a computer name has at most 77 bytes.
    static constexpr std::size_t RemoteNameBytes = 80;

    explicit vrNetworkEnum(NetworkProvider& provider);
    virtual ~vrNetworkEnum() = default;
    vrNetworkEnum(const vrNetworkEnum&) = delete;
    vrNetworkEnum& operator=(const vrNetworkEnum&) = delete;

    // Rebuilds the lists from nothing; true when at least one computer was found.
    bool Enumerate();
    // Empties the lists, zeroes ComputerDomain, Found false.
    void Clear();
    // Fills ProviderNames and DomainNames from the top level (records of usage exactly 2).
    bool EnumerateDomains();
    // Appends the computers of domain number n (from 1); false past the last domain or when its
    // container cannot be opened or lists nothing.
    bool EnumerateComputers(int n);

    bool Found = false;
    std::vector<std::string> ComputerNames;
    std::vector<std::string> ProviderNames;
    std::vector<std::string> DomainNames;
    // Domain number of computer k; computers past the 256th are listed without one.
    std::array<std::int32_t, ComputerDomainEntries> ComputerDomain {};

protected:
    NetworkProvider& provider_;
};
