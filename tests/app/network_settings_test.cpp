// How the start-up works out its addresses: the name servers, the listen addresses and the address shown
// outside, and the servers it resolves to find the route out when the device gives no usable address.
#include "app/network_settings.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "app/fake_network.h"
#include "app/server_hosts.h"
#include "app/tav_application.h"
#include "platform/temp_folder.h"

namespace ringwell::testing {
namespace {

std::vector<std::string> Texts(const AddressList& list) {
    std::vector<std::string> texts;
    for (const CVsInetAddress& a : list) texts.push_back(a.ToNumericString(true).str());
    return texts;
}

TEST(ServerHostsTest, WithoutServerSettingsNothingIsAsked) {
    TableSettings settings;
    TableLookups lookups;
    AddressList result = {Address("10.9.9.9", 1)};
    ResolveServerHosts(settings, lookups, {}, result);
    EXPECT_TRUE(result.empty());
    EXPECT_TRUE(lookups.asked.empty());
}

TEST(ServerHostsTest, ResolvesEveryServerInOrderWithItsDefaultPort) {
    TableSettings settings;
    settings.Set("general:ProxyServer", "10.0.0.1")
        .Set("general:OutboundSIPProxy", "obp.example:5070")
        .Set("general:Domain1", "example.org")  // account 1 names no proxy host: its domain leads there
        .Set("general:ProxyServer3", "10.0.0.5")
        .Set("burrow:BurrowHost", "burrow.example")
        .Set("STUN:DiscoverLocalIPServer", "10.0.0.8");
    TableLookups lookups;
    lookups.hosts["obp.example"] = {"10.0.0.2"};
    lookups.hosts["burrow.example"] = {"10.0.0.6"};
    lookups.srv["_sip._udp.example.org"] = {Address("10.0.0.3", 5062)};
    lookups.srv["_outboundsip._udp.example.org"] = {Address("10.0.0.4", 5060)};
    lookups.srv["_veilcrypt._tcp.burrow.example"] = {Address("10.0.0.7", 1)};

    AddressList result;
    ResolveServerHosts(settings, lookups, {}, result);
    EXPECT_EQ(Texts(result),
              (std::vector<std::string>{"10.0.0.1:5060", "10.0.0.2:5070", "10.0.0.3:5062", "10.0.0.4:5060",
                                        "10.0.0.5:5060", "10.0.0.6:13838", "10.0.0.7:1", "10.0.0.8:80"}));
}

// The look-up's own outbound proxy names the host, and for an account without a proxy host the SRV
// domain; it goes before the account's outbound proxy and domain.
TEST(ServerHostsTest, TheLookUpsOutboundProxyNamesTheHostAndTheDomain) {
    TableSettings settings;
    settings.Set("general:cOutboundProxy", "obp.example")
        .Set("general:OutboundSIPProxy", "other.example")
        .Set("general:Domain", "unused.example")
        .Set("general:ProxyServer2", "10.0.0.5")
        .Set("general:cOutboundProxy2", "obp2.example:5070");
    TableLookups lookups;
    lookups.hosts["obp.example"] = {"10.0.0.2"};
    lookups.hosts["obp2.example"] = {"10.0.0.6"};
    lookups.srv["_sip._udp.obp.example"] = {Address("10.0.0.1", 5062)};
    lookups.srv["_sip._udp.unused.example"] = {Address("10.9.9.9", 5060)};
    AddressList result;
    ResolveServerHosts(settings, lookups, {}, result);
    EXPECT_EQ(Texts(result),
              (std::vector<std::string>{"10.0.0.1:5062", "10.0.0.2:5060", "10.0.0.5:5060", "10.0.0.6:5070"}));
}

TEST(ServerHostsTest, ADomainWithoutSrvRecordsIsTakenAsTheProxyHost) {
    TableSettings settings;
    settings.Set("general:Domain", "plain.example");
    TableLookups lookups;
    lookups.hosts["plain.example"] = {"10.0.0.9"};
    AddressList result;
    ResolveServerHosts(settings, lookups, {}, result);
    EXPECT_EQ(Texts(result), (std::vector<std::string>{"10.0.0.9:5060"}));
}

TEST(NetworkSettingsTest, NameServersComeInOrderOnceEach) {
    TableSettings settings;
    settings.Set("DNS:PrimaryDNSServer", "10.1.1.1")
        .Set("DNS:SecondaryDNSServer", "10.1.1.1")
        .Set("DNS:ProviderDNSServer", "10.1.1.3");
    TableLookups lookups;
    lookups.systemServers = {Address("10.1.1.2", 53), Address("10.1.1.3", 53), CVsInetAddress()};
    lookups.privateAddress = Address("192.168.1.5", 0);
    const NetworkSettings found = ComputeNetworkSettings(settings, lookups, CVsInetAddress());
    EXPECT_EQ(Texts(found.dnsServers),
              (std::vector<std::string>{"10.1.1.1:53", "10.1.1.2:53", "10.1.1.3:53"}));
}

TEST(NetworkSettingsTest, DetectedAddressServesAllThreeWithTheDefaultPorts) {
    TableSettings settings;
    TableLookups lookups;
    lookups.privateAddress = Address("192.168.1.5", 0);
    NetworkSettings found = ComputeNetworkSettings(settings, lookups, CVsInetAddress());
    EXPECT_EQ(found.sipListen.ToNumericString(true), "192.168.1.5:5060");
    EXPECT_EQ(found.rtpListen.ToNumericString(true), "192.168.1.5:6000");
    EXPECT_EQ(found.natFirewall.ToNumericString(false), "192.168.1.5");

    // An address that NAT discovery found is kept.
    found = ComputeNetworkSettings(settings, lookups, Address("203.0.113.9", 0));
    EXPECT_EQ(found.natFirewall.ToNumericString(false), "203.0.113.9");
}

TEST(NetworkSettingsTest, ConfiguredAddressesAndPortsWhenNotDetecting) {
    TableSettings settings;
    settings.Set("hosts:AutoDetectNetworkSettings", "0")
        .Set("hosts:ListenSIPAddress", "10.1.2.3")
        .Set("hosts:ListenSIPPort", "5070");
    TableLookups lookups;
    lookups.publicAddress = Address("198.51.100.1", 0);
    const NetworkSettings found = ComputeNetworkSettings(settings, lookups, Address("203.0.113.9", 0));
    EXPECT_EQ(found.sipListen.ToNumericString(true), "10.1.2.3:5070");
    EXPECT_EQ(found.rtpListen.ToNumericString(true), "10.1.2.3:6000");
    EXPECT_EQ(found.natFirewall.ToNumericString(false), "203.0.113.9")
        << "an empty NAT setting keeps the address found before";
}

TEST(NetworkSettingsTest, EveryLoopbackAddressLeavesTheChoiceToTheRoute) {
    for (const char* loopback : {"127.0.0.1", "127.0.1.1"}) {
        TableSettings settings;
        settings.Set("hosts:AutoDetectNetworkSettings", "0")
            .Set("hosts:ListenSIPAddress", loopback)
            .Set("general:ProxyServer", "10.0.0.1")
            .Set("general:ProxyServer1", "10.0.0.2");
        TableLookups lookups;
        lookups.routes["10.0.0.2"] = "192.168.7.7";
        const NetworkSettings found = ComputeNetworkSettings(settings, lookups, CVsInetAddress());
        EXPECT_EQ(found.sipListen.ToNumericString(true), "192.168.7.7:5060") << loopback;
        EXPECT_EQ(found.rtpListen.ToNumericString(false), "192.168.7.7") << loopback;
    }

    // Detection that finds only the device's loopback goes the same way; with no route the address stays
    // empty and keeps its port.
    TableSettings settings;
    TableLookups lookups;
    lookups.privateAddress = Address("127.0.1.1", 0);
    const NetworkSettings found = ComputeNetworkSettings(settings, lookups, CVsInetAddress());
    EXPECT_TRUE(found.sipListen.IsEmpty());
    EXPECT_EQ(found.sipListen.GetPort(), 5060);
}

// The store lock is free while the name servers are asked, and the results are stored afterwards.
class LockProbe final : public INetworkLookups {
  public:
    explicit LockProbe(CVsCriticalSection& lock) : lock_(lock) {}
    bool lockWasFree = true;

