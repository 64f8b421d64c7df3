// Wrong settings given to kelbo-peer (by the environment and by option) and to the window program kelbo
// (by the environment): one clear error line and a non-zero exit, never a crash, never a run on some
// other scope. A LAN value is first checked with the parser in this process, so that no case can ever
// make a program open a socket on a real interface. kelbo without a display fails the same way.

#include "transportsettings.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <net/if.h>
#include <ostream>
#include <string>

namespace {

enum class Setting { ComputerName, Network, Workgroup };

struct BadSetting {
    const char* label;
    Setting setting;
    std::string value;
};

std::ostream& operator<<(std::ostream& os, const BadSetting& c)
{
    return os << c.label;
}

constexpr const char* MissingInterface = "kelbonoif9";

// Eight double-byte characters: 16 bytes in CP932 and 24 in UTF-8, too long either way.
const std::string LongJapanese = "\xe3\x82\xb3\xe3\x83\xb3\xe3\x83\x94\xe3\x83\xa5\xe3\x83\xbc\xe3\x82\xbf"
                                 "\xe5\x90\x8d\xe5\x89\x8d";

const BadSetting Cases[] = {
    {"name_empty", Setting::ComputerName, ""},
    {"name_16_bytes", Setting::ComputerName, "ABCDEFGHIJKLMNOP"},
    {"name_backslash", Setting::ComputerName, "PC\\1"},
    {"name_slash", Setting::ComputerName, "PC/1"},
    {"name_asterisk", Setting::ComputerName, "*"},
    {"name_blank", Setting::ComputerName, "PC 1"},
    {"name_control_byte", Setting::ComputerName, "PC\x01"},
    {"name_non_ascii_over_15_bytes", Setting::ComputerName, LongJapanese},
    {"workgroup_empty", Setting::Workgroup, ""},
    {"workgroup_16_bytes", Setting::Workgroup, "WORKGROUPWORKGRP"},
    {"workgroup_asterisk", Setting::Workgroup, "W*"},
    {"scope_empty", Setting::Network, ""},
    {"scope_lan_colon", Setting::Network, "lan:"},
    {"scope_host_port_0", Setting::Network, "host:0"},
    {"scope_host_port_99999", Setting::Network, "host:99999"},
    {"scope_host_port_abc", Setting::Network, "host:abc"},
    {"scope_host_port_negative", Setting::Network, "host:-1"},
    {"scope_host_trailing_colon", Setting::Network, "host:"},
    {"scope_wan", Setting::Network, "wan"},
    {"scope_upper_case", Setting::Network, "HOST"},
    {"scope_lan_too_many_fields", Setting::Network, "lan:eth0:1:2"},
    {"scope_lan_port_0", Setting::Network, "lan::0"},
    {"scope_lan_interface_too_long", Setting::Network, "lan:averyveryverylongif"},
    {"scope_lan_missing_interface", Setting::Network, std::string("lan:") + MissingInterface},
};

const char* Variable(Setting s)
{
    switch (s) {
    case Setting::ComputerName:
        return "KELBO_COMPUTERNAME";
    case Setting::Network:
        return "KELBO_NETWORK";
    case Setting::Workgroup:
        return "KELBO_WORKGROUP";
    }
    return "";
}

const char* Option(Setting s)
{
    switch (s) {
    case Setting::ComputerName:
        return "--name";
    case Setting::Network:
        return "--network";
    case Setting::Workgroup:
        return "--workgroup";
    }
    return "";
}

// How one run of a program ended: what a bad setting must give is one line on the error output, a
// non-zero exit, no crash and nothing on the standard output.
void ExpectOneErrorLine(const QString& program, const QStringList& args, const QProcessEnvironment& env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(qEnvironmentVariable("KELBO_BIN_DIR") + "/" + program, args);
    ASSERT_TRUE(process.waitForStarted(5000));
    // A value that slipped through would leave the program running: a window, or a status query.
    ASSERT_TRUE(process.waitForFinished(10000)) << "still running";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "crashed";
    EXPECT_NE(process.exitCode(), 0);
    const QByteArray err = process.readAllStandardError();
    EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
    EXPECT_TRUE(err.startsWith(program.toUtf8() + ": ")) << err.toStdString();
    EXPECT_GT(err.size(), 20) << "the line says what is wrong";
    EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
}

// Valid host-scope settings on a port of this test, so that a value that slipped through would show as
// a run on loopback, never on a LAN.
QProcessEnvironment GoodEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KELBO_NETWORK", "host:47391");
    env.insert("KELBO_WORKGROUP", "BADSET");
    env.insert("KELBO_COMPUTERNAME", "BADSET");
    return env;
}

