#include <gtest/gtest.h>

#include "nat/stun/stun_message.h"
#include "sip_fixture.h"

namespace ringwell::testing {
namespace {

// One server, found for any name that is set; while `hold` is set, the answer waits for Answer.
class OneStunServer final : public IStunNetwork {
  public:
    void LookupServers(const StunServerNames& names, StunServersFound found) override {
        asked = names;
        pending = [names, found = std::move(found), server = server] {
            found(names.IsEmpty() ? AddressList() : AddressList{server});
        };
        if (!hold) Answer();
    }
    AddressList OwnHostAddresses() override { return {}; }
    void Answer() {
        if (auto answer = std::exchange(pending, {})) answer();
    }
    CVsInetAddress server{0x7F000008, 3478};
    StunServerNames asked;
    bool hold = false;
    std::function<void()> pending;
};

class PortDiscovery : public SipManagerTest {
  protected:
    OneStunServer stun_;
    CSipProtocolManager discovering_{SipManagerDeps{
        .wire = wire_,
        .peers = peers_,
        .resolver = resolver_,
        .store = store_,
        .clock = [this] { return now_; },
        .localAddress = [] { return CVsInetAddress(kLocal, kSipPort); },
        .natAddress = [] { return CVsInetAddress(0xCB007105, 0); },
        .stunNetwork = &stun_,
    }};
};

TEST_F(PortDiscovery, BehindASingleMappedPortTheFoundPortIsTheLinesOwn) {
    AddAccount();
    Set("STUN:PrimarySTUNServer", "127.0.0.8");
    discovering_.Start();
    discovering_.OnListening(wire_.lastId);
    discovering_.Registrar().AllowStartup();
    discovering_.SetFirewallType(10);
    ASSERT_TRUE(discovering_.IsDiscoveringPort());
    EXPECT_NE(peers_.diagnostics.find("Discovering external SIP port on symmetric firewall..."),
              std::string::npos);
    now_ += 250;
    discovering_.OnTimer();
    ASSERT_FALSE(wire_.sent.empty());
    const SentDatagram request = wire_.sent.back();
    EXPECT_TRUE(request.to.Equals(stun_.server));
    EXPECT_EQ(Count(SipMethod::Register), 0);  // registration waits for the port

    StunMessage parsed;
    ASSERT_TRUE(ParseStunMessage(
        parsed, std::span(reinterpret_cast<const std::uint8_t*>(request.text.data()), request.text.size()),
        nullptr, ""));
    StunMessage answer;
    answer.type = static_cast<std::uint32_t>(StunMessageType::BindingResponse);
    answer.transactionId = parsed.transactionId;
    answer.mappedAddress = CVsInetAddress(0xCB007105, 41000);
    answer.changedAddress = CVsInetAddress(0x7F000009, 3479);
    const auto bytes = *BuildStunMessage(answer, "");
    discovering_.OnPacket(wire_.lastId, stun_.server, bytes);
    EXPECT_EQ(discovering_.ExternalSipPort(), 41000);
    EXPECT_NE(peers_.diagnostics.find("Discovered external SIP port on symmetric firewall: 41000"),
              std::string::npos);
    EXPECT_EQ(discovering_.LineUri(0, {}).Port(), "41000");
    now_ += 250;
    discovering_.OnTimer();
    EXPECT_EQ(Count(SipMethod::Register), 1);
}

// A STUN server whose name takes its time: the probe and the registration wait for it, the text comes
// when it is known, and a stop while waiting drops the answer.
TEST_F(PortDiscovery, TheProbeWaitsForItsServerWithTheRegistration) {
    AddAccount();
    Set("STUN:PrimarySTUNServer", "stun.example");
    stun_.hold = true;
    discovering_.Start();
    discovering_.OnListening(wire_.lastId);
    discovering_.Registrar().AllowStartup();
    discovering_.SetFirewallType(10);
    for (int i = 0; i < 8; ++i) {
        now_ += 250;
        discovering_.OnTimer();
    }
    EXPECT_TRUE(discovering_.IsDiscoveringPort());
    EXPECT_TRUE(wire_.sent.empty()) << "neither a STUN request nor a REGISTER";
    EXPECT_EQ(peers_.diagnostics.find("Discovering external SIP port"), std::string::npos);

    stun_.Answer();
    EXPECT_NE(peers_.diagnostics.find("Discovering external SIP port on symmetric firewall..."),
              std::string::npos);
    now_ += 250;
    discovering_.OnTimer();
    ASSERT_EQ(wire_.sent.size(), 1U);
    EXPECT_TRUE(wire_.sent.back().to.Equals(stun_.server));
    EXPECT_EQ(Count(SipMethod::Register), 0);

    discovering_.SetFirewallType(11);
    peers_.diagnostics.clear();
    discovering_.Stop();
    stun_.Answer();
    EXPECT_EQ(peers_.diagnostics.find("Discovering external SIP port"), std::string::npos);
    EXPECT_FALSE(discovering_.IsDiscoveringPort());
}

TEST_F(PortDiscovery, DerivedPortsFollowTheSettingAndTheType) {
    Set("hosts:UseDerivedPorts", "-1");
    discovering_.Start();
    discovering_.SetFirewallType(1);
    EXPECT_TRUE(discovering_.DerivesPorts());
    discovering_.SetFirewallType(4);
    EXPECT_FALSE(discovering_.DerivesPorts());
    Set("hosts:UseDerivedPorts", "1");
    discovering_.SetFirewallType(4);
    EXPECT_TRUE(discovering_.DerivesPorts());
}

// Without a STUN server the tunnelling service's host is asked; with neither there is no probe to speak of,
// and the phone registers with its own port.
TEST_F(PortDiscovery, TheProbeFallsBackToTheTunnelHostAndSaysSoOnlyWithAServer) {
    AddAccount();
    Set("burrow:BurrowHost", "tunnel.example");
    discovering_.Start();
    discovering_.OnListening(wire_.lastId);
    discovering_.Registrar().AllowStartup();
    discovering_.SetFirewallType(12);
    EXPECT_EQ(stun_.asked.defaultHost.str(), "tunnel.example");
    EXPECT_TRUE(discovering_.IsDiscoveringPort());
    EXPECT_NE(peers_.diagnostics.find("Discovering external SIP port on symmetric firewall..."),
              std::string::npos);

    Set("burrow:BurrowHost", "");
    peers_.diagnostics.clear();
    discovering_.SetFirewallType(13);
    EXPECT_TRUE(stun_.asked.IsEmpty());
    EXPECT_EQ(peers_.diagnostics.find("Discovering external SIP port"), std::string::npos);
    for (int i = 0; i < 4; ++i) {
        now_ += 250;
        discovering_.OnTimer();
    }
    EXPECT_FALSE(discovering_.IsDiscoveringPort());
    EXPECT_EQ(discovering_.ExternalSipPort(), 0);
    EXPECT_EQ(Count(SipMethod::Register), 1);
}

}  // namespace
}  // namespace ringwell::testing
