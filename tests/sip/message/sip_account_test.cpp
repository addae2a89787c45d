#include "sip/message/sip_account.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "sip/message/sip_addressing.h"

namespace ringwell {
namespace {

TEST(SipAccount, UsernamesAndAliases) {
    CSipAccount account;
    EXPECT_TRUE(account.SetUsername("bob, Bob, carol"));
    EXPECT_EQ(account.GetUsername(), "bob");
    ASSERT_EQ(account.GetUsernameAliases().size(), 1u);
    EXPECT_EQ(account.GetUsernameAliases()[0], "carol");
    EXPECT_EQ(account.GetUsernames(), "bob,carol");
    EXPECT_TRUE(account.IsModified());

    account.SetModified(false);
    EXPECT_TRUE(account.SetUsername("bo b , carol"));  // spaces go from user names
    EXPECT_EQ(account.GetUsername(), "bob");
    EXPECT_FALSE(account.IsModified());
    EXPECT_TRUE(account.SetUsername("bad\"name, carol"));  // a failed check keeps the stored name
    EXPECT_EQ(account.GetUsername(), "bob");

    CSipAccount fresh;
    EXPECT_FALSE(fresh.SetUsername(", alias"));
    EXPECT_EQ(fresh.GetUsername(), "");
}

TEST(SipAccount, PasswordsKeepTheirInnerSpaces) {
    CSipAccount account;
    EXPECT_TRUE(account.SetPassword("  correct horse battery  "));
    EXPECT_EQ(account.GetPassword(), "correct horse battery");
    EXPECT_TRUE(account.SetAuthorizationUsername(" auth user "));
    EXPECT_EQ(account.GetAuthorizationUsername(), "authuser");
    account.SetModified(false);
    account.SetAuthorizationUsername("other");
    EXPECT_TRUE(account.IsModified());
    account.SetAuthorizationUsername("");
    EXPECT_EQ(account.GetAuthorizationUsername(), account.GetUsername());
}

TEST(SipAccount, HostChecks) {
    CSipAccount account;
    EXPECT_TRUE(account.SetProxyServer("pbx1:5070"));
    EXPECT_EQ(account.GetProxyServer(), "pbx1:5070");
    EXPECT_TRUE(account.SetProxyServer("pbx1/abc"));
    EXPECT_EQ(account.GetProxyServer(), "pbx1");
    EXPECT_FALSE(account.SetDomain("pbx1:5070"));  // no port in a domain, and none stored
    EXPECT_TRUE(account.SetDomain("d1.example"));
    EXPECT_TRUE(account.SetDomain("pbx1:5070"));  // refused, the stored domain stays
    EXPECT_EQ(account.GetDomain(), "d1.example");
    for (const std::string_view bad : {"-a", ".a", "a..b", "a.-b", "a-.b", "a.", "a:5x"}) {
        CSipAccount empty;
        EXPECT_FALSE(empty.SetOutboundSIPProxy(bad)) << bad;
    }
}

TEST(SipAccount, DisplayNamesUrisAndPrefixes) {
    CSipAccount account;
    EXPECT_TRUE(account.SetDisplayName("Bob \t\n Smith "));
    EXPECT_EQ(account.GetDisplayName(), "Bob Smith");
    EXPECT_TRUE(account.SetVoiceMailServer("8000@pbx1"));
    EXPECT_EQ(account.GetVoiceMailServer().Format(), "sip:8000@pbx1");
    EXPECT_TRUE(account.SetForwardTo("SIP:9000@pbx1"));  // the scheme has no case
    EXPECT_EQ(account.GetForwardTo().Format(), "sip:9000@pbx1");
    EXPECT_FALSE(account.SetForwardTo("@@"));
    EXPECT_TRUE(account.IsVoiceMailInUse());
    EXPECT_FALSE(account.IsForwardingInUse());

    EXPECT_TRUE(account.SetDialPrefixes("a,b,c;d,,f"));
    const std::vector<CVsString> expected = {"a", "b", "c", "d", "", "f"};
    EXPECT_EQ(account.GetDialPrefixes(), expected);
    account.SetModified(false);
    account.SetDialPrefixes("a, b,c ;d,,f");
    EXPECT_FALSE(account.IsModified());
}

TEST(SipAccount, ClearKeepsProviderTextsAndAliases) {
    CSipAccount account;
    account.SetUsername("bob,carol");
    account.SetProviderWebURL("https://example.com");
    account.SetDisplayName("Bob");
    account.SetDomain("d1");
    EXPECT_TRUE(account.IsConfigured());
    account.Clear();
    EXPECT_FALSE(account.IsConfigured());
    EXPECT_EQ(account.GetProviderWebURL(), "https://example.com");
    EXPECT_EQ(account.GetUsernameAliases().size(), 1u);
    EXPECT_EQ(account.GetUsername(), "");
    EXPECT_TRUE(account.ShouldRegister());
    account.SetDirectDialIP(true);
    EXPECT_FALSE(account.ShouldRegister());
}

class FakeResolver : public ISipResolver {
  public:
    AddressList ResolveHost(std::string_view hostAndPort, std::uint16_t defaultPort) override {
        ++lookups;
        const auto [host, portText] = SplitHostPort(hostAndPort);
        const auto found = hosts.find(std::string(host));
        if (found == hosts.end()) return {};
        return {CVsInetAddress(found->second, portText.empty() ? defaultPort : *ParsePort(portText))};
    }
    AddressList ResolveSrv(std::string_view service, std::string_view domain) override {
        ++lookups;
        const auto found = srv.find(std::string(service) + std::string(domain));
        return found == srv.end() ? AddressList{} : found->second;
    }
    CVsInetAddress ResolveName(std::string_view host, std::uint16_t port) override {
        ++lookups;
        const auto found = hosts.find(std::string(host));
        return found == hosts.end() ? CVsInetAddress() : CVsInetAddress(found->second, port);
    }

