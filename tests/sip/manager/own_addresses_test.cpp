// The addresses the phone writes about itself: From is the account's address of record, and Via and Contact
// name where the far end reaches the phone, the device's own address or the one its NAT shows, by the
// firewall type and the address the request goes to. The keep-alive interval and the network diagnostics
// come with the firewall type and the settings.
#include <gtest/gtest.h>

#include "sip_fixture.h"

namespace ringwell::testing {
namespace {

constexpr std::uint32_t kDevice = 0x0A000002;     // 10.0.0.2, behind the NAT
constexpr std::uint32_t kPublic = 0xCB007105;     // 203.0.113.5, what the NAT shows
constexpr std::uint32_t kFarProxy = 0xC633640A;   // 198.51.100.10, outside
constexpr std::uint32_t kNearProxy = 0x0A000009;  // 10.0.0.9, on the device's own network

class OwnAddresses : public SipManagerTest {
  protected:
    OwnAddresses() {
        Set("hosts:UseDerivedPorts", "0");
        Set("general:DisplayName", "Alice");
        Set("general:Username", "alice");
        Set("general:Password", "secret");
        Set("general:ShouldRegister", "0");
    }

    // A phone on the device's address behind the NAT, started and told the firewall type.
    std::unique_ptr<CSipProtocolManager> StartBehindNat(std::uint32_t type) {
        auto phone = std::make_unique<CSipProtocolManager>(SipManagerDeps{
            .wire = wire_,
            .peers = peers_,
            .resolver = resolver_,
            .store = store_,
            .clock = [this] { return now_; },
            .localAddress = [this] { return device_; },
            .natAddress = [this] { return nat_; },
            .rtpAddress = [this] { return rtp_; },
        });
        phone->Start();
        phone->OnListening(wire_.lastId);
        phone->Registrar().AllowStartup();
        phone->SetFirewallType(type);
        return phone;
    }

    // The INVITE of a call from line 1 to the target.
    std::optional<CSipMessage> Call(CSipProtocolManager& phone, std::string_view target) {
        phone.Calls().SelectLine(LineId(1));
        phone.Calls().PlaceCall(LineId(1), target, 0, "");
        phone.Calls().OnLineAlerting(LineId(1), 40000, 40000);
        phone.Calls().OnLineAnnouncementDone(LineId(1));
        return LastSent(SipMethod::Invite);
    }

    void Tick(CSipProtocolManager& phone, std::uint64_t ms) {
        for (std::uint64_t done = 0; done < ms; done += 250) {
            now_ += 250;
            phone.OnTimer();
        }
    }

    static std::string HostPort(const CSipUri& uri) {
        return std::string(uri.Host().view()) + ":" + std::string(uri.Port().view());
    }

