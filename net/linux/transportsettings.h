#pragma once

// The transport's settings: this computer's name, its workgroup and the network scope. They come from
// command-line options where a tool has them, else from the environment, else from defaults; nothing
// else in the system reads them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// How far datagrams travel.
enum class NetworkScope {
    Host, // loopback only: nothing leaves this machine
    Lan, // the local network segment of one interface
};

constexpr std::uint16_t DefaultTransportPort = 17523; // UDP port of the multicast group
constexpr const char* TransportGroupAddress = "239.255.77.75"; // organisation-local multicast group
constexpr std::size_t MaxComputerNameBytes = 15; // also the limit of a workgroup name
constexpr std::size_t MaxInterfaceNameBytes = 15; // IFNAMSIZ without its terminator
constexpr const char* DefaultWorkgroup = "WORKGROUP";

// The resolved settings of one transport.
struct TransportSettings {
    std::string computerName;
    std::string workgroup = DefaultWorkgroup;
    NetworkScope scope = NetworkScope::Host;
    std::string interfaceName; // Lan only; empty lets the routing table choose
    std::uint16_t port = DefaultTransportPort;
};

// Values given on a command line; each present one wins over the environment.
struct SettingsOverrides {
    std::optional<std::string> computerName; // as KELBO_COMPUTERNAME
    std::optional<std::string> network; // as KELBO_NETWORK
    std::optional<std::string> workgroup; // as KELBO_WORKGROUP
};

// Checks a computer or workgroup name: 1 to 15 bytes, no backslash, slash, asterisk, blank or control
// byte. On failure *error (if given) is one line naming setting and the fault.
bool CheckTransportName(std::string_view setting, std::string_view name, std::string* error);

// Parses a scope value: "host", "host:PORT", "lan", "lan:IFACE", "lan:IFACE:PORT" or "lan::PORT".
// Fills scope, interfaceName and port of *settings; on failure one error line naming the value.
bool ParseNetworkSetting(std::string_view value, TransportSettings* settings, std::string* error);

// The default computer name from a host name: its first label, upper-cased, cut to 15 bytes.
std::string ComputerNameFromHostName(std::string_view hostName);

// Resolves the settings from overrides, then the environment values given here (nullopt: unset),
// then defaults (hostName gives the default computer name). Pure: reads neither the environment
// nor the system.
bool ResolveTransportSettings(const SettingsOverrides& overrides, const SettingsOverrides& environment,
    std::string_view hostName, TransportSettings* settings, std::string* error);

// Resolves the settings from overrides, the process environment and this machine's host name, and
// checks that a LAN interface named in them exists on this machine.
bool LoadTransportSettings(
    const SettingsOverrides& overrides, TransportSettings* settings, std::string* error);
