#include "nat/stun/stun_client.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "stun_fakes.h"

namespace ringwell {
namespace {

using testing::FakeNetwork;
using testing::RecordingOwner;
using testing::Reply;
using testing::ScriptedServer;
using testing::TestSettings;

using Script = std::map<StunState, Reply>;

class StunClientTest : public ::testing::Test {
  protected:
    StunClientTest() { network.servers = {server.primary}; }

    void Fresh() {
        owner = RecordingOwner();
        handled = 0;
        client = std::make_unique<CStunClient>(owner, network);
    }

    void Start(StunSettings settings = TestSettings()) {
        client->LoadStunSettings(settings);
        client->StartDetection();
    }

    // Answers every request not yet answered as the script says for the state that sent it. A call into
    // the client sends at most one request, and the client stays in the sending state until it hears back.
    void Deliver(const Script& script) {
        while (handled < owner.sent.size()) {
            const testing::SentDatagram sent = owner.sent[handled++];
            const auto it = script.find(client->GetState());
            const Reply reply = it == script.end() ? Reply::Silent : it->second;
            if (reply == Reply::Silent) continue;
            const auto [source, bytes] = server.Answer(sent, reply);
            if (client->IsAcceptedSource(source)) client->OnStunResponse(local, bytes, now);
        }
    }

    // Ticks every 50 ms, as the owner's timer does, until `done` or a minute has passed.
    template <class Done>
    void RunUntil(const Script& script, Done done, std::uint64_t limit = 60000) {
        Deliver(script);
        for (std::uint64_t end = now + limit; !done() && now < end;) {
            now += 50;
            client->SendStunRequest(now);
            Deliver(script);
        }
    }
    void RunDetection(const Script& script) {
        RunUntil(script, [this] { return !owner.results.empty(); });
    }

