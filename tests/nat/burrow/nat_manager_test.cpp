#include "nat/burrow/nat_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "nat/burrow/burrow_test_server.h"
#include "nat/stun/derived_port.h"
#include "nat/stun/stun_fakes.h"

namespace ringwell {
namespace {

using testing::FakeNetwork;
using testing::kTestKey;
using testing::ScriptedServer;

class TableSettings final : public ISettingsReader {
  public:
    CVsString GetSetting(std::string_view key, std::string_view def) const override {
        const auto it = values.find(std::string(key));
        return it == values.end() ? CVsString(def) : CVsString(it->second);
    }
    std::int32_t GetSettingInt(std::string_view key, std::int32_t def) const override {
        const auto it = values.find(std::string(key));
        return it == values.end() ? def : std::stoi(it->second);
    }
    std::map<std::string, std::string> values;
};

class RecordingEvents final : public INatManagerEvents {
  public:
    void SetFirewallType(FirewallType type) override { types.push_back(type); }
    void OnBindingLifetime(std::uint32_t ms) override { lifetimes.push_back(ms); }
    void OnPublicAddressChanged() override { ++publicChanges; }
    void AppendDiagnosticText(const CVsString& text) override { diagnostics += text.str(); }
    void OnFirewallNotTunnelled() override { ++notTunnelled; }
    void OnSipChannelOpened(std::uint16_t port) override { sipPorts.push_back(port); }
    void OnRtpChannelOpened(LineId, std::uint16_t port) override { rtpPorts.push_back(port); }

    std::vector<FirewallType> types;
    std::vector<std::uint32_t> lifetimes;
    int publicChanges = 0;
    std::string diagnostics;
    int notTunnelled = 0;
    std::vector<std::uint16_t> sipPorts;
    std::vector<std::uint16_t> rtpPorts;
};

// Sockets whose fate the test decides: each Open is recorded, and the test reports it ready or closed.
class FakeSockets final : public IUdpSockets {
  public:
    struct Opened {
        std::uint32_t id;
        std::uint16_t port;
    };
    struct Sent {
        std::uint32_t socket;
        CVsInetAddress destination;
        std::vector<std::uint8_t> data;
    };
    std::uint32_t Open(const CVsInetAddress& local) override {
        opened.push_back({++lastId, local.GetPort()});
        return lastId;
    }
    void Send(std::uint32_t socket, const CVsInetAddress& destination,
              std::vector<std::uint8_t> data) override {
        sent.push_back({socket, destination, std::move(data)});
    }
    void Close(std::uint32_t socket) override { closed.push_back(socket); }

    std::vector<Opened> opened;
    std::vector<Sent> sent;
    std::vector<std::uint32_t> closed;
    std::uint32_t lastId = 0;
};

// The timer queue's ticks, handed straight to the manager.
class TimerForwarder final : public CVsSimpleComponent, public IVsNotify {
  public:
    TimerForwarder() { ExposeInterface<IVsNotify>(this); }
    std::int32_t Notify(std::uint32_t a, std::uint32_t b) override {
        return target ? target->Notify(a, b) : 0;
    }
    CTavBurrow* target = nullptr;
};

class NatManagerTest : public ::testing::Test {
  protected:
    NatManagerTest() {
        settings.values[std::string(kStunIntegrityKeyKey)] = std::string(kTestKey);
        network.servers = {server.primary};
    }
    ~NatManagerTest() override {
        if (manager) manager->OnStop(5);
    }

