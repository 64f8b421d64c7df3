/*
 * Tests vrNetworkEnum, which walks a ScriptedProvider's network resources on two levels. One
 * top-level read collects as domains the records whose usage equals the container value, and then
 * each domain is opened and read once for its computers. Results land in ComputerNames,
 * DomainNames, ProviderNames and the ComputerDomain table, which holds each computer's domain
 * number, counted from 1, within its fixed size and zero elsewhere. The provider records every
 * open and read with its arguments, and TearDown checks that every enumeration is closed.
 * Enumerate clears earlier results and reports whether any computer was found.
 */
#include "fakeprovider.h"
#include "vrnetworkenum.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// network is declared after provider, so it is constructed holding the already built provider.
class NetworkEnumTest : public ::testing::Test {
protected:
    // Every path out of every step releases the enumeration it opened.
    void TearDown() override { EXPECT_EQ(provider.OpenHandles(), 0u); }

    ScriptedProvider provider;
    vrNetworkEnum network {provider};
};

TEST(NetResourceBytesTest, CountsFixedPartAndEachNonNullStringWithTerminator)
{
    NetResource record;
    // 32 bytes of fixed fields; each present string then adds its length plus one.
    EXPECT_EQ(NetResourceBytes(record), 32u);
    record.lpRemoteName = "\\\\PC1";
    // \\PC1 is five bytes plus its terminator.
    EXPECT_EQ(NetResourceBytes(record), 32u + 6u);
    record.lpComment = ""; // an empty text still takes its terminator
    EXPECT_EQ(NetResourceBytes(record), 32u + 6u + 1u);
    record.lpLocalName = "X:";
    record.lpProvider = "Net";
    // X: adds 3 and Net adds 4, giving 32 + 6 + 1 + 3 + 4.
    EXPECT_EQ(NetResourceBytes(record), 32u + 6u + 1u + 3u + 4u);
}

TEST_F(NetworkEnumTest, ListsComputersDomainByDomainWithTheirDomainNumbers)
{
    // Domains are numbered from 1 in the order the top-level read returns them.
    provider.AddDomain("WG1", {"PC1", "PC2"});
    provider.AddDomain("WG2", {"PC3"});

    EXPECT_TRUE(network.Enumerate());
    EXPECT_TRUE(network.Found);
    EXPECT_EQ(network.ComputerNames, (Names {"PC1", "PC2", "PC3"}));
    EXPECT_EQ(network.DomainNames, (Names {"WG1", "WG2"}));
    EXPECT_EQ(network.ProviderNames, (Names {"Kelbo Network", "Kelbo Network"}));
    EXPECT_EQ(network.ComputerDomain[0], 1);
    EXPECT_EQ(network.ComputerDomain[1], 1);
    EXPECT_EQ(network.ComputerDomain[2], 2);
    // Table entries past the last computer stay zero.
    for (std::size_t k = 3; k < network.ComputerDomain.size(); ++k)
        ASSERT_EQ(network.ComputerDomain[k], 0) << k;
}

