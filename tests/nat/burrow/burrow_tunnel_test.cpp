#include "nat/burrow/burrow_tunnel.h"

#include <gtest/gtest.h>

#include "nat/burrow/burrow_test_server.h"

namespace ringwell {
namespace {

using testing::BufferOf;
using testing::Bytes;
using testing::ClientFrame;
using testing::ServerFrame;

const CVsInetAddress kServer(0xC0000201, 13838);
constexpr std::uint16_t kServerUdpPort = 13839;
constexpr std::uint32_t kRelayAddress = 0xC6336401;

std::vector<std::uint32_t> Types(const std::vector<ClientFrame>& frames) {
    std::vector<std::uint32_t> types;
    for (const auto& f : frames) types.push_back(f.type);
    return types;
}

Bytes BytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

class BurrowTunnelTest : public ::testing::Test {
  protected:
    BurrowTunnelTest() { Make(); }

    void Make() {
        BurrowTunnelServices s;
        s.stream = &stream;
        s.events = &events;
        s.clock = &clock;
        s.sendUdp = [this](const CVsInetAddress& destination, Bytes frame) {
            udp.emplace_back(destination, std::move(frame));
        };
        s.delay = [this](std::uint32_t ms, std::function<void()> work) { delays.Add(ms, std::move(work)); };
        s.userName = [this] { return CVsString(user); };
        s.password = [this] { return CVsString(password); };
        tunnel = std::make_unique<BurrowTunnel>(std::move(s));
        tunnel->SetServers("tunnel.example", {kServer});
        tunnel->SetWanted(true);
    }

    // Moves the clock in 100 ms steps, running the delays and, every `tick` ms, the manager's tick.
    void Advance(std::uint64_t ms, std::uint64_t tick = 5000) {
        for (std::uint64_t t = 100; t <= ms; t += 100) {
            clock.Advance(100);
            delays.RunDue();
            if (t % tick == 0) tunnel->OnTick();
        }
    }

    std::uint32_t Connect() {
        const std::size_t attempts = stream.connects.size();
        tunnel->Reconnect();
        // A connection that was up gets a pause before the next attempt.
        if (stream.connects.size() == attempts) Advance(500);
        EXPECT_EQ(stream.connects.size(), attempts + 1);
        current = stream.lastId;
        serverSequence = 0;
        tunnel->OnStreamConnected(current);
        return current;
    }

    void Feed(const IVsFrameMessage& m, std::uint32_t cipher = 0, std::string_view key = {}) {
        tunnel->OnStreamData(current, ServerFrame(m, ++serverSequence, cipher, key));
    }

    std::vector<ClientFrame> Sent() { return stream.Take(current); }

    // Runs the login up to the server's proof; returns the client's login request.
    CBurrowLogin StartLogin(std::uint32_t algorithm) {
        Connect();
        const auto frames = Sent();
        EXPECT_EQ(Types(frames), (std::vector<std::uint32_t>{2, 200}));
        EXPECT_EQ(frames[0].sequence, 2U) << "the first frame of a connection carries 2";
        CBurrowLogin login = frames.at(1).As<CBurrowLogin>();
        loginNonce = testing::RecordingTunnelEvents::ToBytes(login.nonce);
        CBurrowVersion hello;
        hello.firstFlag = 1;
        Feed(hello);
        CBurrowAuthChallenge challenge;
        challenge.algorithm = algorithm;
        challenge.nonce = BufferOf("server-nonce");
        Feed(challenge);
        return login;
    }

    void LogIn(std::uint32_t algorithm = 1, std::string_view keyText = {},
               std::uint16_t udpPort = kServerUdpPort) {
        StartLogin(algorithm);
        const auto answer = Sent();
        ASSERT_EQ(Types(answer), std::vector<std::uint32_t>{100});
        CBurrowAuthProof proof;
        proof.digest = BufferOf(BurrowDigest(algorithm, loginNonce, password));
        proof.text = CVsString(keyText);
        Feed(proof);
        ASSERT_EQ(Types(Sent()), std::vector<std::uint32_t>{201});
        CBurrowLoginAccepted accepted;
        accepted.loginValue = kRelayAddress;
        accepted.udpPort = udpPort;
        Feed(accepted);
        ASSERT_EQ(tunnel->GetState(), BurrowState::LoggedIn);
    }

