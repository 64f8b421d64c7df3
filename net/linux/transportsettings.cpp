/*
 * Turns command-line overrides, environment variables and the host name into one
 * TransportSettings, rejecting bad values with a single error line. ResolveTransportSettings does
 * the field-by-field precedence and the name checks. ParseNetworkSetting handles the scope string.
 * LoadTransportSettings gathers the process environment and the host name, resolves them, and then
 * checks that a named interface exists. On every failure path the caller's *settings stays as it
 * was, because results are built in a local copy and assigned only at the end.
 */
#include "transportsettings.h"

#include <net/if.h>
#include <unistd.h>

#include <array>
#include <cstdlib>

namespace {

// A null error pointer is allowed, so callers that only need the yes/no answer can pass nothing.
void SetError(std::string* error, std::string text)
{
    if (error) {
        *error = std::move(text);
    }
}

// Shows a value in an error line with its unprintable bytes escaped, so the line stays one line.
std::string Quote(std::string_view value)
{
    // Bytes below 0x20 and 0x7F become four characters each. A newline, for example, turns into
    // \x0A, so the value cannot split the error line.
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (char c : value) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            out += "\\x";
            out += Hex[byte >> 4];
            out += Hex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// At most five digits, so the value is at most 99999 and cannot overflow unsigned. Signs, blanks
// and hex are refused, as are 0 and values above 65535. Leading zeros are accepted, so "080" gives
// 80.
bool ParsePort(std::string_view text, std::uint16_t* port)
{
    if (text.empty() || text.size() > 5) {
        return false;
    }
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value == 0 || value > 65535) {
        return false;
    }
    *port = static_cast<std::uint16_t>(value);
    return true;
}

// Slash and colon are refused because a colon would be read as the port separator in
// "lan:IFACE:PORT". The length limit matches MaxInterfaceNameBytes.
bool CheckInterfaceName(std::string_view name)
{
    if (name.empty() || name.size() > MaxInterfaceNameBytes) {
        return false;
    }
    for (char c : name) {
        auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F || c == '/' || c == ':') {
            return false;
        }
    }
    return true;
}

} // namespace

// The checks run in order and the first failing byte decides the message. A name with both a tab
// and a blank reports the control byte only if the tab comes first.
bool CheckTransportName(std::string_view setting, std::string_view name, std::string* error)
{
    auto fail = [&](const char* why) {
        SetError(error, std::string(setting) + ": " + Quote(name) + " " + why);
        return false;
    };
    if (name.empty()) {
        return fail("is empty; a name has 1 to 15 bytes");
    }
    if (name.size() > MaxComputerNameBytes) {
        return fail("is longer than 15 bytes");
    }
    for (char c : name) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            return fail("contains a control byte");
        }
        if (c == ' ') {
            return fail("contains a blank");
        }
        if (c == '\\' || c == '/' || c == '*') {
            return fail("contains a backslash, slash or asterisk");
        }
    }
    return true;
}

// Only scope, interfaceName and port are touched. The copy keeps the caller's computer name and
// workgroup. Interface and port are reset first, so "lan" after an earlier "lan:eth0:9000" really
// means no interface and the default port.
bool ParseNetworkSetting(std::string_view value, TransportSettings* settings, std::string* error)
{
    auto fail = [&](const char* why) {
        SetError(error,
            "KELBO_NETWORK: " + Quote(value) + " " + why
                + "; expected host, host:PORT, lan, lan:IFACE, lan:IFACE:PORT or lan::PORT");
        return false;
    };
    // kind is everything before the first colon, or the whole value if there is none. hasRest
    // separates "host" from "host:", where rest is empty and ParsePort then rejects it.
    std::string_view kind = value.substr(0, value.find(':'));
    std::string_view rest = kind.size() < value.size() ? value.substr(kind.size() + 1) : std::string_view();
    bool hasRest = kind.size() < value.size();
    TransportSettings parsed = *settings;
    parsed.interfaceName.clear();
    parsed.port = DefaultTransportPort;
    if (kind == "host") {
        parsed.scope = NetworkScope::Host;
        if (hasRest && !ParsePort(rest, &parsed.port)) {
            return fail("has no valid port (1 to 65535)");
        }
    } else if (kind == "lan") {
        parsed.scope = NetworkScope::Lan;
        // "lan:" has an empty interface and no port, so the first check rejects it. "lan::PORT"
        // has an empty interface with a port, which is allowed and leaves the routing table to
        // choose.
        if (hasRest) {
            std::string_view iface = rest.substr(0, rest.find(':'));
            bool hasPort = iface.size() < rest.size();
            if (!hasPort && !CheckInterfaceName(iface)) {
                return fail("has no valid interface name (1 to 15 printable bytes)");
            }
            if (hasPort && !iface.empty() && !CheckInterfaceName(iface)) {
                return fail("has no valid interface name (1 to 15 printable bytes)");
            }
            // Everything after the interface's colon is the port, so "lan:eth0:80:1" fails because
            // "80:1" contains a non-digit.
            if (hasPort && !ParsePort(rest.substr(iface.size() + 1), &parsed.port)) {
                return fail("has no valid port (1 to 65535)");
            }
            parsed.interfaceName = std::string(iface);
        }
    } else {
        return fail("names no scope");
    }
    *settings = parsed;
    return true;
}

