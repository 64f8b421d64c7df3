// The LAN scope across three network namespaces joined by a bridge in a fourth: each host is a
// separate computer on its own interface, as on a real segment. The test makes the namespaces under
// names of its own and removes them on every way out; the machine's own interfaces are never used.

#include "childprocess.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <set>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr std::size_t HostCount = 3;

std::string IpCommand()
{
    for (const char* path : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"}) {
        struct stat info { };
        if (stat(path, &info) == 0) {
            return path;
        }
    }
    return "";
}

// Runs a command, returning its exit status and (in *output) what it printed.
int RunCommand(const std::string& command, std::string* output = nullptr)
{
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        return -1;
    }
    std::string text;
    std::array<char, 512> chunk {};
    while (std::fgets(chunk.data(), chunk.size(), pipe)) {
        text += chunk.data();
    }
    int status = pclose(pipe);
    if (output) {
        *output = text;
    }
    return status;
}

// Removes namespaces left behind by an earlier run whose process no longer lives (killed by a time-out).
void RemoveStaleNamespaces(const std::string& ip)
{
    std::string list;
    RunCommand(ip + " netns list", &list);
    std::istringstream lines(list);
    std::string line;
    while (std::getline(lines, line)) {
        std::string name = line.substr(0, line.find(' '));
        if (name.rfind("kbt", 0) != 0) {
            continue;
        }
        std::size_t dash = name.find('-');
        pid_t owner = static_cast<pid_t>(std::atoi(name.substr(3, dash - 3).c_str()));
        if (owner > 0 && kill(owner, 0) != 0) {
            RunCommand(ip + " netns del " + name);
        }
    }
}

class ThreeHosts : public ::testing::Test {
protected:
    void SetUp() override
    {
        ip_ = IpCommand();
        ASSERT_FALSE(ip_.empty()) << "the ip command (iproute2) is needed to make network namespaces";
        RemoveStaleNamespaces(ip_);
        std::string prefix = "kbt" + std::to_string(getpid()) + "-";
        bridge_ = prefix + "br";
        for (std::size_t i = 0; i < HostCount; ++i) {
            hosts_.push_back(prefix + "h" + std::to_string(i + 1));
        }
        Must(ip_ + " netns add " + bridge_);
        made_.push_back(bridge_);
        for (const std::string& host : hosts_) {
            Must(ip_ + " netns add " + host);
            made_.push_back(host);
        }
        Must(ip_ + " -n " + bridge_ + " link add br0 type bridge mcast_snooping 0");
        Must(ip_ + " -n " + bridge_ + " link set br0 up");
        for (std::size_t i = 0; i < HostCount; ++i) {
            std::string port = "p" + std::to_string(i + 1);
            Must(ip_ + " -n " + bridge_ + " link add " + port + " type veth peer name eth0 netns "
                + hosts_[i]);
            Must(ip_ + " -n " + bridge_ + " link set " + port + " master br0 up");
            Must(ip_ + " -n " + hosts_[i] + " addr add 10.77.0." + std::to_string(i + 1) + "/24 dev eth0");
            Must(ip_ + " -n " + hosts_[i] + " link set eth0 up");
            Must(ip_ + " -n " + hosts_[i] + " link set lo up");
        }
    }

    void TearDown() override { Cleanup(); }
    ~ThreeHosts() override { Cleanup(); }

    void Cleanup()
    {
        members_.clear(); // kill the members before their namespaces go
        for (const std::string& name : made_) {
            RunCommand(ip_ + " netns del " + name);
        }
        made_.clear();
    }

    void Must(const std::string& command)
    {
        std::string output;
        int status = RunCommand(command, &output);
        ASSERT_EQ(status, 0) << "cannot build the test network (needs root and network namespaces): "
                             << command << ": " << output;
    }

    // Starts a member as computer NSi on host i, in the LAN scope of its eth0.
    void StartMembers()
    {
        std::string network = "lan:eth0:" + std::to_string(TestPort());
        for (std::size_t i = 0; i < HostCount; ++i) {
            members_.push_back(std::make_unique<ChildProcess>(std::vector<std::string> {ip_, "netns", "exec",
                hosts_[i], ProgramDirectory() + "/kelbo-slot-tool", "--computer", Name(i), "--workgroup",
                "NETNS", "--network", network}));
            std::string ready = members_.back()->ReadLine();
            ASSERT_EQ(ready, "READY " + Name(i) + " NETNS");
        }
    }

    static std::string Name(std::size_t i) { return "NS" + std::to_string(i + 1); }

    std::string ip_;
    std::string bridge_;
    std::vector<std::string> hosts_;
    std::vector<std::string> made_;
    std::vector<std::unique_ptr<ChildProcess>> members_;
};

TEST_F(ThreeHosts, BroadcastAndUnicastReachTheRightHosts)
{
    ASSERT_NO_FATAL_FAILURE(StartMembers());
    for (auto& member : members_) {
        ASSERT_EQ(member->Ask("open SYS"), "OK");
    }
    // Each host broadcasts; every host, itself included, receives all three in the order sent by each.
    for (std::size_t i = 0; i < HostCount; ++i) {
        ASSERT_EQ(members_[i]->Ask("send * SYS " + Name(i) + "\\?Cond"), "OK");
    }
    for (std::size_t receiver = 0; receiver < HostCount; ++receiver) {
        std::set<std::string> got;
        for (std::size_t i = 0; i < HostCount; ++i) {
            got.insert(members_[receiver]->Ask("recv SYS 3000"));
        }
        std::set<std::string> expected;
        for (std::size_t i = 0; i < HostCount; ++i) {
            expected.insert("DATA " + Name(i) + "\\?Cond%00");
        }
        EXPECT_EQ(got, expected) << "at " << Name(receiver);
    }
    // A unicast from NS1 to NS3 reaches NS3 only.
    ASSERT_EQ(members_[0]->Ask("send NS3 SYS NS1\\!Ready"), "OK");
    EXPECT_EQ(members_[2]->Ask("recv SYS 3000"), "DATA NS1\\!Ready%00");
    EXPECT_EQ(members_[1]->Ask("recv SYS 300"), "NONE");
    EXPECT_EQ(members_[0]->Ask("recv SYS 300"), "NONE");
}

TEST_F(ThreeHosts, EnumerationFromEachHostSeesAllThree)
{
    ASSERT_NO_FATAL_FAILURE(StartMembers());
    const std::set<std::string> expected = {"PC NETNS \\\\NS1", "PC NETNS \\\\NS2", "PC NETNS \\\\NS3"};
    for (auto& member : members_) {
        member->Write("enum");
        std::set<std::string> computers;
        std::string workgroups;
        for (std::string line = member->ReadLine(); line != "END"; line = member->ReadLine()) {
            ASSERT_TRUE(line.rfind("PC ", 0) == 0 || line.rfind("WG ", 0) == 0) << line;
            if (line.rfind("PC ", 0) == 0) {
                computers.insert(line);
            } else {
                workgroups += line + ";";
            }
        }
        EXPECT_EQ(computers, expected);
        EXPECT_EQ(workgroups, "WG NETNS Kelbo UDP;");
    }
}

} // namespace