    std::uint16_t OpenSip(std::uint16_t id = 5060) {
        tunnel->OpenSipChannel();
        EXPECT_EQ(Types(Sent()), std::vector<std::uint32_t>{202});
        CBurrowChannelAnswer answer;
        answer.kind = kSipChannelKind;
        answer.channel = id;
        Feed(answer);
        return id;
    }

    bool Dropped() const { return tunnel->GetState() == BurrowState::Disconnected; }

    ManualTickClock clock{1000000};
    testing::DelayQueue delays{clock};
    testing::FakeStream stream;
    testing::RecordingTunnelEvents events;
    std::vector<std::pair<CVsInetAddress, Bytes>> udp;
    std::string user = "alice";
    std::string password = "secret";
    std::unique_ptr<BurrowTunnel> tunnel;
    std::uint32_t current = 0;
    std::uint32_t serverSequence = 0;
    Bytes loginNonce;
};

TEST_F(BurrowTunnelTest, LogsInWithEitherDigestAndDerivesTheReceivingKey) {
    for (const std::uint32_t algorithm : {1U, 6U}) {
        events = {};
        const CBurrowLogin login = StartLogin(algorithm);
        EXPECT_EQ(login.hasCredentials, 1U);
        EXPECT_EQ(login.userName.str(), "alice");
        EXPECT_EQ(login.host.str(), "tunnel.example");
        EXPECT_EQ(login.algorithm, 1U) << "the client asks for MD5";
        EXPECT_EQ(loginNonce.size(), 32U);

        const auto answer = Sent().at(0).As<CBurrowAuthProof>();
        EXPECT_EQ(testing::RecordingTunnelEvents::ToBytes(answer.digest),
                  BurrowDigest(algorithm, BytesOf("server-nonce"), "secret"));
        EXPECT_EQ(answer.text.view().size(), 32U) << "a fresh client nonce";

        CBurrowAuthProof proof;
        proof.digest = BufferOf(BurrowDigest(1, loginNonce, password));
        proof.text = "key-text";
        Feed(proof);
        EXPECT_EQ(tunnel->GetReceivingKey(), BurrowDigestText(1, BytesOf("key-text"), "secret"));
        EXPECT_EQ(Types(Sent()), std::vector<std::uint32_t>{201});
        CBurrowLoginAccepted accepted;
        accepted.loginValue = kRelayAddress;
        accepted.freshSession = 1;
        Feed(accepted);
        EXPECT_EQ(tunnel->GetState(), BurrowState::LoggedIn);
        EXPECT_EQ(events.logins, (std::vector<std::pair<std::uint32_t, bool>>{{kRelayAddress, true}}));
        EXPECT_EQ(events.states, std::vector<std::uint32_t>{1});
    }
}

TEST_F(BurrowTunnelTest, WithoutAnAccountNoProofIsAskedOrChecked) {
    user.clear();
    const CBurrowLogin login = StartLogin(0);
    EXPECT_EQ(login.hasCredentials, 0U);
    EXPECT_EQ(login.algorithm, 0U);
    const auto answer = Sent().at(0).As<CBurrowAuthProof>();
    EXPECT_TRUE(answer.digest.empty());
    EXPECT_TRUE(answer.text.IsEmpty());
    CBurrowAuthProof proof;
    proof.digest = BufferOf("anything");
    Feed(proof);
    EXPECT_EQ(Types(Sent()), std::vector<std::uint32_t>{201});
    EXPECT_TRUE(tunnel->GetReceivingKey().IsEmpty());
}

TEST_F(BurrowTunnelTest, ProofsThatDoNotShowThePasswordAreRefused) {
    const std::string untrusted =
        "Burrow login failure: Client cannot authenticate server as trusted\r\n\r\n";
    struct Case {
        const char* name;
        std::function<Bytes(const Bytes& nonce)> proof;
    };
    const Case cases[] = {
        {"wrong password", [](const Bytes& n) { return BurrowDigest(1, n, "guess"); }},
        {"SHA-1 length for MD5", [](const Bytes& n) { return BurrowDigest(6, n, "secret"); }},
        {"cut short",
         [](const Bytes& n) {
             auto d = BurrowDigest(1, n, "secret");
             d.pop_back();
             return d;
         }},
        {"empty", [](const Bytes&) { return Bytes{}; }},
    };
    for (const auto& c : cases) {
        events = {};
        StartLogin(1);
        Sent();
        CBurrowAuthProof proof;
        proof.digest = BufferOf(c.proof(loginNonce));
        proof.text = "key-text";
        Feed(proof);
        EXPECT_EQ(events.diagnostics, untrusted) << c.name;
        EXPECT_TRUE(Sent().empty()) << c.name << ": no acceptance";
        EXPECT_NE(tunnel->GetStream(), current) << c.name << ": the connection is dropped";
        EXPECT_TRUE(tunnel->GetReceivingKey().IsEmpty()) << c.name;
    }
}

TEST_F(BurrowTunnelTest, AServerThatReflectsOurNonceAsItsChallengeIsRefused) {
    Connect();
    const auto frames = Sent();
    const Bytes nonce = testing::RecordingTunnelEvents::ToBytes(frames.at(1).As<CBurrowLogin>().nonce);
    Feed(CBurrowVersion());
    CBurrowAuthChallenge challenge;
    challenge.algorithm = 1;
    challenge.nonce = BufferOf(nonce);
    Feed(challenge);
    EXPECT_TRUE(Sent().empty()) << "the answer would be the very proof the server owes us";
    EXPECT_NE(tunnel->GetStream(), current);
    EXPECT_NE(events.diagnostics.find("cannot authenticate server"), std::string::npos);
}

TEST_F(BurrowTunnelTest, ChallengesTheClientCannotAnswerEndTheLogin) {
    StartLogin(2);
    EXPECT_EQ(events.diagnostics,
              "Burrow login failure: Client does not support an alternative algorithm than MD5 or SHA1 "
              "authentication\r\n\r\n");
    EXPECT_NE(tunnel->GetStream(), current);

    events = {};
    Connect();
    Feed(CBurrowVersion());
    CBurrowAuthChallenge empty;
    empty.algorithm = 1;
    Feed(empty);
    EXPECT_NE(tunnel->GetStream(), current);
    EXPECT_TRUE(events.diagnostics.empty()) << "an empty nonce drops the connection without a text";
}

TEST_F(BurrowTunnelTest, LoginMessagesOutOfTurnDropTheConnection) {
    Connect();
    CBurrowLoginAccepted early;
    Feed(early);
    EXPECT_NE(tunnel->GetStream(), current);
    EXPECT_TRUE(events.logins.empty());
}

TEST_F(BurrowTunnelTest, MalformedFramesEndTheConnection) {
    auto replay = [this] {
        const Bytes frame = ServerFrame(CBurrowKeepAlive(), 77);
        tunnel->OnStreamData(current, frame);
        tunnel->OnStreamData(current, frame);
    };
    auto unknownType = [this] {
        CBurrowDownstreamEcho echo;  // only ever sent on UDP
        Feed(echo);
    };
    auto unknownId = [this] {
        Bytes frame = ServerFrame(CBurrowKeepAlive(), 5);
        frame[2] = 0x03;  // type 999, which no server sends
        frame[3] = 0xE7;
        tunnel->OnStreamData(current, frame);
    };
    auto truncated = [this] {
        Bytes frame = ServerFrame(CBurrowChannelAnswer(), 5);
        frame.resize(frame.size() - 1);
        frame[7] = static_cast<std::uint8_t>(frame[7] - 1);  // a whole frame whose fields are cut
        tunnel->OnStreamData(current, frame);
    };
    auto badMarker = [this] {
        Bytes frame = ServerFrame(CBurrowKeepAlive(), 5);
        frame[8] ^= 0xFF;
        tunnel->OnStreamData(current, frame);
    };
    auto hugeLength = [this] {
        // Refused at its header: the client does not wait for 4 GB to arrive.
        tunnel->OnStreamData(current, Bytes{0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xF0});
    };
    auto undecryptable = [this] {
        Bytes frame = ServerFrame(CBurrowKeepAlive(), 5, 3, "key");
        frame[8 + 3] = 9;  // an unknown cipher id
        tunnel->OnStreamData(current, frame);
    };
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"replayed", replay},
        {"unknown on TCP", unknownType},
        {"unknown type", unknownId},
        {"truncated", truncated},
        {"bad marker", badMarker},
        {"huge length", hugeLength},
        {"undecryptable", undecryptable},
    };
    for (const auto& [name, feed] : cases) {
        LogIn();
        feed();
        EXPECT_TRUE(Dropped()) << name;
        EXPECT_NE(tunnel->GetStream(), current) << name;
    }
}