    void Make(CVsInetAddress local = CVsInetAddress(0xC0A8010A, 0)) {
        NatManagerServices services;
        services.settings = &settings;
        services.clock = &clock;
        services.timers = timers.get();
        services.timerTarget = forwarder.get();
        services.network = &network;
        services.events = &events;
        services.sockets = &sockets;
        services.stream = &tunnelStream;
        services.burrowPassword = [] { return CVsString("secret"); };
        services.lookupTunnelServers = [this](const CVsString& host) {
            lookups.push_back(host.str());
            return tunnelServers;
        };
        services.localAddress = [local] { return local; };
        services.publishNatAddress = [this](const CVsInetAddress& a) { published.push_back(a); };
        manager = MakeComponent<CTavBurrow>(std::move(services));
        forwarder->target = manager.get();
        manager->OnStart(1);
        manager->OnStart(2);
    }
    void SocketsReady() {
        for (const auto& o : sockets.opened) manager->OnUdpSocketReady(o.id);
    }
    // Moves the clock in 10 ms steps and runs the timer entries that fall due.
    void Advance(std::uint64_t milliseconds) {
        for (std::uint64_t t = 0; t < milliseconds; t += 10) {
            clock.Advance(10);
            timers->Process();
            AnswerSent();
        }
    }
    // The scripted server answers every request with the same mapping, so the path looks like a full cone.
    void AnswerSent() {
        while (answered < sockets.sent.size()) {
            const auto& s = sockets.sent[answered++];
            if (!answering) continue;
            testing::SentDatagram parsed{s.destination, {}, false};
            ASSERT_TRUE(ParseStunMessage(parsed.request, s.data, nullptr, kTestKey));
            auto [source, bytes] = server.Answer(parsed, testing::Reply::Same);
            manager->OnUdpDatagram(s.socket, source, bytes);
        }
    }