    ScriptedServer server;
    FakeNetwork network;
    RecordingOwner owner;
    std::unique_ptr<CStunClient> client = std::make_unique<CStunClient>(owner, network);
    CVsInetAddress local{0xC0A8010A, 40000};  // 192.168.1.10, the mapped port
    std::uint64_t now = 1000000;
    std::size_t handled = 0;
};

TEST_F(StunClientTest, ClassifiesEveryKindOfPath) {
    using S = StunState;
    using F = FirewallType;
    constexpr std::uint32_t kPrivate = 0xC0A8010A;
    constexpr std::uint32_t kPublic = 0xCB007105;  // the mapped address itself
    struct Case {
        const char* what;
        std::uint32_t localAddress;
        std::uint16_t localPort;
        Script script;
        FirewallType expected;
    };
    const Case cases[] = {
        {"open internet",
         kPublic,
         40000,
         {{S::FirstAnswer, Reply::Same},
          {S::OpenChangedBoth, Reply::Same},
          {S::OpenAlternateAddress, Reply::Same}},
         F::OpenIp},
        {"open, then another mapping",
         kPublic,
         40000,
         {{S::FirstAnswer, Reply::Same},
          {S::OpenChangedBoth, Reply::Same},
          {S::OpenAlternateAddress, Reply::Other}},
         F::SymmetricFirewall},
        {"open, alternate address silent",
         kPublic,
         40000,
         {{S::FirstAnswer, Reply::Same}, {S::OpenChangedBoth, Reply::Same}},
         F::Blocked},
        {"restricted firewall",
         kPublic,
         40000,
         {{S::FirstAnswer, Reply::Same}, {S::OpenAlternateIp, Reply::Same}},
         F::RestrictedFirewall},
        {"symmetric firewall",
         kPublic,
         40000,
         {{S::FirstAnswer, Reply::Same}, {S::OpenChangedBoth, Reply::Other}},
         F::SymmetricFirewall},
        {"open, only the first server answers", kPublic, 40000, {{S::FirstAnswer, Reply::Same}}, F::Blocked},
        {"single mapped port symmetric firewall",
         kPublic,
         5060,
         {{S::FirstAnswer, Reply::Same},
          {S::OpenAlternatePort, Reply::Same},
          {S::OpenSinglePortChangedBoth, Reply::Same}},
         F::SingleMappedPortSymmetricFirewall},
        {"port restricted single mapped port firewall",
         kPublic,
         5060,
         {{S::FirstAnswer, Reply::Same}, {S::OpenAlternatePort, Reply::Same}},
         F::PortRestrictedSingleMappedPortSymmetricFirewall},
        {"open, ports differ, alternate port silent",
         kPublic,
         5060,
         {{S::FirstAnswer, Reply::Same}},
         F::SymmetricFirewall},
        {"full cone",
         kPrivate,
         40000,
         {{S::FirstAnswer, Reply::Same},
          {S::NatChangedBoth, Reply::Same},
          {S::NatAlternateAddress, Reply::Same}},
         F::FullConeNat},
        {"restricted cone",
         kPrivate,
         40000,
         {{S::FirstAnswer, Reply::Same}, {S::NatAlternateIp, Reply::Same}, {S::NatChangedPort, Reply::Same}},
         F::RestrictedConeNat},
        {"port restricted cone",
         kPrivate,
         40000,
         {{S::FirstAnswer, Reply::Same}, {S::NatAlternateIp, Reply::Same}},
         F::PortRestrictedConeNat},
        {"symmetric NAT at the change request",
         kPrivate,
         40000,
         {{S::FirstAnswer, Reply::Same}, {S::NatChangedBoth, Reply::Other}},
         F::SymmetricNat},
        {"symmetric NAT at the alternate IP",
         kPrivate,
         40000,
         {{S::FirstAnswer, Reply::Same}, {S::NatAlternateIp, Reply::Other}},
         F::SymmetricNat},
        {"NAT, nothing beyond the first answer",
         kPrivate,
         40000,
         {{S::FirstAnswer, Reply::Same}},
         F::Blocked},
        {"symmetric NAT at the alternate port",
         kPrivate,
         5060,
         {{S::FirstAnswer, Reply::Same}, {S::NatAlternatePort, Reply::Other}},
         F::SymmetricNat},
        {"NAT, ports differ, alternate port silent",
         kPrivate,
         5060,
         {{S::FirstAnswer, Reply::Same}},
         F::SymmetricNat},
        {"single mapped port symmetric NAT",
         kPrivate,
         5060,
         {{S::FirstAnswer, Reply::Same},
          {S::NatAlternatePort, Reply::Same},
          {S::NatSinglePortChangedBoth, Reply::Same}},
         F::SingleMappedPortSymmetricNat},
        {"port restricted single mapped port NAT",
         kPrivate,
         5060,
         {{S::FirstAnswer, Reply::Same}, {S::NatAlternatePort, Reply::Same}},
         F::PortRestrictedSingleMappedPortSymmetricNat},
        {"blocked", kPrivate, 40000, {}, F::Blocked},
    };
    for (const Case& c : cases) {
        Fresh();
        local = CVsInetAddress(c.localAddress, c.localPort);
        Start();
        RunDetection(c.script);
        ASSERT_EQ(owner.results.size(), 1U) << c.what;
        EXPECT_EQ(owner.results[0], c.expected) << c.what;
        if (!c.script.empty()) {
            EXPECT_TRUE(owner.reportedAddress.Equals(server.mapped)) << c.what;
        }
    }
}

TEST_F(StunClientTest, HostAddressEqualToTheMappingMeansNoNat) {
    network.ownAddresses = {CVsInetAddress(server.mapped.GetAddress(), 0)};
    Start();
    RunDetection({{StunState::FirstAnswer, Reply::Same},
                  {StunState::OpenChangedBoth, Reply::Same},
                  {StunState::OpenAlternateAddress, Reply::Same}});
    ASSERT_EQ(owner.results.size(), 1U);
    EXPECT_EQ(owner.results[0], FirewallType::OpenIp);
}

TEST_F(StunClientTest, SilentServerGetsFiveRequestsWithOneIdThenTheNextServerIsTried) {
    const CVsInetAddress second(0xC6336409, 3478);
    network.servers = {server.primary, second};
    Start();
    EXPECT_EQ(owner.intervals, std::vector<std::uint32_t>{50});
    const std::uint64_t start = now;
    std::vector<std::uint64_t> times;
    RunUntil({}, [&] {
        if (owner.sent.size() > times.size()) times.push_back(now);
        return !owner.results.empty();
    });
    ASSERT_EQ(owner.sent.size(), 10U);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_TRUE(owner.sent[i].destination.Equals(server.primary));
        EXPECT_EQ(owner.sent[i].request.transactionId, owner.sent[0].request.transactionId);
        EXPECT_EQ(times[i], start + 50 + 200 * i);
        EXPECT_FALSE(owner.sent[i].request.HasChangeRequest());
        EXPECT_TRUE(owner.sent[5 + i].destination.Equals(second));
    }
    EXPECT_EQ(times[5], start + 50 + 1000) << "the sixth tick, 200 ms after the fifth request";
    EXPECT_NE(owner.sent[5].request.transactionId, owner.sent[0].request.transactionId);
    ASSERT_EQ(owner.results.size(), 1U);
    EXPECT_EQ(owner.results[0], FirewallType::Blocked);
    EXPECT_TRUE(owner.reportedAddress.IsEmpty());
}

TEST_F(StunClientTest, WithoutServersNothingIsSentAndTheTypeIsNotDiscovered) {
    network.servers.clear();
    StunSettings settings = TestSettings();
    settings.primaryServer = CVsString();
    Start(settings);
    now += 50;
    client->SendStunRequest(now);
    ASSERT_EQ(owner.results, std::vector<FirewallType>{FirewallType::NotDiscovered});
    EXPECT_TRUE(owner.reportedAddress.IsEmpty());
    RunUntil(
        {}, [] { return false; }, 20000);
    EXPECT_TRUE(owner.sent.empty());
    EXPECT_EQ(client->GetState(), StunState::Idle);
    EXPECT_EQ(owner.intervals.back(), 0U);
}

TEST_F(StunClientTest, ForcedTypeStopsAfterTheFirstAnswer) {
    StunSettings settings = TestSettings();
    settings.forcedType = FirewallType::SymmetricNat;
    Start(settings);
    RunDetection({{StunState::FirstAnswer, Reply::Same}});
    ASSERT_EQ(owner.results, std::vector<FirewallType>{FirewallType::SymmetricNat});
    EXPECT_TRUE(owner.reportedAddress.Equals(server.mapped));
    EXPECT_EQ(owner.sent.size(), 2U) << "the first request, then the first keep-alive";
}

TEST_F(StunClientTest, ServerWithOneAddressGivesTheMappingAndTheForcedTypeOrNotDiscovered) {
    server.sendsChangedAddress = false;
    StunSettings withPage = TestSettings();
    withPage.backupDiscoveryUrl = "http://page.test/";
    Start(withPage);
    RunDetection({{StunState::FirstAnswer, Reply::Same}});
    // Its answers are not taken for the tests; once it is the last server, its mapping is.
    ASSERT_EQ(owner.results, std::vector<FirewallType>{FirewallType::NotDiscovered});
    EXPECT_EQ(owner.sent.size(), 5U) << "five requests; without a second address no keep-alive goes";
    EXPECT_TRUE(owner.reportedAddress.Equals(server.mapped));
    EXPECT_TRUE(owner.fetched.empty()) << "the address is known: no page is asked";

    StunSettings forced = TestSettings();
    forced.forcedType = FirewallType::PortRestrictedConeNat;
    Start(forced);
    handled = owner.sent.size();
    RunUntil({{StunState::FirstAnswer, Reply::Same}}, [this] { return owner.results.size() == 2; });
    ASSERT_EQ(owner.results.size(), 2U);
    EXPECT_EQ(owner.results[1], FirewallType::PortRestrictedConeNat);
}

// The primary knows one address only; the secondary, with two, runs the tests and gives the type.
TEST_F(StunClientTest, ServerWithOneAddressIsPassedOverForOneThatCanRunTheTests) {
    testing::ScriptedServer secondary;
    secondary.primary = CVsInetAddress(0xC6336501, 3478);    // 198.51.101.1
    secondary.alternate = CVsInetAddress(0xC6336502, 3479);  // 198.51.101.2
    server.sendsChangedAddress = false;
    network.servers = {server.primary, secondary.primary};
    Start();
    std::size_t toPrimary = 0;
    for (std::uint64_t end = now + 60000; owner.results.empty() && now < end;) {
        now += 50;
        client->SendStunRequest(now);
        while (handled < owner.sent.size()) {
            const testing::SentDatagram sent = owner.sent[handled++];
            const bool primary = sent.destination.GetAddress() == server.primary.GetAddress();
            toPrimary += primary ? 1 : 0;
            // Both servers see the same full-cone mapping.
            const auto [source, bytes] = (primary ? server : secondary).Answer(sent, Reply::Same);
            if (client->IsAcceptedSource(source)) client->OnStunResponse(local, bytes, now);
        }
    }
    ASSERT_EQ(owner.results, std::vector<FirewallType>{FirewallType::FullConeNat});
    EXPECT_EQ(toPrimary, 5U) << "the primary's answers are heard out, then the secondary is asked";
    EXPECT_TRUE(owner.reportedAddress.Equals(server.mapped));
}

TEST_F(StunClientTest, AnswersThatDoNotBelongChangeNothing) {
    Start();
    now += 50;
    client->SendStunRequest(now);
    ASSERT_EQ(owner.sent.size(), 1U);
    testing::SentDatagram wrongId = owner.sent[0];
    wrongId.request.transactionId[0] ^= 1;
    auto [source, bytes] = server.Answer(wrongId, Reply::Same);
    client->OnStunResponse(local, bytes, now);
    EXPECT_EQ(client->GetState(), StunState::FirstAnswer);
    EXPECT_TRUE(client->GetPublicAddress().IsEmpty());

    EXPECT_TRUE(client->IsAcceptedSource(server.primary));
    EXPECT_FALSE(client->IsAcceptedSource(server.alternate)) << "not before the first answer names it";
    auto [goodSource, good] = server.Answer(owner.sent[0], Reply::Same);
    good.push_back(0);  // one byte more than its length field
    client->OnStunResponse(local, good, now);
    EXPECT_TRUE(client->GetPublicAddress().IsEmpty());
}

TEST_F(StunClientTest, BindingLifetimeGrowsUntilTheBindingFails) {
    Start();
    RunDetection({{StunState::FirstAnswer, Reply::Same}});
    ASSERT_EQ(owner.results.size(), 1U);
    int probes = 0;
    Script keepAnswering = {{StunState::KeepAlive, Reply::Same}, {StunState::LifetimeProbe, Reply::Same}};
    RunUntil(
        keepAnswering, [this] { return owner.lifetimes.size() == 5; }, 400000);
    ASSERT_EQ(owner.lifetimes, (std::vector<std::uint32_t>{1000, 16000, 31000, 46000, 61000}));
    EXPECT_EQ(client->GetKeepAliveInterval(), 91000U);
    for (const auto& sent : owner.sent) {
        if (!sent.lifetimeProbe) continue;
        ++probes;
        EXPECT_TRUE(sent.request.changeIp);
        EXPECT_FALSE(sent.request.changePort);
        EXPECT_TRUE(sent.request.responseAddress.Equals(server.mapped));
        EXPECT_TRUE(
            sent.destination.Equals(CVsInetAddress(server.alternate.GetAddress(), server.primary.GetPort())));
    }
    EXPECT_EQ(probes, 5);

    // The binding does not outlive 91 s: the keep-alive is answered, the probe is not.
    RunUntil(
        {{StunState::KeepAlive, Reply::Same}}, [this] { return client->GetState() == StunState::Idle; },
        200000);
    EXPECT_EQ(client->GetState(), StunState::Idle);
    EXPECT_EQ(owner.intervals.back(), 0U);
    EXPECT_EQ(owner.lifetimes.size(), 5U);
    EXPECT_EQ(owner.publicChanges, 0);
}

TEST_F(StunClientTest, KeepAliveNoticesANewPublicAddress) {
    Start();
    RunDetection({{StunState::FirstAnswer, Reply::Same}});
    server.mapped.SetAddress(0xCB007199);
    RunUntil({{StunState::KeepAlive, Reply::Same}},
             [this] { return client->GetState() == StunState::Waiting; });
    EXPECT_EQ(owner.publicChanges, 1);
    EXPECT_EQ(client->GetPublicAddress().GetAddress(), 0xCB007199U);
}

TEST_F(StunClientTest, WebDiscoveryIsAwaitedWithoutHoldingTheTicks) {
    network.servers.clear();
    StunSettings settings = TestSettings();
    settings.primaryServer = CVsString();
    settings.backupDiscoveryUrl = "http://ip.test/";
    Start(settings);
    RunUntil(
        {}, [] { return false; }, 1000);
    ASSERT_EQ(owner.fetched.size(), 1U);
    EXPECT_EQ(owner.fetched[0].view(), "http://ip.test/");
    EXPECT_TRUE(owner.results.empty());
    client->OnWebDiscoveryReply("<html>Your ip is \t198.51.100.77</html>", now);
    ASSERT_EQ(owner.results, std::vector<FirewallType>{FirewallType::NotDiscovered});
    EXPECT_EQ(owner.reportedAddress.GetAddress(), 0xC633644DU);

    // A page that never answers is given up.
    Start(settings);
    RunUntil(
        {}, [this] { return owner.results.size() == 2; }, CStunClient::kWebDiscoveryWaitMs + 2000);
    ASSERT_EQ(owner.results.size(), 2U);
    EXPECT_TRUE(owner.reportedAddress.IsEmpty());
}

TEST_F(StunClientTest, ServersAreLookedUpAgainWhenDetectionStartsWithNone) {
    network.servers.clear();
    client->LoadStunSettings(TestSettings());
    EXPECT_EQ(network.lookups, 1);
    client->LoadStunSettings(TestSettings());
    StunSettings sameButCase = TestSettings();
    sameButCase.primaryServer = "STUN.Test";
    client->LoadStunSettings(sameButCase);
    EXPECT_EQ(network.lookups, 1) << "unchanged names are not looked up again";
    network.servers = {server.primary};
    client->StartDetection();
    EXPECT_EQ(network.lookups, 2);
    EXPECT_EQ(client->GetServers().size(), 1U);
    client->StartDetection();
    EXPECT_EQ(network.lookups, 2) << "a list that is there is kept";
    StunSettings forced = sameButCase;
    forced.forcedType = FirewallType::OpenIp;
    client->LoadStunSettings(forced);
    EXPECT_EQ(network.lookups, 3);
}

// A name server that takes its time: the detection waits in its first state, sending nothing and timing
// nothing out, and goes on with the servers once they come.
TEST_F(StunClientTest, DetectionWaitsForTheServersAndGoesOnWithThem) {
    using S = StunState;
    network.holdAnswers = true;
    Start();
    RunUntil(
        {}, [] { return false; }, 10000);
    EXPECT_TRUE(client->IsLookingUpServers());
    EXPECT_EQ(client->GetState(), S::FirstAnswer);
    EXPECT_TRUE(owner.sent.empty());
    EXPECT_TRUE(owner.results.empty()) << "no server yet is not no server at all";
    client->StartDetection();
    EXPECT_EQ(network.lookups, 1) << "a second start waits for the same look-up";

    network.Answer();
    EXPECT_FALSE(client->IsLookingUpServers());
    RunDetection({{S::FirstAnswer, Reply::Same},
                  {S::NatChangedBoth, Reply::Same},
                  {S::NatAlternateAddress, Reply::Same}});
    ASSERT_EQ(owner.results, std::vector<FirewallType>{FirewallType::FullConeNat});
    ASSERT_FALSE(owner.sent.empty());
    EXPECT_TRUE(owner.sent[0].destination.Equals(server.primary));

    // A look-up that finds nothing ends the detection as having no server did.
    Fresh();
    network.servers.clear();
    Start();
    RunUntil(
        {}, [] { return false; }, 1000);
    EXPECT_TRUE(owner.results.empty());
    network.Answer();
    RunDetection({});
    EXPECT_EQ(owner.results, std::vector<FirewallType>{FirewallType::NotDiscovered});
}

// Names changed while their look-up runs: the old answer is not taken. A client gone before its answer
// comes drops it.
TEST_F(StunClientTest, AnAnswerForReplacedNamesOrAGoneClientIsDropped) {
    network.holdAnswers = true;
    client->LoadStunSettings(TestSettings());
    StunSettings other = TestSettings();
    other.primaryServer = "stun.other";
    client->LoadStunSettings(other);
    ASSERT_EQ(network.waiting.size(), 2U);
    const CVsInetAddress otherServer(0xC6336409, 3478);
    network.servers = {server.primary};
    auto first = std::move(network.waiting[0]);
    network.waiting.erase(network.waiting.begin());
    first(network.servers);
    EXPECT_TRUE(client->GetServers().empty()) << "the answer for the names replaced";
    EXPECT_TRUE(client->IsLookingUpServers());
    network.servers = {otherServer};
    network.Answer();
    ASSERT_EQ(client->GetServers().size(), 1U);
    EXPECT_TRUE(client->GetServers()[0].Equals(otherServer));

    Fresh();
    client->LoadStunSettings(TestSettings());
    client->StartDetection();
    ASSERT_EQ(network.waiting.size(), 1U);
    client.reset();
    network.Answer();  // reaches nobody; a sanitizer build shows any touch of the freed client
    EXPECT_TRUE(owner.sent.empty());
}

TEST(StunRules, WebReplies) {
    const std::pair<std::string_view, std::optional<std::uint32_t>> cases[] = {
        {"Your ip is 10.1.2.3", 0x0A010203},  {"<b>Your ip is   10.1.2.3</b>", 0x0A010203},
        {"10.1.2.3\n", 0x0A010203},           {"your ip is 10.1.2.3", std::nullopt},
        {"Your ip is unknown", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [reply, expected] : cases) EXPECT_EQ(ParseWebDiscoveryReply(reply), expected) << reply;
}

TEST(StunRules, BindingIntervalSteps) {
    const std::pair<std::uint64_t, std::uint64_t> cases[] = {
        {1000, 16000},    {59999, 74999},     {60000, 90000},        {300000, 360000},
        {600000, 900000}, {1800000, 3600000}, {86400000, 172800000}, {4233600000, 4233600000},
    };
    for (const auto& [from, to] : cases) EXPECT_EQ(NextBindingInterval(from), to) << from;
}

TEST(StunRules, ForcedTypeOutsideTheCodesIsIgnored) {
    EXPECT_EQ(ForcedFirewallType(-1), std::nullopt);
    EXPECT_EQ(ForcedFirewallType(-7), std::nullopt);
    EXPECT_EQ(ForcedFirewallType(15), std::nullopt);
    EXPECT_EQ(ForcedFirewallType(0), FirewallType::OpenIp);
    EXPECT_EQ(ForcedFirewallType(14), FirewallType::NotDiscovered);
}

}  // namespace
}  // namespace ringwell