    void ResolveHost(std::string_view, std::uint16_t port, AddressList& out) override {
        Probe();
        out.emplace_back(*ParseDottedAddress("10.1.1.1"), port);
    }
    void ResolveSrv(std::string_view, std::string_view, const AddressList&, AddressList&) override {
        Probe();
    }
    bool AddSystemNameServers(AddressList&) override { return false; }
    bool GetLocalAddress(LocalAddressKind, std::uint16_t port, CVsInetAddress& out) override {
        out = Address("192.168.1.5", port);
        return true;
    }
    std::optional<CVsInetAddress> GetRouteSource(const CVsInetAddress&) override { return std::nullopt; }

  private:
    void Probe() {
        auto other = std::async(std::launch::async, [this] {
            if (!lock_.TryLock()) return false;
            lock_.Unlock();
            return true;
        });
        if (!other.get()) lockWasFree = false;
    }
    CVsCriticalSection& lock_;
};

TEST(NetworkSettingsTest, TheApplicationResolvesOutsideTheStoreLock) {
    TempUserFolder folder;
    CTavApplication application;
    TableSettings settings;
    settings.Set("DNS:PrimaryDNSServer", "ns.example");
    LockProbe lookups(application.GetStoreLock());
    EXPECT_TRUE(application.LoadNetworkSettings(settings, lookups));
    EXPECT_TRUE(lookups.lockWasFree);
    EXPECT_EQ(Texts(application.GetDnsServers()), (std::vector<std::string>{"10.1.1.1:53"}));
    EXPECT_EQ(application.GetSipListenAddress().ToNumericString(true), "192.168.1.5:5060");
}

}  // namespace
}  // namespace ringwell::testing