QString FromBytes(const std::string& value)
{
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

class BadSettingTest : public ::testing::TestWithParam<BadSetting> {
protected:
    // Runs kelbo-peer status with the value by environment or by option.
    static void RunPeer(bool byOption)
    {
        const BadSetting& c = GetParam();
        QProcessEnvironment env = GoodEnvironment();
        QStringList args;
        if (byOption)
            args << Option(c.setting) << FromBytes(c.value);
        else
            env.insert(Variable(c.setting), FromBytes(c.value));
        args << "status"
             << "--wait"
             << "0";
        ExpectOneErrorLine("kelbo-peer", args, env);
    }

    // A LAN value reaches a program only when it cannot open a socket: the parser refuses it, or it
    // names an interface this machine does not have.
    static bool SafeToRun(const BadSetting& c)
    {
        if (c.setting != Setting::Network)
            return true;
        TransportSettings settings;
        std::string error;
        if (!ParseNetworkSetting(c.value, &settings, &error))
            return true;
        return settings.scope == NetworkScope::Lan && !settings.interfaceName.empty()
            && if_nametoindex(settings.interfaceName.c_str()) == 0;
    }
};

TEST_P(BadSettingTest, PeerByEnvironment)
{
    ASSERT_TRUE(SafeToRun(GetParam())) << "the parser takes this value as a usable scope";
    RunPeer(false);
}

TEST_P(BadSettingTest, PeerByOption)
{
    ASSERT_TRUE(SafeToRun(GetParam())) << "the parser takes this value as a usable scope";
    RunPeer(true);
}

// The window program, on a platform that needs no display: the setting stops it before any window.
TEST_P(BadSettingTest, WindowProgramByEnvironment)
{
    ASSERT_TRUE(SafeToRun(GetParam())) << "the parser takes this value as a usable scope";
    QProcessEnvironment env = GoodEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert(Variable(GetParam().setting), FromBytes(GetParam().value));
    ExpectOneErrorLine("kelbo", {}, env);
}

INSTANTIATE_TEST_SUITE_P(Values, BadSettingTest, ::testing::ValuesIn(Cases),
    [](const ::testing::TestParamInfo<BadSetting>& param) { return std::string(param.param.label); });

struct DisplayCase {
    const char* label;
    const char* platform; // QT_QPA_PLATFORM, nullptr: unset
};

std::ostream& operator<<(std::ostream& os, const DisplayCase& c)
{
    return os << c.label;
}

class NoDisplayTest : public ::testing::TestWithParam<DisplayCase> { };

// Without DISPLAY and WAYLAND_DISPLAY, kelbo stops with one line unless a platform that brings its
// own screen was chosen; with good settings, so that the display is the only fault.
TEST_P(NoDisplayTest, WindowProgramSaysSoAndStops)
{
    QProcessEnvironment env = GoodEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    if (GetParam().platform)
        env.insert("QT_QPA_PLATFORM", GetParam().platform);
    ExpectOneErrorLine("kelbo", {}, env);
}

INSTANTIATE_TEST_SUITE_P(Platforms, NoDisplayTest,
    ::testing::Values(DisplayCase {"platform_unset", nullptr}, DisplayCase {"platform_empty", ""},
        DisplayCase {"platform_xcb", "xcb"}, DisplayCase {"platform_wayland", "wayland"}),
    [](const ::testing::TestParamInfo<DisplayCase>& param) { return std::string(param.param.label); });

} // namespace
