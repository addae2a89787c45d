#include <gtest/gtest.h>

#include <algorithm>

#include "sip/manager/digest_response.h"
#include "sip/manager/sip_registration.h"
#include "sip_fixture.h"

namespace ringwell::testing {
namespace {

class Registration : public SipManagerTest {
  protected:
    // Registered with a binding of `expires` seconds.
    void Register(std::uint32_t expires) {
        AddAccount();
        StartManager();
        Advance(250);
        const auto reg = LastSent(SipMethod::Register);
        ASSERT_TRUE(reg);
        Inject(Answer(*reg, 200, "OK", "Expires: " + std::to_string(expires) + "\r\n"));
    }
    [[nodiscard]] std::string LastAccountStatus() const {
        std::string last;
        for (const auto& e : peers_.events) {
            if (e.rfind("ui.account 0 ", 0) == 0) last = e;
        }
        return last;
    }
};

// The diagnostics show each message sent or received as one text, so that no other thread's line can fall
// between its heading and the message.
TEST_F(Registration, EachMessageIsTracedAsOneText) {
    AddAccount();
    StartManager();
    Advance(250);
    const auto reg = LastSent(SipMethod::Register);
    ASSERT_TRUE(reg);
    Inject(Answer(*reg, 200, "OK", "Expires: 3600\r\n"));
    const auto traced = [&](std::string_view heading, std::string_view arrow, std::string_view startLine) {
        return std::ranges::count_if(peers_.diagnosticTexts, [&](const std::string& t) {
            const std::string head = "\r\n" + std::string(heading) + " TIME: ";
            const std::string peer = "\r\n" + std::string(heading) + " " + std::string(arrow) + " " +
                                     std::string(kProxy.ToNumericString().view()) + "\r\n" +
                                     std::string(startLine);
            return t.starts_with(head) && t.find(peer) != std::string::npos;
        });
    };
    EXPECT_EQ(traced("SEND", ">>", "REGISTER sip:example.com SIP/2.0\r\n"), 1) << peers_.diagnostics;
    EXPECT_EQ(traced("RECEIVE", "<<", "SIP/2.0 200 OK\r\n"), 1) << peers_.diagnostics;
}

// The start-up step runs once each event it waits for has been handled: the first REGISTER goes out with
// the firewall type, and the account's status follows its answer, with no tick in between.
TEST_F(Registration, TheFirstRegisterGoesOutOnTheEventsWithoutATick) {
    AddAccount();
    manager_.Start();
    manager_.RunWhatIsDue();
    manager_.OnListening(wire_.lastId);
    manager_.RunWhatIsDue();
    manager_.Registrar().AllowStartup();
    manager_.RunWhatIsDue();
    EXPECT_TRUE(peers_.Saw("tunnel.detect")) << "the network detection starts at once";
    EXPECT_FALSE(LastSent(SipMethod::Register)) << "the firewall type is not known yet";
    manager_.SetFirewallType(0);
    manager_.RunWhatIsDue();
    const auto reg = LastSent(SipMethod::Register);
    ASSERT_TRUE(reg);
    Inject(Answer(*reg, 200, "OK", "Expires: 3600\r\n"));
    manager_.RunWhatIsDue();
    EXPECT_EQ(LastAccountStatus(), "ui.account 0 2");
    manager_.RunWhatIsDue();
    EXPECT_EQ(Count(SipMethod::Register), 1) << "nothing more is due";

    // A network classified anew is left to the tick: the tunnel's own decision may come first.
    peers_.events.clear();
    manager_.RedetectNetwork();
    manager_.OnNamesAnswered();
    manager_.RunWhatIsDue();
    EXPECT_FALSE(peers_.Saw("tunnel.detect"));
    Advance(250);
    EXPECT_TRUE(peers_.Saw("tunnel.detect"));
}

TEST_F(Registration, AnswersTheChallengeOnceWithANewCSeq) {
    AddAccount();
    StartManager();
    Advance(250);
    const auto first = LastDatagram(SipMethod::Register);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->to.Equals(kProxy));
    const auto reg = LastSent(SipMethod::Register);
    EXPECT_EQ(reg->requestUri.Format(), "sip:example.com");
    EXPECT_TRUE(reg->hasExpires);
    EXPECT_EQ(reg->expires, 3600u);
    EXPECT_FALSE(reg->hasAuthorization);