TEST_F(NetworkEnumTest, OpensAndReadsEachContainerOnceWithTheAgreedArguments)
{
    provider.AddDomain("WG1", {"PC1"});
    provider.AddDomain("", {"PC2"}); // an empty domain name still goes as a text, not as null
    // A null provider becomes an empty entry in ProviderNames, and that domain is opened with an
    // empty text in its place.
    provider.topLevel.records[1].lpProvider = std::nullopt;
    ASSERT_TRUE(network.Enumerate());
    EXPECT_EQ(network.ProviderNames, (Names {"Kelbo Network", ""}));

    // One top-level open and one open per domain.
    ASSERT_EQ(provider.opens.size(), 3u);
    for (const auto& open : provider.opens) {
        EXPECT_EQ(open.scope, ResourceGlobalNet);
        EXPECT_EQ(open.type, ResourceTypeAny);
        EXPECT_EQ(open.usage, 0u);
        EXPECT_FALSE(open.containerNull);
    }
    const NetResource& top = provider.opens[0].container;
    // The top-level open gets a container whose numbers are all zero and whose strings are all
    // null, not a null pointer.
    EXPECT_EQ(top.dwScope + top.dwType + top.dwDisplayType + top.dwUsage, 0u);
    EXPECT_FALSE(top.lpLocalName || top.lpRemoteName || top.lpComment || top.lpProvider);

    const NetResource& first = provider.opens[1].container;
    // A domain's container carries global scope, any type, the domain display type and container
    // usage, along with its names.
    EXPECT_EQ(first.dwScope, ResourceGlobalNet);
    EXPECT_EQ(first.dwType, ResourceTypeAny);
    EXPECT_EQ(first.dwDisplayType, ResourceDisplayTypeDomain);
    EXPECT_EQ(first.dwUsage, ResourceUsageContainer);
    EXPECT_EQ(first.lpRemoteName, std::optional<std::string>("WG1"));
    EXPECT_EQ(first.lpProvider, std::optional<std::string>("Kelbo Network"));
    EXPECT_FALSE(first.lpLocalName || first.lpComment);

    const NetResource& second = provider.opens[2].container;
    EXPECT_EQ(second.lpRemoteName, std::optional<std::string>(""));
    EXPECT_EQ(second.lpProvider, std::optional<std::string>(""));

    ASSERT_EQ(provider.reads.size(), 3u); // one read per container, never a second
    for (const auto& read : provider.reads) {
        // Each read asks for as many records as fit, shown as -1, into EnumBufferBytes.
        EXPECT_EQ(read.count, -1);
        EXPECT_EQ(read.bufferBytes, vrNetworkEnum::EnumBufferBytes);
    }
}

// Ways the top-level read can fail: the open fails, no records come back, or the count is left at
// -1 even though a record exists.
struct TopLevelCase {
    const char* name;
    bool failOpen;
    std::vector<NetResource> records;
    std::optional<std::int32_t> countLeft;
    friend std::ostream& operator<<(std::ostream& out, const TopLevelCase& c) { return out << c.name; }
};

class TopLevelFailureTest : public NetworkEnumTest, public ::testing::WithParamInterface<TopLevelCase> { };