    CVsInetAddress device_{kDevice, 5070};
    CVsInetAddress nat_{kPublic, 0};
    CVsInetAddress rtp_{kDevice, 8000};
};

struct AddressCase {
    const char* name;
    std::uint32_t firewall;
    bool domain;           // an account of a domain through its proxy, else one that dials directly
    bool natKnown = true;  // the NAT discovery found the public address
    std::uint32_t proxy = kFarProxy;  // the proxy, or the far end that a direct-dial account calls
    const char* extra = "";           // further settings, "key=value"
    const char* from;
    const char* contactAndVia;
};

TEST_F(OwnAddresses, FromIsTheAddressOfRecordAndViaAndContactWhereTheFarEndReachesThePhone) {
    const AddressCase cases[] = {
        {"open internet", 0, true, true, kFarProxy, "", "sip:alice@example.com:5070", "203.0.113.5:5070"},
        {"full cone", 1, true, true, kFarProxy, "", "sip:alice@example.com:5070", "203.0.113.5:5070"},
        {"full cone, direct dial", 1, false, true, kFarProxy, "", "sip:alice@10.0.0.2:5070",
         "203.0.113.5:5070"},
        {"full cone, proxy on the device's network", 1, true, true, kNearProxy, "",
         "sip:alice@example.com:5070", "10.0.0.2:5070"},
        {"full cone, own address asked for", 1, true, true, kFarProxy, "general:SendInternalIP=1",
         "sip:alice@example.com:5070", "10.0.0.2:5070"},
        {"restricted cone", 2, true, true, kFarProxy, "", "sip:alice@example.com:5070", "203.0.113.5:5070"},
        {"restricted cone, through an outbound proxy", 2, true, true, kFarProxy,
         "general:OutboundSIPProxy=198.51.100.11", "sip:alice@example.com:5070", "10.0.0.2:5070"},
        {"port restricted cone, direct dial", 3, false, true, kFarProxy, "", "sip:alice@10.0.0.2:5070",
         "203.0.113.5:5070"},
        {"symmetric NAT", 4, true, true, kFarProxy, "", "sip:alice@example.com:5070", "203.0.113.5:5070"},
        {"symmetric firewall", 6, true, true, kFarProxy, "", "sip:alice@example.com:5070",
         "203.0.113.5:5070"},
        {"not discovered, no public address", 14, true, false, kFarProxy, "", "sip:alice@example.com:5070",
         "10.0.0.2:5070"},
    };
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(c.name);
        wire_.sent.clear();
        const CVsInetAddress proxy(c.proxy, 5060);
        Set("general:ProxyServer", c.domain ? std::string(proxy.ToNumericString().view()) : "");
        Set("general:Domain", c.domain ? "example.com" : "");
        Set("general:DirectDialIP", c.domain ? "0" : "1");
        Set("general:SendInternalIP", "-1");
        Set("general:OutboundSIPProxy", "");
        if (const std::string_view extra = c.extra; !extra.empty()) {
            const auto equals = extra.find('=');
            Set(extra.substr(0, equals), extra.substr(equals + 1));
        }
        nat_ = c.natKnown ? CVsInetAddress(kPublic, 0) : CVsInetAddress();
        const auto phone = StartBehindNat(c.firewall);
        const std::string target =
            c.domain ? "bob@example.com" : "bob@" + std::string(proxy.ToNumericString(false).view());
        const auto invite = Call(*phone, target);
        ASSERT_TRUE(invite);
        ASSERT_TRUE(invite->from);
        EXPECT_EQ(invite->from->Uri().Format(), c.from);
        ASSERT_FALSE(invite->vias.empty());
        EXPECT_EQ(HostPort(invite->vias.front()), c.contactAndVia);
        CSipUri contact;
        invite->GetContactUri(contact);
        EXPECT_EQ(HostPort(contact), c.contactAndVia);
        EXPECT_EQ(contact.User(), "alice");
    }
}

// The registration names the binding at the public address, while its From and To are the bare address
// of record; a device on the SIP port itself writes none in From at all.
TEST_F(OwnAddresses, TheRegistrationBindsThePublicAddressToTheBareAddressOfRecord) {
    Set("general:ShouldRegister", "1");
    Set("general:Domain", "example.com");
    Set("general:ProxyServer", "198.51.100.10:5060");
    const auto phone = StartBehindNat(1);
    Tick(*phone, 250);
    const auto reg = LastSent(SipMethod::Register);
    ASSERT_TRUE(reg);
    EXPECT_EQ(reg->from->Uri().Format(), "sip:alice@example.com");
    EXPECT_EQ(reg->to->Uri().Format(), "sip:alice@example.com");
    CSipUri contact;
    reg->GetContactUri(contact);
    EXPECT_EQ(contact.Format(), "sip:alice@203.0.113.5:5070");
    EXPECT_EQ(HostPort(reg->vias.front()), "203.0.113.5:5070");

    device_.SetPort(5060);
    wire_.sent.clear();
    const auto onSipPort = StartBehindNat(1);
    Set("general:ShouldRegister", "0");
    onSipPort->Registrar().ReloadAccounts();
    const auto invite = Call(*onSipPort, "bob@example.com");
    ASSERT_TRUE(invite);
    EXPECT_EQ(invite->from->Uri().Format(), "sip:alice@example.com");
    EXPECT_EQ(HostPort(invite->vias.front()), "203.0.113.5:5060");
}

TEST_F(OwnAddresses, WithRportTheViaAsksForIt) {
    Set("settings:SIPMessagesUseRPort", "1");
    Set("general:Domain", "example.com");
    Set("general:ProxyServer", "198.51.100.10:5060");
    const auto phone = StartBehindNat(1);
    const auto invite = Call(*phone, "bob@example.com");
    ASSERT_TRUE(invite);
    EXPECT_TRUE(invite->vias.front().HasParameter("rport", true));
    EXPECT_FALSE(invite->vias.front().GetParameter("branch").IsEmpty());
    CSipUri contact;
    invite->GetContactUri(contact);
    EXPECT_FALSE(contact.HasParameter("rport", true));
}

// A binding lifetime gives the larger of three quarters of it and the setting; the setting, read again,
// counts at once, lower or higher, until the next lifetime.
TEST_F(OwnAddresses, TheKeepAliveIntervalFollowsTheSettingAndTheBindingLifetimeBothWays) {
    Set("settings:FrequencySendUDPKeepAliveMessagesToProxy", "5000");
    const auto phone = StartBehindNat(1);
    EXPECT_EQ(phone->KeepAliveInterval(), 5000u);
    Set("settings:FrequencySendUDPKeepAliveMessagesToProxy", "500");
    phone->ReloadSipSettings();
    EXPECT_EQ(phone->KeepAliveInterval(), 500u);
    Set("settings:FrequencySendUDPKeepAliveMessagesToProxy", "2000");
    phone->ReloadSipSettings();
    EXPECT_EQ(phone->KeepAliveInterval(), 2000u);

    phone->SetKeepAliveInterval(30000);
    EXPECT_EQ(phone->KeepAliveInterval(), 22500u);
    phone->SetKeepAliveInterval(8000);
    EXPECT_EQ(phone->KeepAliveInterval(), 6000u);
    phone->SetKeepAliveInterval(1000);
    EXPECT_EQ(phone->KeepAliveInterval(), 2000u);  // the setting is the floor
    phone->SetKeepAliveInterval(8000);
    Set("settings:FrequencySendUDPKeepAliveMessagesToProxy", "1000");
    phone->ReloadSipSettings();
    EXPECT_EQ(phone->KeepAliveInterval(), 1000u);
    phone->SetKeepAliveInterval(8000);
    EXPECT_EQ(phone->KeepAliveInterval(), 6000u);
    Set("settings:FrequencySendUDPKeepAliveMessagesToProxy", "7000");
    phone->ReloadSipSettings();
    EXPECT_EQ(phone->KeepAliveInterval(), 7000u);
}

TEST_F(OwnAddresses, ALoweredKeepAliveIntervalSetsThePaceAtOnce) {
    Set("general:ShouldRegister", "1");
    Set("general:Domain", "example.com");
    Set("general:ProxyServer", "198.51.100.10:5060");
    Set("settings:SendUDPKeepAliveMessagesToProxy", "1");
    Set("settings:FrequencySendUDPKeepAliveMessagesToProxy", "5000");
    const auto phone = StartBehindNat(1);
    const CVsInetAddress proxy(kFarProxy, 5060);
    auto keepAlives = [&] {
        int n = 0;
        for (const auto& d : wire_.sent) n += d.text == "\r\n" && d.to.Equals(proxy) ? 1 : 0;
        return n;
    };
    Tick(*phone, 10000);
    const int slow = keepAlives();
    EXPECT_GE(slow, 1);
    EXPECT_LE(slow, 3);
    Set("settings:FrequencySendUDPKeepAliveMessagesToProxy", "1000");
    phone->ReloadSipSettings();
    Tick(*phone, 5000);
    EXPECT_GE(keepAlives() - slow, 4);
}

// The network lines of the diagnostics show the SIP socket's address, the media's own and the NAT's.
TEST_F(OwnAddresses, TheDiagnosticsNameTheSipTheRtpAndTheNatAddress) {
    auto phone = StartBehindNat(4);
    EXPECT_NE(peers_.diagnostics.find("SIP: 10.0.0.2:5070\r\nRTP: 10.0.0.2:8000\r\nNAT: 203.0.113.5\r\n\r\n"),
              std::string::npos)
        << peers_.diagnostics;
    peers_.diagnostics.clear();
    Set("hosts:UseDerivedPorts", "1");
    phone->SetFirewallType(1);
    const std::string sip = std::to_string(DerivePortFromAddress(kDevice, 0));
    const std::string rtp = std::to_string(DerivePortFromAddress(kDevice, 2));
    EXPECT_NE(peers_.diagnostics.find("SIP: 10.0.0.2:" + sip + "\r\nRTP: 10.0.0.2:" + rtp + "\r\n"),
              std::string::npos)
        << peers_.diagnostics;
}

}  // namespace
}  // namespace ringwell::testing