TEST_F(BurrowTunnelTest, HalfAFrameWaitsForTheRest) {
    LogIn();
    OpenSip();
    CBurrowChannelData data;
    data.channel = 5060;
    data.datagram = BufferOf("INVITE");
    Bytes bytes = ServerFrame(data, ++serverSequence);
    const Bytes second = ServerFrame(data, ++serverSequence);
    bytes.insert(bytes.end(), second.begin(), second.begin() + 10);
    tunnel->OnStreamData(current, bytes);
    EXPECT_EQ(events.sipData.size(), 1U);
    tunnel->OnStreamData(current, Bytes(second.begin() + 10, second.end()));
    ASSERT_EQ(events.sipData.size(), 2U);
    EXPECT_EQ(events.sipData[1].data, BytesOf("INVITE"));
}

TEST_F(BurrowTunnelTest, FramesSealedWithEachCipherAreOpenedWithTheReceivingKey) {
    for (const std::uint32_t cipher : {2U, 3U, 4U, 5U}) {
        events = {};
        LogIn(1, "key-text");
        OpenSip();
        const std::string key = tunnel->GetReceivingKey().str();
        CBurrowChannelData data;
        data.channel = 5060;
        data.address = 0x0A000001;
        data.port = 5060;
        data.datagram = BufferOf("REGISTER");
        Feed(data, cipher, key);
        ASSERT_EQ(events.sipData.size(), 1U) << cipher;
        EXPECT_EQ(events.sipData[0].data, BytesOf("REGISTER"));

        // A frame sealed under another key does not open; a plain one after a sealed one is refused.
        Feed(CBurrowKeepAlive());
        EXPECT_TRUE(Dropped()) << cipher << ": plain after sealed";
    }
    LogIn(1, "key-text");
    Feed(CBurrowKeepAlive(), 3, "not the key");
    EXPECT_TRUE(Dropped());
}

