#include "nat/stun/stun_port_probe.h"

#include <gtest/gtest.h>

#include "stun_fakes.h"

namespace ringwell {
namespace {

using testing::FakeNetwork;
using testing::kTestKey;

struct Sent {
    std::uint32_t socket;
    CVsInetAddress destination;
    std::vector<std::uint8_t> datagram;
};

class PortProbeTest : public ::testing::Test {
  protected:
    void Start() { StunStartDiscovery(probe, testing::TestSettings(), {"stun.test", "", ""}, network); }
    void Poll(std::uint32_t socket = 7) {
        StunPollSend(
            probe, now, socket,
            [this](std::uint32_t id, const CVsInetAddress& to, std::vector<std::uint8_t> d) {
                sent.push_back({id, to, std::move(d)});
            },
            kTestKey);
    }
    // The server's answer to the last request, mapping the socket to port 41000.
    std::vector<std::uint8_t> Answer(bool withChangedAddress = true) {
        StunMessage request;
        EXPECT_TRUE(ParseStunMessage(request, sent.back().datagram, nullptr, kTestKey));
        StunMessage answer;
        answer.type = static_cast<std::uint32_t>(StunMessageType::BindingResponse);
        answer.transactionId = request.transactionId;
        answer.mappedAddress = CVsInetAddress(0xCB007105, 41000);
        if (withChangedAddress) answer.changedAddress = CVsInetAddress(0xC6336402, 3479);
        return *BuildStunMessage(answer, kTestKey);
    }

    FakeNetwork network;
    StunRequestState probe;
    std::vector<Sent> sent;
    std::uint64_t now = 5000;
};

TEST_F(PortProbeTest, ServersTakeTurnsWithOneIdUntilTheProbeGivesUp) {
    network.servers = {CVsInetAddress(0xC6336401, 3478), CVsInetAddress(0xC6336409, 3478)};
    Start();
    EXPECT_TRUE(probe.active);
    for (int tick = 0; tick < 100 && probe.active; ++tick, now += 50) Poll();
    ASSERT_EQ(sent.size(), 10U);
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_TRUE(sent[i].destination.Equals(network.servers[i % 2])) << i;
        EXPECT_EQ(sent[i].socket, 7U);
        EXPECT_EQ(sent[i].datagram, sent[0].datagram) << "the same request, id and all";
    }
    EXPECT_TRUE(probe.failed);
    EXPECT_FALSE(probe.active);
    EXPECT_EQ(now, 5000U + 10 * 200 + 50)
        << "it gives up one interval after the tenth request (the loop steps past it once)";
}

TEST_F(PortProbeTest, NoSocketSendsNothingAndNeverFails) {
    network.servers = {CVsInetAddress(0xC6336401, 3478)};
    Start();
    for (int tick = 0; tick < 100; ++tick, now += 50) Poll(0);
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(probe.active);
    EXPECT_FALSE(probe.failed);
}

TEST_F(PortProbeTest, NoServerFailsAtTheFirstPoll) {
    Start();
    Poll();
    EXPECT_TRUE(probe.failed);
    EXPECT_TRUE(sent.empty());
}

TEST_F(PortProbeTest, TakesOnlyTheAnswerFromAServerOfTheList) {
    const CVsInetAddress server(0xC6336401, 3478);
    network.servers = {server};
    Start();
    Poll();
    const auto answer = Answer(false);
    EXPECT_FALSE(StunCheckBindingResponse(probe, CVsInetAddress(0xC6336477, 3478), answer, kTestKey));
    EXPECT_TRUE(probe.active);
    auto cut = answer;
    cut.pop_back();
    EXPECT_FALSE(StunCheckBindingResponse(probe, server, cut, kTestKey));
    EXPECT_TRUE(StunCheckBindingResponse(probe, server, answer, kTestKey))
        << "a single-address server's answer tells the port as well";
    EXPECT_EQ(probe.discoveredPort, 41000);
    EXPECT_FALSE(probe.active);
    EXPECT_FALSE(StunCheckBindingResponse(probe, server, answer, kTestKey)) << "the probe has ended";
}

// The probe is active while its servers are looked up, sends nothing meanwhile, and starts sending on the
// first poll after they come; a reset while waiting drops the answer.
TEST_F(PortProbeTest, WaitsForItsServersThenSendsAndAResetDropsTheAnswer) {
    const CVsInetAddress server(0xC6336401, 3478);
    network.servers = {server};
    network.holdAnswers = true;
    int known = 0;
    StunStartDiscovery(
        probe, testing::TestSettings(), {"stun.test", "", ""}, network,
        [&known](const StunRequestState& state) { known += static_cast<int>(state.servers.size()); });
    for (int tick = 0; tick < 100; ++tick, now += 50) Poll();
    EXPECT_TRUE(probe.active);
    EXPECT_TRUE(probe.IsLookingUpServers());
    EXPECT_FALSE(probe.failed) << "no server yet is not no server at all";
    EXPECT_TRUE(sent.empty());
    network.Answer();
    EXPECT_EQ(known, 1);
    Poll();
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_TRUE(sent[0].destination.Equals(server));
    EXPECT_TRUE(StunCheckBindingResponse(probe, server, Answer(), kTestKey));
    EXPECT_EQ(probe.discoveredPort, 41000);

    StunStartDiscovery(probe, testing::TestSettings(), {"stun.test", "", ""}, network,
                       [&known](const StunRequestState&) { ++known; });
    probe.Reset();
    network.Answer();
    EXPECT_EQ(known, 1) << "the answer went to nobody";
    EXPECT_TRUE(probe.servers.empty());
    EXPECT_FALSE(probe.active);
}

// The phone's own network answers numeric servers at once, with no name server and no worker.
TEST(SystemStunNetworkTest, NumericServersAreKnownAtOnce) {
    SystemStunNetwork network;
    AddressList found;
    bool answered = false;
    network.LookupServers({"192.0.2.9", "192.0.2.10:3000", ""}, [&](const AddressList& servers) {
        found = servers;
        answered = true;
    });
    ASSERT_TRUE(answered);
    ASSERT_EQ(found.size(), 2U);
    EXPECT_EQ(found[0].GetPort(), kStunPort);
    EXPECT_EQ(found[1].GetPort(), 3000);
}

TEST(StunServerLookup, NumericAddressesNeedNoNameServer) {
    const AddressList none;
    const AddressList one = LookupStunServer("192.0.2.9", none);
    ASSERT_EQ(one.size(), 1U);
    EXPECT_EQ(one[0].GetAddress(), 0xC0000209U);
    EXPECT_EQ(one[0].GetPort(), kStunPort);
    const AddressList both = LookupStunServers({"", "192.0.2.10:3000", "192.0.2.9"}, none);
    ASSERT_EQ(both.size(), 2U);
    EXPECT_EQ(both[0].GetAddress(), 0xC0000209U) << "the default host stands in for the primary";
    EXPECT_EQ(both[1].GetPort(), 3000);
    EXPECT_TRUE(LookupStunServers({}, none).empty());
}

}  // namespace
}  // namespace ringwell