    std::map<std::string, std::uint32_t> hosts;
    std::map<std::string, AddressList> srv;
    int lookups = 0;
};

constexpr std::uint32_t kPbx = 0x0A000001;      // 10.0.0.1
constexpr std::uint32_t kSrvHost = 0xC0000202;  // 192.0.2.2

TEST(SipAddressing, ProxyTargetsFromTheServerOrTheDomain) {
    FakeResolver dns;
    dns.hosts["pbx1"] = kPbx;
    dns.srv["_sip._udp.d1"] = {CVsInetAddress(kSrvHost, 5080)};
    CSipAccount account;
    account.SetProxyServer("pbx1:5070");
    auto targets = account.GetProxyTargets(false, dns);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0].GetPort(), 5070);

    const int before = dns.lookups;
    EXPECT_EQ(account.GetProxyTargets(true, dns).size(), 1u);
    EXPECT_EQ(dns.lookups, before);  // from the cache

    account.SetProxyServer("");
    account.SetDomain("d1");
    targets = account.GetProxyTargets(true, dns);  // the cache went with the change
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0].GetAddress(), kSrvHost);
    EXPECT_TRUE(CSipAccount().GetProxyTargets(false, dns).empty());
}

TEST(SipAddressing, LocalOrPublicAddress) {
    FakeResolver dns;
    CSipAccount account;
    account.SetDomain("d1");
    const CVsInetAddress publicAddress(0xC6336401, 5060);  // 198.51.100.1
    account.SetSendInternalIP(TriState::On);
    EXPECT_TRUE(account.ShouldSendInternalAddress(FirewallType::FullConeNat, publicAddress, dns));
    account.SetSendInternalIP(TriState::Off);
    EXPECT_FALSE(account.ShouldSendInternalAddress(FirewallType::SymmetricNat, CVsInetAddress(kPbx, 0), dns));
    account.SetSendInternalIP(TriState::Automatic);
    EXPECT_FALSE(account.ShouldSendInternalAddress(FirewallType::FullConeNat, publicAddress, dns));
    EXPECT_FALSE(account.ShouldSendInternalAddress(FirewallType::SymmetricNat, publicAddress, dns));
    EXPECT_FALSE(account.ShouldUseOutboundProxy(FirewallType::SymmetricNat, dns));
    dns.srv["_outboundsip._udp.d1"] = {CVsInetAddress(kSrvHost, 5060)};
    EXPECT_TRUE(account.ShouldSendInternalAddress(FirewallType::SymmetricNat, publicAddress, dns));
    EXPECT_TRUE(account.ShouldUseOutboundProxy(FirewallType::SymmetricNat, dns));
    EXPECT_FALSE(account.ShouldUseOutboundProxy(FirewallType::FullConeNat, dns));
    account.SetShouldUseOutboundSIPProxy(TriState::On);
    EXPECT_TRUE(account.ShouldUseOutboundProxy(FirewallType::FullConeNat, dns));
}

TEST(SipAddressing, AddressOfRecordAndVia) {
    FakeResolver dns;
    CSipAccount account;
    account.SetUsername("user");
    account.SetDisplayName("User");
    account.SetDomain("d1");
    const CVsInetAddress none;
    EXPECT_EQ(account.BuildAddressOfRecord(FirewallType::OpenIp, none, CVsInetAddress(kPbx, 5060)).Format(),
              "User <sip:user@d1>");
    EXPECT_EQ(account.BuildAddressOfRecord(FirewallType::OpenIp, none, CVsInetAddress(kPbx, 5070)).Format(),
              "User <sip:user@d1:5070>");
    EXPECT_TRUE(CSipAccount().BuildAddressOfRecord(FirewallType::OpenIp, none, none).Uri().IsEmpty());

    const CVsInetAddress local(0xC0A80105, 5060);  // 192.168.1.5
    const CVsInetAddress publicAddress(0xC6336401, 0);
    const CSipUri via = account.BuildViaAddress(FirewallType::FullConeNat, none, publicAddress, local, true,
                                                publicAddress, 0, dns);
    EXPECT_EQ(via.Host(), "198.51.100.1");
    EXPECT_EQ(via.Format(), "sip:user@198.51.100.1:5060;rport");
}

TEST(SipAddressing, ResolvesUrisWithoutLosingTheSrvPort) {
    FakeResolver dns;
    dns.srv["_sip._udp.pbx1"] = {CVsInetAddress(kSrvHost, 5080)};
    dns.hosts["backup"] = kPbx;
    EXPECT_EQ(ResolveAddress(CSipUri("sip:a@pbx1"), dns).GetPort(), 5080);  // the default port does not win
    EXPECT_EQ(ResolveAddress(CSipUri("sip:a@pbx1:5060"), dns).GetPort(), 5060);
    EXPECT_EQ(ResolveAddress(CSipUri("sip:a@pbx1:5090"), dns).GetPort(), 5090);
    const CVsInetAddress byHost = ResolveAddress(CSipUri("sip:a@backup;maddr=nowhere"), dns);
    EXPECT_EQ(byHost.GetAddress(), kPbx);
    EXPECT_EQ(byHost.GetPort(), 5060);
    EXPECT_TRUE(ResolveAddress(CSipUri("sip:a@nowhere"), dns).IsEmpty());
}

}  // namespace
}  // namespace ringwell