TEST_F(BurrowTunnelTest, JunkOnTheUdpPathNeitherSealsNorEndsTheConnection) {
    LogIn(1, "key-text");
    OpenSip();
    const std::string key = tunnel->GetReceivingKey().str();
    // Sealed-looking junk, a replay and a wrong type are dropped one by one.
    Bytes junk = ServerFrame(CBurrowKeepAlive(), 900);
    junk[0] |= 0x80;
    tunnel->OnUdpFrame(junk);
    CBurrowChannelData data;
    data.channel = 5060;
    data.datagram = BufferOf("OPTIONS");
    const Bytes good = ServerFrame(data, 901);
    tunnel->OnUdpFrame(good);
    tunnel->OnUdpFrame(good);
    tunnel->OnUdpFrame(ServerFrame(CBurrowUdpProbeSeen(), 902));
    EXPECT_EQ(tunnel->GetState(), BurrowState::LoggedIn);
    EXPECT_EQ(events.sipData.size(), 1U) << "the replay is dropped";
    // Plain TCP frames are still welcome: the junk did not bind the connection to seals.
    Feed(data);
    EXPECT_EQ(tunnel->GetState(), BurrowState::LoggedIn);
    EXPECT_EQ(events.sipData.size(), 2U);
    (void)key;
}

