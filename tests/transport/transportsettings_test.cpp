// Settings from options, environment and host name: good values resolve, bad ones give one clear line.

#include "transportsettings.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// One resolution input: options, environment and host name. When errorLine is non-empty, the case
// expects exactly that error and its result fields go unused.
struct SettingsCase {
    SettingsOverrides options;
    SettingsOverrides environment;
    std::string hostName;
    // Expected on success; errorLine empty.
    std::string computer;
    std::string workgroup;
    NetworkScope scope;
    std::string interfaceName;
    std::uint16_t port;
    std::string errorLine;
};

// gtest prints a parameter through operator<<; this one shows an optional as quoted text or
// "unset".
std::ostream& operator<<(std::ostream& out, const std::optional<std::string>& value)
{
    return value ? out << '"' << *value << '"' : out << "unset";
}

// Only the inputs are printed, which is enough to identify a failing case in gtest's output.
std::ostream& operator<<(std::ostream& out, const SettingsCase& c)
{
    return out << "options {computer " << c.options.computerName << ", network " << c.options.network
               << ", workgroup " << c.options.workgroup << "} environment {computer "
               << c.environment.computerName << ", network " << c.environment.network << ", workgroup "
               << c.environment.workgroup << "} host \"" << c.hostName << "\"";
}

// The braces fill SettingsOverrides in the order computer name, network, workgroup; each helper
// sets one field and leaves the other two unset.
SettingsOverrides Network(const char* value)
{
    return {std::nullopt, value, std::nullopt};
}
SettingsOverrides Computer(const char* value)
{
    return {value, std::nullopt, std::nullopt};
}
SettingsOverrides Workgroup(const char* value)
{
    return {std::nullopt, std::nullopt, value};
}

constexpr auto Host = NetworkScope::Host;
constexpr auto Lan = NetworkScope::Lan;
// Every malformed network value ends its error line with this list of accepted forms.
const std::string NetworkForms = "; expected host, host:PORT, lan, lan:IFACE, lan:IFACE:PORT or lan::PORT";

class Settings : public ::testing::TestWithParam<SettingsCase> { };

TEST_P(Settings, Resolve)
{
    const SettingsCase& c = GetParam();
    TransportSettings settings;
    // The sentinel lets error cases check that a failed resolution leaves the output settings
    // untouched.
    settings.computerName = "UNTOUCHED";
    std::string error;
    bool ok = ResolveTransportSettings(c.options, c.environment, c.hostName, &settings, &error);
    if (!c.errorLine.empty()) {
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, c.errorLine);
        EXPECT_EQ(settings.computerName, "UNTOUCHED");
        return;
    }
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(settings.computerName, c.computer);
    EXPECT_EQ(settings.workgroup, c.workgroup);
    EXPECT_EQ(settings.scope, c.scope);
    EXPECT_EQ(settings.interfaceName, c.interfaceName);
    EXPECT_EQ(settings.port, c.port);
}

// Traces of the default host-name cases: "kelbo-box.example.org" keeps its first label "kelbo-box"
// and upper-cases it to the 9 bytes "KELBO-BOX", while the undotted "averyveryverylonghostname" is
// upper-cased and cut to its first 15 bytes. In "lan::1" the empty middle leaves the interface
// name empty and gives port 1.
INSTANTIATE_TEST_SUITE_P(Good, Settings,
    ::testing::Values(
        // Defaults: host scope, WORKGROUP, the host name's first label upper-cased and cut to 15 bytes.
        SettingsCase {
            {}, {}, "kelbo-box.example.org", "KELBO-BOX", "WORKGROUP", Host, "", DefaultTransportPort, ""},
        SettingsCase {{}, {}, "averyveryverylonghostname", "AVERYVERYVERYLO", "WORKGROUP", Host, "",
            DefaultTransportPort, ""},
        SettingsCase {{}, Network("host"), "h", "H", "WORKGROUP", Host, "", DefaultTransportPort, ""},
        SettingsCase {{}, Network("host:40001"), "h", "H", "WORKGROUP", Host, "", 40001, ""},
        SettingsCase {{}, Network("lan"), "h", "H", "WORKGROUP", Lan, "", DefaultTransportPort, ""},
        SettingsCase {{}, Network("lan:eth0"), "h", "H", "WORKGROUP", Lan, "eth0", DefaultTransportPort, ""},
        SettingsCase {{}, Network("lan:br-lan.10:65535"), "h", "H", "WORKGROUP", Lan, "br-lan.10", 65535, ""},
        SettingsCase {{}, Network("lan::1"), "h", "H", "WORKGROUP", Lan, "", 1, ""},
        SettingsCase {{}, {"PC1", "host:30000", "OFFICE"}, "h", "PC1", "OFFICE", Host, "", 30000, ""},
        // Bytes of the code page pass through unchanged; names are case-sensitive.
        SettingsCase {{}, Computer("\x83\x65\x83\x58pc"), "h", "\x83\x65\x83\x58pc", "WORKGROUP", Host, "",
            DefaultTransportPort, ""},
        // Options win over the environment, each setting on its own.
        SettingsCase {{"OPT", std::nullopt, std::nullopt}, {"ENV", "host:30000", "ENVWG"}, "h", "OPT",
            "ENVWG", Host, "", 30000, ""},
        SettingsCase {Network("host:2"), Network("garbage"), "h", "H", "WORKGROUP", Host, "", 2, ""}));