    Inject(Answer(
        *reg, 401, "Unauthorized",
        "WWW-Authenticate: Digest realm=\"example.com\", nonce=\"abc123\", qop=\"auth,auth-int\"\r\n"));
    const auto second = LastSent(SipMethod::Register);
    ASSERT_EQ(Count(SipMethod::Register), 2);
    EXPECT_EQ(second->cseq, reg->cseq + 1);
    EXPECT_EQ(second->callId, reg->callId);
    ASSERT_TRUE(second->hasAuthorization);
    const SipCredentials& c = second->authorization;
    EXPECT_EQ(c.username, "alice");
    EXPECT_EQ(c.qop, "auth");
    EXPECT_EQ(c.response, DigestResponse({.userName = "alice",
                                          .password = "secret",
                                          .realm = "example.com",
                                          .nonce = "abc123",
                                          .method = "REGISTER",
                                          .digestUri = c.uri.view(),
                                          .qop = "auth",
                                          .cnonce = c.cnonce.view(),
                                          .nc = c.nc.view()}));

    // A second challenge to an answered request is a failure, not another answer.
    Inject(Answer(*second, 401, "Unauthorized",
                  "WWW-Authenticate: Digest realm=\"example.com\", nonce=\"n2\"\r\n"));
    EXPECT_EQ(Count(SipMethod::Register), 2);
    Advance(500);
    EXPECT_EQ(LastAccountStatus(), "ui.account 0 4");
}

TEST_F(Registration, RefreshesAShortBindingBeforeItLapses) {
    Register(60);
    EXPECT_TRUE(peers_.Saw("ui.account 0 2"));
    EXPECT_EQ(Count(SipMethod::Register), 1);
    Advance(49000);
    EXPECT_EQ(Count(SipMethod::Register), 1);
    Advance(2000);
    EXPECT_EQ(Count(SipMethod::Register), 2);
    EXPECT_EQ(RefreshInterval(3600, 3600000), 3590000u);
    EXPECT_EQ(RefreshInterval(60, 3600000), 50000u);
}

TEST_F(Registration, RefreshesABindingGivenOnlyInTheContact) {
    // Registrars often give the binding's time only as the Contact's expires parameter.
    AddAccount();
    StartManager();
    Advance(250);
    const auto challenged = LastSent(SipMethod::Register);
    ASSERT_TRUE(challenged);
    Inject(Answer(*challenged, 401, "Unauthorized",
                  "WWW-Authenticate: Digest realm=\"example.com\", nonce=\"n1\"\r\n"));
    const auto reg = LastSent(SipMethod::Register);
    ASSERT_EQ(Count(SipMethod::Register), 2);
    Inject(Answer(*reg, 200, "OK", "Contact: <sip:alice@192.0.2.10:5060>;expires=20\r\n"));
    EXPECT_TRUE(peers_.Saw("ui.account 0 2"));
    Advance(9000);
    EXPECT_EQ(Count(SipMethod::Register), 2);
    Advance(2000);
    EXPECT_EQ(Count(SipMethod::Register), 3);
}

// The user interface keeps each account's state; an account taken out of the settings is reported gone,
// so that the window does not go on showing it.
TEST_F(Registration, AnAccountTakenOutIsReportedGone) {
    Register(3600);
    ASSERT_EQ(LastAccountStatus(), "ui.account 0 2");
    Set("general:ProxyServerEnabled", "0");
    manager_.Registrar().ReloadAccounts();
    EXPECT_EQ(LastAccountStatus(), "ui.account 0 0");
}

TEST_F(Registration, ReportsTheTruthOnceTheBindingHasLapsed) {
    Register(60);
    // The registrar falls silent: every refresh times out.
    Advance(120000);
    EXPECT_NE(LastAccountStatus(), "ui.account 0 2");
    EXPECT_FALSE(manager_.Registrar().IsRegistered(0, now_));
}

// Through the tunnel the proxy sees the phone at the server's address and the SIP channel's port, so
// that is where the Via and the Contact point; a new channel after a new login is a new contact, and the
// phone registers again at once rather than when the old binding is due.
TEST_F(Registration, ThroughTheTunnelTheViaAndContactNameTheChannelAndANewOneRegistersAgain) {
    const CVsInetAddress first(0x0A000001, 40000);
    const CVsInetAddress second(0x0A000001, 41000);
    // The last REGISTER handed to the tunnel, with its channel and its text.
    auto lastTunnelledRegister = [this]() -> std::optional<RecordingPeers::TunnelledDatagram> {
        std::optional<RecordingPeers::TunnelledDatagram> found;
        for (const auto& d : peers_.tunnelled)
            if (d.text.rfind("REGISTER ", 0) == 0) found = d;
        return found;
    };
    AddAccount();
    manager_.Start();
    manager_.OnListening(wire_.lastId);
    manager_.Registrar().AllowStartup();
    manager_.SetFirewallType(9);
    manager_.SetTunnelServer(first);
    Advance(250);
    auto reg = lastTunnelledRegister();
    ASSERT_TRUE(reg);
    EXPECT_EQ(reg->channel, 40000);
    EXPECT_FALSE(LastSent(SipMethod::Register)) << "nothing goes to the UDP socket";
    EXPECT_NE(reg->text.find("Via: SIP/2.0/UDP 10.0.0.1:40000;"), std::string::npos) << reg->text;
    EXPECT_NE(reg->text.find("<sip:alice@10.0.0.1:40000>"), std::string::npos) << reg->text;
    const auto request = CSipMessage::Parse(reg->text);
    ASSERT_TRUE(request);
    manager_.OnTunnelData(kProxy, Answer(*request, 200, "OK", "Expires: 3600\r\n"));
    Advance(1000);
    const std::size_t registered = peers_.tunnelled.size();

    manager_.SetTunnelServer(CVsInetAddress(first.GetAddress(), 0));
    manager_.SetTunnelServer(second);
    Advance(250);
    ASSERT_GT(peers_.tunnelled.size(), registered);
    reg = lastTunnelledRegister();
    ASSERT_TRUE(reg);
    EXPECT_EQ(reg->channel, 41000);
    EXPECT_NE(reg->text.find("Via: SIP/2.0/UDP 10.0.0.1:41000;"), std::string::npos) << reg->text;
    EXPECT_NE(reg->text.find("<sip:alice@10.0.0.1:41000>"), std::string::npos) << reg->text;
}

// Closing through the tunnel: once the account is unbound, each manager that worked through the tunnel is
// told it is no longer used, and then the user interface that closing is complete.
TEST_F(Registration, ClosingThroughTheTunnelTellsTheOtherManagersItIsNoLongerUsed) {
    AddAccount();
    manager_.Start();
    manager_.OnListening(wire_.lastId);
    manager_.Registrar().AllowStartup();
    manager_.SetFirewallType(9);
    manager_.SetTunnelServer(CVsInetAddress(0x0A000001, 40000));
    const auto answerLastRegister = [this] {
        const auto request = CSipMessage::Parse(peers_.tunnelled.back().text);
        ASSERT_TRUE(request);
        manager_.OnTunnelData(kProxy, Answer(*request, 200, "OK"));
    };
    Advance(250);
    ASSERT_FALSE(peers_.tunnelled.empty());
    answerLastRegister();
    manager_.Registrar().BeginClosing();
    Advance(250);
    answerLastRegister();
    const std::size_t before = peers_.events.size();
    Advance(250);
    const std::vector<std::string> after(peers_.events.begin() + static_cast<std::ptrdiff_t>(before),
                                         peers_.events.end());
    const std::vector<std::string> told = {"http.tunnel-closed", "rtp.firewall 0", "tunnel.unused",
                                           "ui.closed"};
    std::vector<std::string> seen;
    for (const auto& e : after)
        if (std::ranges::find(told, e) != told.end()) seen.push_back(e);
    EXPECT_EQ(seen, told);
}

TEST_F(Registration, FailuresDoubleTheRetryUpToAMinute) {
    AddAccount();
    StartManager();
    std::vector<std::uint64_t> gaps;
    std::uint64_t last = now_;
    int sent = 0;
    for (int step = 0; step < 4000 && gaps.size() < 5; ++step) {
        Advance(250);
        if (Count(SipMethod::Register) > sent) {
            sent = Count(SipMethod::Register);
            if (sent > 1) gaps.push_back(now_ - last);
            last = now_;
            Inject(Answer(*LastSent(SipMethod::Register), 403, "Forbidden"));
        }
    }
    ASSERT_EQ(gaps.size(), 5u);
    EXPECT_EQ(gaps[0], 20000u);
    EXPECT_EQ(gaps[1], 40000u);
    EXPECT_EQ(gaps[2], 60000u);
    EXPECT_EQ(gaps[4], 60000u);
}

TEST_F(Registration, ClosingUnregistersAndThenReportsDone) {
    Register(3600);
    manager_.Registrar().BeginClosing();
    Advance(250);
    const auto bye = LastSent(SipMethod::Register);
    ASSERT_EQ(Count(SipMethod::Register), 2);
    EXPECT_EQ(bye->expires, 0u);
    EXPECT_FALSE(peers_.Saw("ui.closed"));
    Inject(Answer(*bye, 200, "OK"));
    Advance(250);
    EXPECT_TRUE(peers_.Saw("ui.closed"));
}

TEST_F(Registration, AProxyThatDoesNotResolveIsLookedUpAtAPace) {
    AddAccount();
    Set("general:ProxyServer", "nowhere.invalid");
    StartManager();
    const int before = resolver_.lookups;
    Advance(5000);
    EXPECT_LE(resolver_.lookups - before, 2);
    EXPECT_EQ(Count(SipMethod::Register), 0);
}

TEST_F(Registration, ASettingsReloadKeepsTheSocketListening) {
    Register(3600);
    manager_.ReloadSipSettings();
    EXPECT_TRUE(manager_.Transport().IsListening());
    EXPECT_TRUE(wire_.closes.empty());
}

// A new device address is a new contact: the phone listens there and registers it at once, without
// waiting for the old binding's refresh.
TEST_F(Registration, ANewLocalAddressIsRegisteredAtOnce) {
    Register(3600);
    const int registers = Count(SipMethod::Register);
    localAddress_ = CVsInetAddress(0x0A000002, kSipPort);
    manager_.ReloadSipSettings();
    ASSERT_FALSE(wire_.closes.empty());
    manager_.OnClosed(wire_.lastId);
    manager_.OnListening(wire_.lastId);
    Advance(250);
    ASSERT_GT(Count(SipMethod::Register), registers);
    const auto reg = LastSent(SipMethod::Register);
    ASSERT_TRUE(reg);
    ASSERT_FALSE(reg->contacts.empty());
    EXPECT_EQ(reg->contacts.front().Uri().Host(), "10.0.0.2");
}

// Behind a custom login the phone registers once the user has logged in. The settings reload that an
// address change brings leaves that login done: the account keeps being registered and refreshed, and the
// login is not asked for again.
TEST_F(Registration, ACompletedCustomLoginOutlivesAnAddressChange) {
    Set("custom_login:Server", "login.example");
    AddAccount();
    StartManager();
    Advance(250);
    EXPECT_EQ(Count(SipMethod::Register), 0);
    const auto loginAsks = [this] { return std::ranges::count(peers_.events, std::string("ui.custom")); };
    ASSERT_EQ(loginAsks(), 1);
    manager_.Registrar().OnCustomLoginDone();
    Advance(250);
    ASSERT_EQ(Count(SipMethod::Register), 1);
    Inject(Answer(*LastSent(SipMethod::Register), 200, "OK", "Expires: 60\r\n"));

    localAddress_ = CVsInetAddress(0x0A000002, kSipPort);
    manager_.ReloadSipSettings();
    manager_.OnClosed(wire_.lastId);
    manager_.OnListening(wire_.lastId);
    Advance(250);
    ASSERT_EQ(Count(SipMethod::Register), 2);
    Inject(Answer(*LastSent(SipMethod::Register), 200, "OK", "Expires: 60\r\n"));
    manager_.ReloadSipSettings();
    Advance(51000);
    EXPECT_EQ(Count(SipMethod::Register), 3);
    EXPECT_EQ(loginAsks(), 1);
}

// After an address change, and after new network settings, the network is classified again: the phone
// asks for a new detection and registers only once it knows the firewall type of where it is now. The
// tunnel client reads its settings first, so that a changed tunnel host takes part.
TEST_F(Registration, ANewNetworkIsClassifiedBeforeThePhoneRegistersThere) {
    Register(3600);
    const auto detections = [this] {
        return std::ranges::count(peers_.events, std::string("tunnel.detect"));
    };
    const auto settingsReads = [this] {
        return std::ranges::count(peers_.events, std::string("tunnel.settings"));
    };
    ASSERT_EQ(detections(), 0);
    int registers = Count(SipMethod::Register);

    localAddress_ = CVsInetAddress(0x0A000002, kSipPort);
    manager_.RedetectNetwork();
    manager_.OnClosed(wire_.lastId);
    manager_.OnListening(wire_.lastId);
    Advance(1000);
    EXPECT_EQ(detections(), 1);
    EXPECT_EQ(settingsReads(), 1);
    EXPECT_LT(std::ranges::find(peers_.events, std::string("tunnel.settings")),
              std::ranges::find(peers_.events, std::string("tunnel.detect")));
    EXPECT_EQ(Count(SipMethod::Register), registers);
    manager_.SetFirewallType(0);
    Advance(250);
    ASSERT_EQ(Count(SipMethod::Register), registers + 1);
    const auto reg = LastSent(SipMethod::Register);
    ASSERT_FALSE(reg->contacts.empty());
    EXPECT_EQ(reg->contacts.front().Uri().Host(), "10.0.0.2");
    Inject(Answer(*reg, 200, "OK", "Expires: 3600\r\n"));

    registers = Count(SipMethod::Register);
    manager_.ReloadNetworkSettings();
    Advance(1000);
    EXPECT_EQ(detections(), 2);
    EXPECT_EQ(settingsReads(), 2);
    EXPECT_FALSE(manager_.IsFirewallTypeKnown());
    manager_.SetFirewallType(0);
    Advance(250);
    EXPECT_TRUE(manager_.IsFirewallTypeKnown());
    EXPECT_EQ(Count(SipMethod::Register), registers);  // the binding still holds where the phone is
    EXPECT_EQ(peers_.events.back(), "ui.overall 2");
}

TEST_F(Registration, LostListensRetryAtAPaceAndMoveOnAfterEight) {
    manager_.Start();
    const auto port = manager_.Transport().LocalAddress().GetPort();
    manager_.OnClosed(wire_.lastId);
    EXPECT_EQ(wire_.listens.size(), 2u);  // the first retry goes at once
    manager_.OnClosed(wire_.lastId);
    EXPECT_EQ(wire_.listens.size(), 2u);  // then they are paced
    Advance(1250);
    EXPECT_EQ(wire_.listens.size(), 3u);
    for (int i = 0; i < 6; ++i) {
        manager_.OnClosed(wire_.lastId);
        Advance(1250);
    }
    EXPECT_EQ(manager_.Transport().LocalAddress().GetPort(), port + 1);
    // A stale report closes the stale id and changes nothing else.
    manager_.OnListening(1);
    EXPECT_FALSE(manager_.Transport().IsListening());
    EXPECT_EQ(wire_.closes.back().second, 2000u);
}

}  // namespace
}  // namespace ringwell::testing