TEST_F(BurrowTunnelTest, ProbesConfirmTheUdpPathAndChannelDataMovesToIt) {
    LogIn();
    OpenSip();
    Advance(5000);
    ASSERT_EQ(udp.size(), 1U) << "a probe, which is also the UDP path's keep-alive";
    EXPECT_EQ(udp[0].first.GetPort(), kServerUdpPort);
    const ClientFrame probe = testing::SplitFrames(udp[0].second).at(0);
    const Guid up = probe.As<CBurrowUdpProbe>().probe;
    Sent();

    CBurrowUdpProbeSeen seen;
    seen.first = 0x01020304;
    seen.second = 0x0506;
    seen.probe = up;
    seen.probe.bytes[15] ^= 1;
    Feed(seen);
    EXPECT_FALSE(tunnel->IsUdpUp()) << "another identifier confirms nothing";
    EXPECT_TRUE(Sent().empty());
    seen.probe = up;
    Feed(seen);
    EXPECT_TRUE(tunnel->IsUdpUp());
    const auto reply = Sent().at(0).As<CBurrowUdpProbeSeenReply>();
    EXPECT_EQ(reply.first, 0x01020304U);
    EXPECT_EQ(reply.second, 0x0506);

    udp.clear();
    tunnel->SendChannelData(5060, Ipv4Address{0x0A000001}, 5060, BufferOf("BYE"));
    ASSERT_EQ(udp.size(), 1U);
    const auto sent = testing::SplitFrames(udp[0].second).at(0).As<CBurrowSendData>();
    EXPECT_EQ(sent.address, 0x0A000001U);

    // The downward path: a 208 over TCP, the server's echo over UDP, our 209 over TCP.
    Advance(5000);
    const auto frames = Sent();
    ASSERT_FALSE(frames.empty());
    ASSERT_EQ(frames[0].type, CBurrowTcpProbe::kTypeId);
    CBurrowDownstreamEcho echo;
    echo.probe = frames[0].As<CBurrowTcpProbe>().probe;
    tunnel->OnUdpFrame(ServerFrame(echo, 500));
    EXPECT_TRUE(tunnel->IsUdpDown());
    EXPECT_EQ(Types(Sent()), std::vector<std::uint32_t>{209});
}

TEST_F(BurrowTunnelTest, TenUnansweredProbesAndChannelDataStaysOnTcp) {
    LogIn();
    OpenSip();
    for (int i = 0; i < 8; ++i) {
        Advance(10000, 1000);
        Feed(CBurrowKeepAlive());
    }
    std::size_t probes = 0;
    for (const auto& [to, frame] : udp) probes += testing::SplitFrames(frame).at(0).type == 206 ? 1U : 0U;
    EXPECT_EQ(probes, 10U);
    Sent();
    tunnel->SendChannelData(5060, Ipv4Address{1}, 1, BufferOf("x"));
    EXPECT_EQ(Types(Sent()), std::vector<std::uint32_t>{205});
}

TEST_F(BurrowTunnelTest, WithoutAServerUdpPortNothingGoesToUdp) {
    LogIn(1, {}, 0);
    Advance(60000);
    EXPECT_TRUE(udp.empty()) << "no keep-alive to port 0";
    EXPECT_FALSE(Sent().empty()) << "the TCP keep-alives go on";
}

TEST_F(BurrowTunnelTest, KeepAlivesFollowTheBindingLifetime) {
    const std::pair<std::uint32_t, std::uint64_t> cases[] = {{120000, 40000}, {60000, 30000}};
    for (const auto& [lifetime, gap] : cases) {
        LogIn();
        tunnel->SetBindingLifetime(lifetime);
        udp.clear();
        // Ticks every 100 ms; the server speaks now and then so that the connection stays.
        std::vector<std::uint64_t> udpKeepAlives;
        std::uint64_t tcpKeepAlives = 0;
        for (std::uint64_t t = 100; t <= 4 * gap; t += 100) {
            Advance(100, 100);
            if (t % 10000 == 0) Feed(CBurrowKeepAlive());
            for (const auto& [to, frame] : udp)
                if (testing::SplitFrames(frame).at(0).type == CBurrowKeepAlive::kTypeId)
                    udpKeepAlives.push_back(t);
            udp.clear();
            for (const auto& f : Sent()) tcpKeepAlives += f.type == CBurrowKeepAlive::kTypeId ? 1U : 0U;
        }
        ASSERT_GE(udpKeepAlives.size(), 3U) << lifetime;
        EXPECT_EQ(udpKeepAlives[2] - udpKeepAlives[1], gap + 100)
            << lifetime << ": the first tick more than the gap after";
        EXPECT_EQ(tcpKeepAlives, 4 * gap / 30000) << lifetime << ": every 30 s after the last send";
    }
}