    TableSettings settings;
    ManualTickClock clock{100000};
    ComponentPtr<CVsTimerQueue> timers = MakeComponent<CVsTimerQueue>(clock);
    ComponentPtr<TimerForwarder> forwarder = MakeComponent<TimerForwarder>();
    FakeNetwork network;
    RecordingEvents events;
    FakeSockets sockets;
    ScriptedServer server;
    std::vector<CVsInetAddress> published;
    ComponentPtr<CTavBurrow> manager;
    std::size_t answered = 0;
    bool answering = true;
    testing::FakeStream tunnelStream;
    AddressList tunnelServers;
    std::vector<std::string> lookups;
};

TEST_F(NatManagerTest, SocketsTakeTheDerivedPorts) {
    Make();
    ASSERT_EQ(sockets.opened.size(), 2U);
    EXPECT_EQ(sockets.opened[0].port, DerivePortFromAddress(0xC0A8010A, 1));
    EXPECT_EQ(sockets.opened[1].port, DerivePortFromAddress(0xC0A8010A, 16));
    EXPECT_EQ(manager->GetTimerInterval(), CTavBurrow::kTimerIntervalMs);
}

TEST_F(NatManagerTest, WithoutServersNothingIsSentAndNotDiscoveredComesWithinATenthOfASecond) {
    network.servers.clear();
    Make();
    SocketsReady();
    manager->RestartNatDetection();
    Advance(100);
    EXPECT_EQ(events.types, std::vector<FirewallType>{FirewallType::NotDiscovered});
    Advance(30000);
    EXPECT_TRUE(sockets.sent.empty());
    EXPECT_EQ(events.notTunnelled, 1);
    ASSERT_EQ(published.size(), 1U);
    EXPECT_EQ(published[0].GetAddress(), 0xC0A8010AU) << "no public address: the local one is shown";
    EXPECT_EQ(published[0].GetPort(), 0);
}

TEST_F(NatManagerTest, WithoutALocalAddressTheForcedTypeOrNotDiscoveredIsStillReported) {
    const std::pair<const char*, FirewallType> cases[] = {{"-1", FirewallType::NotDiscovered},
                                                          {"3", FirewallType::PortRestrictedConeNat},
                                                          {"15", FirewallType::NotDiscovered}};
    for (const auto& [forced, expected] : cases) {
        settings.values[std::string(kForceFirewallTypeKey)] = forced;
        events = RecordingEvents();
        Make(CVsInetAddress());
        EXPECT_TRUE(sockets.opened.empty());
        manager->RestartNatDetection();
        EXPECT_EQ(events.types, std::vector<FirewallType>{expected}) << forced;
        manager->OnStop(5);
        manager.reset();
    }
}

TEST_F(NatManagerTest, ElevenFailedOpeningsMoveBothPortsUpByOne) {
    Make();
    const std::uint16_t first = sockets.opened[0].port;
    const std::uint16_t second = sockets.opened[1].port;
    // Fails the pair opened last through one of its sockets, and lets the pause before the next pass.
    const auto failOnce = [this](std::size_t which) {
        const std::size_t before = sockets.opened.size();
        manager->OnUdpSocketClosed(sockets.opened[before - 2 + which].id);
        EXPECT_EQ(sockets.opened.size(), before) << "both wait half a second";
        Advance(CTavBurrow::kUdpReopenDelayMs);
        ASSERT_EQ(sockets.opened.size(), before + 2);
    };
    for (std::size_t i = 0; i < 10; ++i) failOnce(i % 2);
    EXPECT_EQ(sockets.opened.back().port, second) << "ten failures keep the ports";
    EXPECT_EQ(sockets.opened[sockets.opened.size() - 2].port, first);
    failOnce(0);
    EXPECT_EQ(sockets.opened[sockets.opened.size() - 2].port, first + 1);
    EXPECT_EQ(sockets.opened.back().port, second + 1);
    EXPECT_EQ(manager->GetLocalUdpAddress(0).GetPort(), first + 1);
    // The closed pair is not used any more; the new one is.
    EXPECT_TRUE(std::count(sockets.closed.begin(), sockets.closed.end(), sockets.opened[0].id) == 1);
    manager->OnUdpSocketReady(sockets.opened[sockets.opened.size() - 2].id);
    EXPECT_TRUE(manager->IsUdpReady());

    // A success clears the count: ten more failures keep the ports again.
    for (std::size_t i = 0; i < 10; ++i) failOnce(1);
    EXPECT_EQ(sockets.opened.back().port, second + 1);

    // When no port can be had at all, detection reports what it can without sockets.
    Make();
    manager->RestartNatDetection();
    for (std::uint32_t i = 0; events.types.empty() && i < 2000; ++i) {
        manager->OnUdpSocketClosed(sockets.opened.back().id);
        Advance(CTavBurrow::kUdpReopenDelayMs);
    }
    EXPECT_EQ(events.types, std::vector<FirewallType>{FirewallType::NotDiscovered});
}

TEST_F(NatManagerTest, DetectsThroughItsSocketsAndTellsTheOtherManagers) {
    Make();
    // The NAT keeps the port: a full cone.
    server.mapped.SetPort(manager->GetLocalUdpAddress(0).GetPort());
    manager->RestartNatDetection();
    Advance(500);
    EXPECT_TRUE(sockets.sent.empty()) << "requests wait for the sockets";
    SocketsReady();
    for (int i = 0; i < 200 && events.types.empty(); ++i) Advance(10);
    ASSERT_EQ(events.types, std::vector<FirewallType>{FirewallType::FullConeNat});
    EXPECT_TRUE(manager->GetPublicAddress().Equals(server.mapped));
    ASSERT_FALSE(published.empty());
    EXPECT_EQ(published.back().GetAddress(), server.mapped.GetAddress());
    EXPECT_EQ(published.back().GetPort(), 0);
    EXPECT_EQ(events.diagnostics, "Full cone NAT\r\n\r\n");
    for (const auto& s : sockets.sent) EXPECT_EQ(s.socket, sockets.opened[0].id);

    // The binding cycle: a keep-alive, then the first lifetime probe from the second socket.
    Advance(3000);
    ASSERT_FALSE(events.lifetimes.empty());
    EXPECT_EQ(events.lifetimes[0], 1000U);
    EXPECT_EQ(manager->GetBindingLifetime(), events.lifetimes.back());
    EXPECT_TRUE(std::any_of(sockets.sent.begin(), sockets.sent.end(),
                            [this](const auto& s) { return s.socket == sockets.opened[1].id; }));

    // The same decision again changes nothing and shows nothing.
    const std::string shown = events.diagnostics;
    manager->AutoDetectNetworkSettings(FirewallType::FullConeNat);
    EXPECT_EQ(events.types.size(), 1U);
    EXPECT_EQ(events.diagnostics, shown);
}

// A STUN server whose name takes its time: the detection waits for it while the thread answers the rest,
// then goes on; a stop while waiting leaves the answer nothing to start.
TEST_F(NatManagerTest, DetectionWaitsForItsServersWhileTheRestGoesOn) {
    network.holdAnswers = true;
    Make();
    SocketsReady();
    server.mapped.SetPort(manager->GetLocalUdpAddress(0).GetPort());
    manager->RestartNatDetection();
    manager->OpenSipChannel();
    Advance(3000);
    EXPECT_EQ(events.sipPorts, std::vector<std::uint16_t>{0}) << "the channel is answered meanwhile";
    EXPECT_TRUE(sockets.sent.empty());
    EXPECT_TRUE(events.types.empty());
    network.Answer();
    for (int i = 0; i < 200 && events.types.empty(); ++i) Advance(10);
    EXPECT_EQ(events.types, std::vector<FirewallType>{FirewallType::FullConeNat});

    manager->OnStop(5);
    events = RecordingEvents();
    Make();
    SocketsReady();
    manager->RestartNatDetection();
    manager->OnStop(5);
    const std::size_t sent = sockets.sent.size();
    network.Answer();
    Advance(1000);
    EXPECT_TRUE(events.types.empty());
    EXPECT_EQ(sockets.sent.size(), sent);
}

TEST_F(NatManagerTest, ForcedTypeAndAFixedNatAddress) {
    settings.values[std::string(kForceFirewallTypeKey)] = "4";
    settings.values[std::string(kAutoDetectNetworkSettingsKey)] = "0";
    settings.values[std::string(kNatFirewallAddressKey)] = "203.0.113.99";
    Make();
    SocketsReady();
    manager->RestartNatDetection();
    Advance(200);
    ASSERT_EQ(events.types, std::vector<FirewallType>{FirewallType::SymmetricNat});
    EXPECT_EQ(events.diagnostics, "NAT firewall type discovered is forced.\r\n\r\nSymmetric NAT\r\n\r\n");
    EXPECT_EQ(published.back().GetAddress(), 0xCB007163U);
}

TEST_F(NatManagerTest, ChannelsWithoutATunnelAreAnsweredWithNone) {
    Make();
    manager->OpenSipChannel();
    manager->OpenRtpChannel(LineId(1));
    EXPECT_TRUE(events.sipPorts.empty())
        << "a refusal is answered after a pause, so asking again cannot spin";
    Advance(200);
    EXPECT_EQ(events.sipPorts, std::vector<std::uint16_t>{0});
    EXPECT_EQ(events.rtpPorts, std::vector<std::uint16_t>{0});
}

TEST_F(NatManagerTest, StoppedManagerIgnoresEverything) {
    Make();
    SocketsReady();
    manager->OnStop(5);
    EXPECT_EQ(sockets.closed.size(), 2U);
    manager->RestartNatDetection();
    Advance(1000);
    EXPECT_TRUE(events.types.empty());
    EXPECT_TRUE(sockets.sent.empty());
}

TEST_F(NatManagerTest, AForcedTunnelTypeWithoutAServerSaysSo) {
    settings.values[std::string(kForceFirewallTypeKey)] = "8";
    Make();
    SocketsReady();
    manager->RestartNatDetection();
    Advance(200);
    ASSERT_EQ(events.types, std::vector<FirewallType>{FirewallType::BurrowWithoutRtp});
    EXPECT_NE(events.diagnostics.find("Burrow is disabled since an Burrow server could not be located."),
              std::string::npos);
    EXPECT_TRUE(tunnelStream.connects.empty());
}

TEST_F(NatManagerTest, ATunnelledDecisionConnectsAndAFailedLookupIsRepeated) {
    settings.values[std::string(kForceFirewallTypeKey)] = "4";
    settings.values[std::string(kBurrowHostKey)] = "tunnel.example";
    Make();
    SocketsReady();
    EXPECT_EQ(lookups, std::vector<std::string>{"tunnel.example"});
    manager->RestartNatDetection();
    Advance(200);
    EXPECT_EQ(events.types.back(), FirewallType::SymmetricNat) << "no server: the tunnel is not chosen";

    // The servers answer at last: the next look-up finds them and the decision is made again.
    tunnelServers = {CVsInetAddress(0x7F000001, 13838)};
    Advance(60000);
    EXPECT_EQ(lookups.size(), 2U);
    EXPECT_EQ(events.types.back(), FirewallType::BurrowWithRtp);
    ASSERT_EQ(tunnelStream.connects.size(), 1U);
    EXPECT_TRUE(tunnelStream.connects[0].Equals(tunnelServers[0]));

    manager->GetStreamEvents().OnStreamConnected(tunnelStream.lastId);
    const auto frames = tunnelStream.Take(tunnelStream.lastId);
    ASSERT_EQ(frames.size(), 2U);
    EXPECT_EQ(frames[1].As<CBurrowLogin>().host.str(), "tunnel.example");
    Advance(120000);
    EXPECT_EQ(lookups.size(), 2U) << "servers once found are not looked up again";
}

// A changed host reaches the running client: it looks the new host up, leaves the old server and logs in
// at the new one. Settings that did not change leave the connection alone.
TEST_F(NatManagerTest, AChangedHostMovesTheTunnelWithoutARestart) {
    settings.values[std::string(kForceFirewallTypeKey)] = "4";
    settings.values[std::string(kBurrowHostKey)] = "old.example";
    tunnelServers = {CVsInetAddress(0x7F000001, 13838)};
    Make();
    SocketsReady();
    manager->RestartNatDetection();
    Advance(200);
    ASSERT_EQ(events.types.back(), FirewallType::BurrowWithRtp);
    ASSERT_EQ(tunnelStream.connects.size(), 1U);
    const std::uint32_t oldStream = tunnelStream.lastId;
    manager->GetStreamEvents().OnStreamConnected(oldStream);

    manager->LookupBurrowServer();
    EXPECT_EQ(lookups.size(), 1U) << "nothing changed: nothing is looked up";
    EXPECT_EQ(tunnelStream.connects.size(), 1U);

    settings.values[std::string(kBurrowHostKey)] = "new.example";
    tunnelServers = {CVsInetAddress(0x7F000002, 13838)};
    manager->LookupBurrowServer();
    EXPECT_EQ(lookups.back(), "new.example");
    EXPECT_EQ(events.types.back(), FirewallType::BurrowWithRtp);
    // The old server gets a moment's grace before the new one is knocked at.
    Advance(3000);
    ASSERT_EQ(tunnelStream.connects.size(), 2U);
    EXPECT_TRUE(tunnelStream.connects[1].Equals(tunnelServers[0]));
    EXPECT_NE(std::find(tunnelStream.closed.begin(), tunnelStream.closed.end(), oldStream),
              tunnelStream.closed.end())
        << "the old server's connection is dropped";
    manager->GetStreamEvents().OnStreamConnected(tunnelStream.lastId);
    const auto frames = tunnelStream.Take(tunnelStream.lastId);
    ASSERT_EQ(frames.size(), 2U);
    EXPECT_EQ(frames[1].As<CBurrowLogin>().host.str(), "new.example");
}

}  // namespace
}  // namespace ringwell