TEST_P(TopLevelFailureTest, FindsNothingAndLeavesTheListsEmpty)
{
    // A previous walk's results must not survive a failed one.
    provider.AddDomain("OLD", {"PC0"});
    ASSERT_TRUE(network.Enumerate());

    provider.topLevel.failOpen = GetParam().failOpen;
    provider.topLevel.records = GetParam().records;
    provider.topLevel.countLeft = GetParam().countLeft;
    EXPECT_FALSE(network.Enumerate());
    EXPECT_FALSE(network.Found);
    EXPECT_TRUE(network.ComputerNames.empty());
    EXPECT_TRUE(network.DomainNames.empty());
    EXPECT_TRUE(network.ProviderNames.empty());
    // The table was cleared too, not just the lists.
    EXPECT_EQ(network.ComputerDomain[0], 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, TopLevelFailureTest,
    ::testing::Values(TopLevelCase {"open fails", true, {}, std::nullopt},
        TopLevelCase {"no records", false, {}, std::nullopt},
        TopLevelCase {"count left at -1", false, {ScriptedProvider::Domain("OLD")}, -1}));

TEST_F(NetworkEnumTest, OnlyUsageExactlyContainerNamesADomain)
{
    std::vector<NetResource> top;
    // Only usage exactly 2 qualifies; 3 and 0x80000002 include that bit and are still refused.
    for (std::uint32_t usage : {0u, 1u, 3u, 0x80000002u, 2u}) {
        NetResource record = ScriptedProvider::Domain("U" + std::to_string(usage));
        record.dwUsage = usage;
        top.push_back(record);
    }
    NetResource nulls; // usage 2 with null names: listed with empty texts
    nulls.dwUsage = ResourceUsageContainer;
    top.push_back(nulls);
    provider.topLevel.records = top;

    EXPECT_TRUE(network.EnumerateDomains());
    EXPECT_EQ(network.DomainNames, (Names {"U2", ""}));
    EXPECT_EQ(network.ProviderNames, (Names {"Kelbo Network", ""}));
}

TEST_F(NetworkEnumTest, NoQualifyingDomainFindsNoComputer)
{
    provider.AddDomain("WG", {"PC1"});
    provider.topLevel.records[0].dwUsage = 3; // connectable and container
    EXPECT_FALSE(network.Enumerate());
    EXPECT_TRUE(network.DomainNames.empty());
    EXPECT_TRUE(network.ComputerNames.empty());
    // With no domain listed, nothing beyond the top level is opened.
    EXPECT_EQ(provider.opens.size(), 1u);
}

// A way to break one domain's container before the walk.
struct BrokenDomainCase {
    const char* name;
    void (*breakIt)(ScriptedProvider::Container&);
    friend std::ostream& operator<<(std::ostream& out, const BrokenDomainCase& c) { return out << c.name; }
};

class BrokenDomainTest : public NetworkEnumTest, public ::testing::WithParamInterface<BrokenDomainCase> { };

TEST_P(BrokenDomainTest, WalkStopsThereAndKeepsEarlierComputers)
{
    provider.AddDomain("WG1", {"PC1"});
    provider.AddDomain("WG2", {"PC2"});
    provider.AddDomain("WG3", {"PC3"});
    // Breaking WG2 ends the computer walk there. WG3 is never opened, but the domain list from the
    // top level still holds all three.
    GetParam().breakIt(provider.containers["WG2"]);

    // Enumerate still succeeds because PC1 was found before the break.
    EXPECT_TRUE(network.Enumerate());
    EXPECT_EQ(network.ComputerNames, (Names {"PC1"}));
    EXPECT_EQ(network.DomainNames.size(), 3u);
    for (const auto& open : provider.opens)
        EXPECT_NE(open.container.lpRemoteName, std::optional<std::string>("WG3"));
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenDomainTest,
    ::testing::Values(
        BrokenDomainCase {"open fails", [](ScriptedProvider::Container& c) { c.failOpen = true; }},
        BrokenDomainCase {"no entries", [](ScriptedProvider::Container& c) { c.records.clear(); }},
        BrokenDomainCase {"count left 0", [](ScriptedProvider::Container& c) { c.countLeft = 0; }}));

TEST_F(NetworkEnumTest, FirstDomainBrokenFindsNothing)
{
    provider.AddDomain("WG1", {"PC1"});
    provider.AddDomain("WG2", {"PC2"});
    provider.containers["WG1"].failOpen = true;
    // Nothing was found before the broken domain, so Enumerate reports false.
    EXPECT_FALSE(network.Enumerate());
    EXPECT_TRUE(network.ComputerNames.empty());
}

TEST_F(NetworkEnumTest, NegativeCountReadsNothingButTheWalkGoesOn)
{
    provider.AddDomain("WG1", {"PC1"});
    provider.AddDomain("WG2", {"PC2"});
    // A count of -1 from the domain read yields no records but does not stop the walk, so WG2 is
    // still read and PC2 gets domain number 2.
    provider.containers["WG1"].countLeft = -1;
    EXPECT_TRUE(network.Enumerate());
    EXPECT_EQ(network.ComputerNames, (Names {"PC2"}));
    EXPECT_EQ(network.ComputerDomain[0], 2);
}

// A remote name on a computer record and the computer name it must produce.
struct RemoteNameCase {
    std::optional<std::string> remoteName;
    std::string computerName;
    friend std::ostream& operator<<(std::ostream& out, const RemoteNameCase& c)
    {
        return out << (c.remoteName ? "\"" + *c.remoteName + "\"" : "null") << " -> \"" << c.computerName
                   << "\"";
    }
};

class RemoteNameTest : public NetworkEnumTest, public ::testing::WithParamInterface<RemoteNameCase> { };

TEST_P(RemoteNameTest, ComputerNameIsTheRemoteNameFromItsThirdByte)
{
    provider.AddDomain("WG", {});
    // The record's name is replaced by the case's remote name on the next line.
    NetResource record = ScriptedProvider::Computer("");
    record.lpRemoteName = GetParam().remoteName;
    provider.containers["WG"].records = {record};

    // Even an empty name is a computer found.
    EXPECT_TRUE(network.Enumerate());
    EXPECT_EQ(network.ComputerNames, (Names {GetParam().computerName}));
    EXPECT_EQ(network.ComputerDomain[0], 1);
}

// 120 bytes, longer than the working buffer.
const std::string LongName(120, 'N');

// The first two bytes are skipped whatever they are. A name of two bytes or fewer, or a null name,
// gives an empty computer name.
INSTANTIATE_TEST_SUITE_P(Cases, RemoteNameTest,
    ::testing::Values(RemoteNameCase {"\\\\PC1", "PC1"}, RemoteNameCase {"xxPC1", "PC1"},
        RemoteNameCase {"\\\\", ""}, RemoteNameCase {"\\", ""}, RemoteNameCase {"", ""},
        RemoteNameCase {std::nullopt, ""}, RemoteNameCase {"\\\\\x83\x5C", "\x83\x5C"},
        // Cut to the 79 bytes the 80-byte working buffer holds, less the two leading bytes.
        RemoteNameCase {"\\\\" + LongName, std::string(77, 'N')},
        RemoteNameCase {"\\\\" + std::string(77, 'M'), std::string(77, 'M')}));

TEST_F(NetworkEnumTest, ComputersPastTheTableAreListedWithoutDomainNumber)
{
    std::vector<std::string> first;
    std::vector<std::string> second;
    for (int i = 0; i < 200; ++i)
        first.push_back("A" + std::to_string(i));
    for (int i = 0; i < 100; ++i)
        second.push_back("B" + std::to_string(i));
    provider.AddDomain("WG1", first);
    provider.AddDomain("WG2", second);

    ASSERT_TRUE(network.Enumerate());
    ASSERT_EQ(network.ComputerNames.size(), 300u);
    EXPECT_EQ(network.ComputerNames[299], "B99");
    for (std::size_t k = 0; k < 200; ++k)
        ASSERT_EQ(network.ComputerDomain[k], 1) << k;
    for (std::size_t k = 200; k < 256; ++k)
        ASSERT_EQ(network.ComputerDomain[k], 2) << k;
    // The walk after the table's end left the rest of the object intact.
    EXPECT_EQ(network.DomainNames, (Names {"WG1", "WG2"}));
}

TEST_F(NetworkEnumTest, OneReadListsOnlyWhatFitsInTheBuffer)
{
    std::vector<std::string> names;
    for (int i = 0; i < 400; ++i)
        names.push_back("COMPUTER" + std::to_string(1000 + i)); // same length each
    provider.AddDomain("WG", names);
    const std::size_t recordBytes = NetResourceBytes(provider.containers["WG"].records[0]);
    // All records are the same size, so the count that fits is EnumBufferBytes divided by one
    // record's size.
    const std::size_t fitting = vrNetworkEnum::EnumBufferBytes / recordBytes;
    ASSERT_LT(fitting, names.size());

    ASSERT_TRUE(network.Enumerate());
    EXPECT_EQ(network.ComputerNames.size(), fitting);
    EXPECT_EQ(network.ComputerNames.back(), names[fitting - 1]);
    // One top-level read and one domain read; the records beyond the buffer are never fetched by a
    // second read.
    EXPECT_EQ(provider.reads.size(), 2u);
}

TEST_F(NetworkEnumTest, EnumerateRebuildsFromNothing)
{
    provider.AddDomain("WG1", {"PC1", "PC2"});
    ASSERT_TRUE(network.Enumerate());
    const Names once = network.ComputerNames;
    ASSERT_TRUE(network.Enumerate());
    EXPECT_EQ(network.ComputerNames, once);
    EXPECT_EQ(network.DomainNames, (Names {"WG1"}));
    // Index 2 stays zero, so the second walk rebuilt the results rather than appending to the
    // first.
    EXPECT_EQ(network.ComputerDomain[2], 0);

    provider.containers["WG1"].records.pop_back();
    ASSERT_TRUE(network.Enumerate());
    EXPECT_EQ(network.ComputerNames, (Names {"PC1"}));
    // Removing PC2 also clears its old table entry.
    EXPECT_EQ(network.ComputerDomain[1], 0);
}

TEST_F(NetworkEnumTest, EnumerateComputersRefusesNumbersOutsideTheDomainList)
{
    provider.AddDomain("WG1", {"PC1"});
    ASSERT_TRUE(network.EnumerateDomains());
    // Domain numbers run from 1 to DomainNames.size(), so 0 and 2 are refused before any open.
    EXPECT_FALSE(network.EnumerateComputers(0));
    EXPECT_FALSE(network.EnumerateComputers(2));
    EXPECT_TRUE(network.ComputerNames.empty());
    EXPECT_EQ(provider.opens.size(), 1u);
    // Clear empties the lists and resets Found.
    network.Clear();
    EXPECT_TRUE(network.DomainNames.empty());
    EXPECT_FALSE(network.Found);
}

} // namespace