// Each error line names its variable even when the value came from an option, and shows a control
// byte as \xHH, so "host\n" appears as host\x0A. Scope words are case-sensitive, so "LAN" fails. A
// port must parse whole within 1..65535, which rejects "eth0", "-1" and "80:1". "ABCDEFGHIJKLMNOP"
// has 16 bytes and "a-very-long-iface0" has 18, one and three over the limit of 15. An empty host
// name gets its own line that points to KELBO_COMPUTERNAME.
INSTANTIATE_TEST_SUITE_P(Bad, Settings,
    ::testing::Values(SettingsCase {{}, Network(""), "h", "", "", Host, "", 0,
                          "KELBO_NETWORK: \"\" names no scope" + NetworkForms},
        SettingsCase {{}, Network("LAN"), "h", "", "", Host, "", 0,
            "KELBO_NETWORK: \"LAN\" names no scope" + NetworkForms},
        SettingsCase {{}, Network("wan"), "h", "", "", Host, "", 0,
            "KELBO_NETWORK: \"wan\" names no scope" + NetworkForms},
        SettingsCase {{}, Network("host:"), "h", "", "", Host, "", 0,
            "KELBO_NETWORK: \"host:\" has no valid port (1 to 65535)" + NetworkForms},
        SettingsCase {{}, Network("host:0"), "h", "", "", Host, "", 0,
            "KELBO_NETWORK: \"host:0\" has no valid port (1 to 65535)" + NetworkForms},
        SettingsCase {{}, Network("host:65536"), "h", "", "", Host, "", 0,
            "KELBO_NETWORK: \"host:65536\" has no valid port (1 to 65535)" + NetworkForms},
        SettingsCase {{}, Network("host:-1"), "h", "", "", Host, "", 0,
            "KELBO_NETWORK: \"host:-1\" has no valid port (1 to 65535)" + NetworkForms},
        SettingsCase {{}, Network("host:eth0"), "h", "", "", Host, "", 0,
            "KELBO_NETWORK: \"host:eth0\" has no valid port (1 to 65535)" + NetworkForms},
        SettingsCase {{}, Network("lan:"), "h", "", "", Host, "", 0,
            "KELBO_NETWORK: \"lan:\" has no valid interface name (1 to 15 printable bytes)" + NetworkForms},
        SettingsCase {{}, Network("lan:eth0:"), "h", "", "", Host, "", 0,
            "KELBO_NETWORK: \"lan:eth0:\" has no valid port (1 to 65535)" + NetworkForms},
        SettingsCase {{}, Network("lan:eth0:80:1"), "h", "", "", Host, "", 0,
            "KELBO_NETWORK: \"lan:eth0:80:1\" has no valid port (1 to 65535)" + NetworkForms},
        SettingsCase {{}, Network("lan:a-very-long-iface0"), "h", "", "", Host, "", 0,
            "KELBO_NETWORK: \"lan:a-very-long-iface0\" has no valid interface name (1 to 15 printable bytes)"
                + NetworkForms},
        SettingsCase {{}, Network("lan:../x"), "h", "", "", Host, "", 0,
            "KELBO_NETWORK: \"lan:../x\" has no valid interface name (1 to 15 printable bytes)"
                + NetworkForms},
        SettingsCase {{}, Network("host\n"), "h", "", "", Host, "", 0,
            "KELBO_NETWORK: \"host\\x0A\" names no scope" + NetworkForms},
        SettingsCase {{}, Computer(""), "h", "", "", Host, "", 0,
            "KELBO_COMPUTERNAME: \"\" is empty; a name has 1 to 15 bytes"},
        SettingsCase {{}, Computer("ABCDEFGHIJKLMNOP"), "h", "", "", Host, "", 0,
            "KELBO_COMPUTERNAME: \"ABCDEFGHIJKLMNOP\" is longer than 15 bytes"},
        SettingsCase {
            {}, Computer("PC 1"), "h", "", "", Host, "", 0, "KELBO_COMPUTERNAME: \"PC 1\" contains a blank"},
        SettingsCase {{}, Computer("PC\\1"), "h", "", "", Host, "", 0,
            "KELBO_COMPUTERNAME: \"PC\\1\" contains a backslash, slash or asterisk"},
        SettingsCase {{}, Computer("../PC"), "h", "", "", Host, "", 0,
            "KELBO_COMPUTERNAME: \"../PC\" contains a backslash, slash or asterisk"},
        SettingsCase {{}, Computer("*"), "h", "", "", Host, "", 0,
            "KELBO_COMPUTERNAME: \"*\" contains a backslash, slash or asterisk"},
        SettingsCase {{}, Computer("PC\t1"), "h", "", "", Host, "", 0,
            "KELBO_COMPUTERNAME: \"PC\\x091\" contains a control byte"},
        SettingsCase {{}, Workgroup("MY GROUP"), "h", "", "", Host, "", 0,
            "KELBO_WORKGROUP: \"MY GROUP\" contains a blank"},
        SettingsCase {{}, Workgroup(""), "h", "", "", Host, "", 0,
            "KELBO_WORKGROUP: \"\" is empty; a name has 1 to 15 bytes"},
        // A bad option is reported even when the environment holds a good value.
        SettingsCase {Computer("A/B"), Computer("GOOD"), "h", "", "", Host, "", 0,
            "KELBO_COMPUTERNAME: \"A/B\" contains a backslash, slash or asterisk"},
        SettingsCase {{}, {}, "", "", "", Host, "", 0,
            "computer name from the host name: \"\" is empty; a name has 1 to 15 bytes; set "
            "KELBO_COMPUTERNAME"}));