TEST_F(BurrowTunnelTest, SilenceOfFortyFiveSecondsReconnects) {
    LogIn();
    const std::uint32_t first = current;
    Advance(45000);
    EXPECT_EQ(tunnel->GetStream(), first);
    Advance(5000);
    EXPECT_NE(tunnel->GetStream(), first);
}

TEST_F(BurrowTunnelTest, OwnClosesAreNotTakenForLostConnections) {
    LogIn();
    const std::uint32_t first = current;
    tunnel->Reconnect();
    EXPECT_EQ(stream.closed, std::vector<std::uint32_t>{first});
    EXPECT_EQ(stream.connects.size(), 1U) << "the pause is a timer, not a wait on this thread";
    Advance(1000);
    ASSERT_EQ(stream.connects.size(), 2U) << "the next attempt after half a second";
    const std::uint32_t second = tunnel->GetStream();
    tunnel->OnStreamClosed(first);
    tunnel->OnStreamData(first, ServerFrame(CBurrowKeepAlive(), 1));
    Advance(10000);
    EXPECT_EQ(tunnel->GetStream(), second) << "events of the old connection change nothing";
    EXPECT_EQ(stream.connects.size(), 2U);

    // The server closing the current one: the next attempt waits two seconds, on a timer.
    tunnel->OnStreamClosed(second);
    EXPECT_EQ(tunnel->GetStream(), 0U);
    Advance(1900);
    EXPECT_EQ(stream.connects.size(), 2U);
    Advance(200);
    EXPECT_EQ(stream.connects.size(), 3U);
}

TEST_F(BurrowTunnelTest, ADisconnectEndsTheConnectionAndFramesBehindItAreNotRead) {
    const struct {
        std::uint32_t status;
        const char* reason;
        std::string text;
        std::uint64_t wait;
    } cases[] = {
        {200, "done", "", 500},
        {101, "moved", "", 500},
        {150, "bad user", "Burrow login failure: bad user\r\n\r\n", 500},
        {0x80000000U | 401, "later", "Burrow disconnect failure: later\r\n\r\n", 5500},
    };
    for (const auto& c : cases) {
        events = {};
        LogIn();
        OpenSip();
        const std::size_t connects = stream.connects.size();
        CBurrowDisconnect bye;
        bye.status = c.status;
        bye.reason = CVsString(c.reason);
        CBurrowChannelData data;
        data.channel = 5060;
        Bytes bytes = ServerFrame(bye, ++serverSequence);
        const Bytes after = ServerFrame(data, ++serverSequence);
        bytes.insert(bytes.end(), after.begin(), after.end());
        tunnel->OnStreamData(current, bytes);
        EXPECT_EQ(events.diagnostics, c.text) << c.status;
        EXPECT_TRUE(events.sipData.empty()) << c.status << ": the stream is not read past a reconnect";
        EXPECT_TRUE(Dropped());
        Advance(c.wait - 100);
        EXPECT_EQ(stream.connects.size(), connects) << c.status;
        Advance(200);
        EXPECT_EQ(stream.connects.size(), connects + 1) << c.status;
    }
}

TEST_F(BurrowTunnelTest, StoppingSaysGoodbyeAndConnectsNoMore) {
    LogIn();
    tunnel->Stop();
    const auto frames = Sent();
    ASSERT_EQ(Types(frames), std::vector<std::uint32_t>{101});
    const auto bye = frames[0].As<CBurrowDisconnect>();
    EXPECT_EQ(bye.status, 200U);
    EXPECT_EQ(bye.reason.str(), "BYE");
    Advance(20000);
    EXPECT_EQ(stream.connects.size(), 1U);
}

