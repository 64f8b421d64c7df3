// Wrong settings given to kelbo-peer, by the environment and by option: one clear error line and a
// non-zero exit, never a crash, never a run on some other scope. A LAN value is first checked with the
// parser in this process, so that no case can ever make kelbo-peer open a socket on a real interface.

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

class BadSettingTest : public ::testing::TestWithParam<BadSetting> {
protected:
    // Runs kelbo-peer status with the value by environment or by option; every other setting is a
    // valid host-scope one, so a value that slipped through would show as an answer on loopback.
    void ExpectOneErrorLine(bool byOption)
    {
        const BadSetting& c = GetParam();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KELBO_NETWORK", "host:47391");
        env.insert("KELBO_WORKGROUP", "BADSET");
        env.insert("KELBO_COMPUTERNAME", "BADSET");
        QStringList args;
        if (byOption)
            args << Option(c.setting)
                 << QString::fromUtf8(c.value.data(), static_cast<qsizetype>(c.value.size()));
        else
            env.insert(Variable(c.setting),
                QString::fromUtf8(c.value.data(), static_cast<qsizetype>(c.value.size())));
        args << "status"
             << "--wait"
             << "0";
        QProcess peer;
        peer.setProcessEnvironment(env);
        peer.start(qEnvironmentVariable("KELBO_BIN_DIR") + "/kelbo-peer", args);
        ASSERT_TRUE(peer.waitForFinished(10000));
        EXPECT_EQ(peer.exitStatus(), QProcess::NormalExit) << "crashed";
        EXPECT_NE(peer.exitCode(), 0);
        const QByteArray err = peer.readAllStandardError();
        EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
        EXPECT_TRUE(err.startsWith("kelbo-peer: ")) << err.toStdString();
        EXPECT_GT(err.size(), 20) << "the line says what is wrong";
        EXPECT_TRUE(peer.readAllStandardOutput().isEmpty());
    }

    // A LAN value reaches kelbo-peer only when it cannot open a socket: the parser refuses it, or it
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

TEST_P(BadSettingTest, ByEnvironment)
{
    ASSERT_TRUE(SafeToRun(GetParam())) << "the parser takes this value as a usable scope";
    ExpectOneErrorLine(false);
}

TEST_P(BadSettingTest, ByOption)
{
    ASSERT_TRUE(SafeToRun(GetParam())) << "the parser takes this value as a usable scope";
    ExpectOneErrorLine(true);
}

INSTANTIATE_TEST_SUITE_P(Values, BadSettingTest, ::testing::ValuesIn(Cases),
    [](const ::testing::TestParamInfo<BadSetting>& param) { return std::string(param.param.label); });

} // namespace