TEST(LoadSettings, ReadsTheEnvironmentAndOptionsWin)
{
    // LoadTransportSettings reads these three variables from the process environment itself; the
    // test sets them here and unsets them at the end.
    setenv("KELBO_COMPUTERNAME", "ENVPC", 1);
    setenv("KELBO_NETWORK", "host:31000", 1);
    setenv("KELBO_WORKGROUP", "ENVWG", 1);
    TransportSettings settings;
    std::string error;
    ASSERT_TRUE(LoadTransportSettings({}, &settings, &error)) << error;
    EXPECT_EQ(settings.computerName, "ENVPC");
    EXPECT_EQ(settings.workgroup, "ENVWG");
    EXPECT_EQ(settings.port, 31000);
    // Only the computer name comes from the option; network and workgroup still come from the
    // environment.
    ASSERT_TRUE(LoadTransportSettings({"OPTPC", std::nullopt, std::nullopt}, &settings, &error)) << error;
    EXPECT_EQ(settings.computerName, "OPTPC");

    setenv("KELBO_NETWORK", "lan:", 1);
    // A malformed environment value fails the whole load.
    EXPECT_FALSE(LoadTransportSettings({}, &settings, &error));
    EXPECT_EQ(error.rfind("KELBO_NETWORK: \"lan:\"", 0), 0u) << error;

    // An interface is looked up on this machine: the loopback one is always there, no socket is opened.
    ASSERT_TRUE(LoadTransportSettings({std::nullopt, "lan:lo:31000", std::nullopt}, &settings, &error))
        << error;
    // KELBO_NETWORK still holds "lan:" here, so this success shows that the network option
    // replaced it.
    EXPECT_EQ(settings.interfaceName, "lo");
    setenv("KELBO_NETWORK", "lan:kelbonoif9", 1);
    // "kelbonoif9" has a valid form, so this failure comes from the lookup, and its line carries
    // no list of forms.
    EXPECT_FALSE(LoadTransportSettings({}, &settings, &error));
    EXPECT_EQ(error, "KELBO_NETWORK: network interface \"kelbonoif9\" not found on this machine");
    EXPECT_EQ(settings.interfaceName, "lo") << "a failed load leaves the settings as they were";
    // Unsetting keeps the variables from reaching later tests in this process.
    unsetenv("KELBO_COMPUTERNAME");
    unsetenv("KELBO_NETWORK");
    unsetenv("KELBO_WORKGROUP");
}

} // namespace