TEST_F(BurrowTunnelTest, AttemptsWalkTheServerListFromTheSecondEntry) {
    const CVsInetAddress a(0x0A000001, 1), b(0x0A000002, 2), c(0x0A000003, 3);
    tunnel->SetServers("tunnel.example", {a, b, c});
    for (int i = 0; i < 4; ++i) {
        tunnel->Reconnect();
        Advance(1000);
    }
    ASSERT_EQ(stream.connects.size(), 4U);
    EXPECT_TRUE(stream.connects[0].Equals(b));
    EXPECT_TRUE(stream.connects[1].Equals(c));
    EXPECT_TRUE(stream.connects[2].Equals(a));
    EXPECT_TRUE(stream.connects[3].Equals(b));
}

TEST_F(BurrowTunnelTest, ChannelsOpenCarryAndClose) {
    tunnel->OpenSipChannel();
    tunnel->OpenRtpChannel(LineId(3));
    EXPECT_TRUE(events.sipChannels.empty());
    Advance(200);
    EXPECT_EQ(events.sipChannels, std::vector<std::uint16_t>{0}) << "refused while not logged in";
    EXPECT_EQ(events.rtpChannels, (std::vector<std::pair<std::uint32_t, std::uint16_t>>{{3, 0}}));

    events = {};
    LogIn();
    OpenSip();
    EXPECT_EQ(events.sipChannels, std::vector<std::uint16_t>{5060});
    EXPECT_EQ(events.states.back(), 2U);

    tunnel->OpenRtpChannel(LineId(3));
    const auto open = Sent().at(0).As<CBurrowOpenRtpChannel>();
    CBurrowChannelAnswer answer;
    answer.kind = open.kind;
    answer.channel = 40;
    Feed(answer);
    EXPECT_EQ(events.rtpChannels.back(), (std::pair<std::uint32_t, std::uint16_t>{3, 40}));
    CBurrowChannelAnswer other;
    other.kind = Guid::FromFields(1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11});
    other.channel = 50;
    Feed(other);
    EXPECT_FALSE(tunnel->HasRtpChannel(50));

    CBurrowChannelData data;
    data.channel = 41;
    data.address = 0x0A000009;
    data.port = 7079;
    data.datagram = BufferOf("rtcp");
    Feed(data);
    data.channel = 99;
    Feed(data);
    ASSERT_EQ(events.rtpData.size(), 1U);
    EXPECT_EQ(events.rtpData[0].line, 3U);
    EXPECT_EQ(events.rtpData[0].port, 7079);

    tunnel->SendChannelData(99, Ipv4Address{1}, 1, BufferOf("dropped"));
    tunnel->CloseChannel(0);
    EXPECT_TRUE(Sent().empty());
    tunnel->CloseChannel(40);
    const auto close = Sent();
    ASSERT_EQ(Types(close), std::vector<std::uint32_t>{204});
    EXPECT_EQ(close[0].As<CBurrowCloseChannel>().channel, 40);
    EXPECT_FALSE(tunnel->HasRtpChannel(41));
    tunnel->CloseChannel(40);
    EXPECT_TRUE(Sent().empty()) << "already closed";
}

TEST_F(BurrowTunnelTest, VeilcryptIsAnsweredHereAndDeliveriesNeedALogin) {
    tunnel->SendVeilcryptMessage("hello", Guid());
    EXPECT_EQ(events.veilcrypt, std::vector<std::string>{"hello|1|Veilcrypt not supported on this server"});

    Connect();
    CBurrowServerFlags flags;
    flags.flags = 0xFFFFFFFE;
    Feed(flags);
    EXPECT_FALSE(tunnel->IsVeilcryptAvailable());
    flags.flags = 1;
    Feed(flags);
    EXPECT_TRUE(tunnel->IsVeilcryptAvailable());
    CBurrowVeilcryptDelivery delivery;
    delivery.text = "early";
    Feed(delivery);
    EXPECT_EQ(events.veilcrypt.size(), 1U);
    EXPECT_TRUE(Types(Sent()) == (std::vector<std::uint32_t>{2, 200}));
}

}  // namespace
}  // namespace ringwell