// Only ASCII a to z are upper-cased, and the cut happens after the first label is taken. For
// "workstation-number-7.example.org" the first label is "workstation-number-7", which is cut to 15
// bytes and becomes "WORKSTATION-NUM".
std::string ComputerNameFromHostName(std::string_view hostName)
{
    std::string name(hostName.substr(0, hostName.find('.')));
    if (name.size() > MaxComputerNameBytes) {
        name.resize(MaxComputerNameBytes);
    }
    for (char& c : name) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return name;
}

// Each field is chosen on its own: an override wins, else the environment, else the default of a
// fresh TransportSettings. A network override with only a workgroup from the environment therefore
// mixes both sources.
bool ResolveTransportSettings(const SettingsOverrides& overrides, const SettingsOverrides& environment,
    std::string_view hostName, TransportSettings* settings, std::string* error)
{
    TransportSettings resolved;
    const auto& network = overrides.network ? overrides.network : environment.network;
    if (network && !ParseNetworkSetting(*network, &resolved, error)) {
        return false;
    }
    const auto& workgroup = overrides.workgroup ? overrides.workgroup : environment.workgroup;
    if (workgroup) {
        if (!CheckTransportName("KELBO_WORKGROUP", *workgroup, error)) {
            return false;
        }
        resolved.workgroup = *workgroup;
    }
    const auto& computer = overrides.computerName ? overrides.computerName : environment.computerName;
    if (computer) {
        if (!CheckTransportName("KELBO_COMPUTERNAME", *computer, error)) {
            return false;
        }
        resolved.computerName = *computer;
    } else {
        // The derived name is checked as well. An empty host name fails here as empty, and the
        // added hint tells the user how to supply a name directly.
        resolved.computerName = ComputerNameFromHostName(hostName);
        if (!CheckTransportName("computer name from the host name", resolved.computerName, error)) {
            if (error) {
                *error += "; set KELBO_COMPUTERNAME";
            }
            return false;
        }
    }
    *settings = std::move(resolved);
    return true;
}

bool LoadTransportSettings(
    const SettingsOverrides& overrides, TransportSettings* settings, std::string* error)
{
    // An unset variable is nullopt, while a set but empty one is an empty string that later fails
    // its check rather than falling back to the default.
    auto fromEnvironment = [](const char* variable) -> std::optional<std::string> {
        const char* value = std::getenv(variable);
        if (!value) {
            return std::nullopt;
        }
        return std::string(value);
    };
    SettingsOverrides environment;
    environment.computerName = fromEnvironment("KELBO_COMPUTERNAME");
    environment.network = fromEnvironment("KELBO_NETWORK");
    environment.workgroup = fromEnvironment("KELBO_WORKGROUP");
    std::array<char, 256> host {};
    // The array is zero-filled and gethostname may use one byte less than its size, so the last
    // byte stays zero even if the name is cut. On failure the empty name makes resolution fail
    // unless a computer name is given.
    if (gethostname(host.data(), host.size() - 1) != 0) {
        host[0] = '\0';
    }
    TransportSettings resolved;
    if (!ResolveTransportSettings(overrides, environment, host.data(), &resolved, error)) {
        return false;
    }
    // A named interface this machine lacks is a mistake in the setting, not a network that is down.
    if (resolved.scope == NetworkScope::Lan && !resolved.interfaceName.empty()
        && if_nametoindex(resolved.interfaceName.c_str()) == 0) {
        SetError(error,
            "KELBO_NETWORK: network interface " + Quote(resolved.interfaceName)
                + " not found on this machine");
        return false;
    }
    *settings = std::move(resolved);
    return true;
}
