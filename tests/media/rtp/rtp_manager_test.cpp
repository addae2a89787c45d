#include "media/rtp/rtp_manager.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "components/recording_managers.h"
#include "nat/stun/stun_fakes.h"
#include "rtp_test_support.h"

namespace ringwell {
namespace {

using testing::Bytes;
using testing::VoicePacket;

constexpr LineId kLine(1);
constexpr LineId kOtherLine(2);
constexpr std::uint32_t kFarEnd = 0x0A000005;    // 10.0.0.5, the signalled address
constexpr std::uint32_t kStranger = 0x0A000009;  // 10.0.0.9

// The audio manager's two media reports, with every other operation ignored.
class FakeAudio final : public CVsSimpleComponent, public IAudioManager {
  public:
    FakeAudio() { ExposeInterface<IAudioManager>(this); }
    void SetLineEngagement(LineId, std::uint32_t state) override { engagement.push_back(state); }
    void OnLineMediaChanged(LineId) override { ++mediaChanges; }

    void AddLine(LineId) override {}
    void RemoveLine(LineId) override {}
    void SetCurrentLine(LineId) override {}
    void SetLineState(LineId, CallState) override {}
    void PlayDigit(LineId, std::uint32_t, bool) override {}
    void SendDigit(LineId, std::uint32_t) override {}
    void PlayFrame(LineId, SampleBlock) override {}
    void SetMute(bool) override {}
    void SetTalkKey(bool) override {}
    void SetSpeakerVolume(std::uint32_t) override {}
    void SetMicrophoneVolume(std::uint32_t) override {}
    void SetSilenceDetectionLevel(std::uint32_t) override {}
    void SetConference(bool) override {}
    void SetLineInConference(LineId, bool) override {}
    void SetDetectorMode(LineId, bool) override {}
    void ReloadSettings() override {}
    void StartAudioTest(std::uint32_t) override {}
    void SetAnnouncementSchedule(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override {}
    void AddMessage(const VoiceMessageRecord&) override {}
    void SetLineAnnouncement(LineId, std::uint32_t) override {}

    std::vector<std::uint32_t> engagement;
    int mediaChanges = 0;
};

class TimerForwarder final : public CVsSimpleComponent, public IVsNotify {
  public:
    TimerForwarder() { ExposeInterface<IVsNotify>(this); }
    std::int32_t Notify(std::uint32_t a, std::uint32_t b) override {
        return target ? target->Notify(a, b) : 0;
    }
    CTavRTPManager* target = nullptr;
};

class RtpManagerTest : public ::testing::Test {
  protected:
    RtpManagerTest() {
        settings.values["ui_messages:CallFailed"] = "Call failed";
        settings.values["ui_messages:NeitherPartyEngagedVeilcrypt"] = "Not encrypted";
        settings.values["ui_messages:BothPartiesEngagedVeilcrypt"] = "Encrypted";
    }
    ~RtpManagerTest() override {
        if (manager) manager->OnStop(5);
    }

    void Make() {
        RtpManagerServices services;
        services.settings = &settings;
        services.clock = &clock;
        services.timers = timers.get();
        services.timerTarget = forwarder.get();
        services.transport = &transport;
        services.localAddress = [] { return CVsInetAddress(0xC0A8010A, 0); };
        services.audio = audio.get();
        services.codec = codec.get();
        services.sip = sip.get();
        services.ui = ui.get();
        services.tunnel = tunnel.get();
        services.stunNetwork = &stunNetwork;
        manager = MakeComponent<CTavRTPManager>(std::move(services));
        forwarder->target = manager.get();
        manager->OnStart(1);
        manager->OnStart(2);
    }
    // Opens every socket asked for since the last call.
    void OpenAll() {
        for (; opened < transport.opened.size(); ++opened)
            manager->OnSocketOpened(transport.opened[opened].id);
    }
    void FailAll() {
        for (; opened < transport.opened.size(); ++opened)
            manager->OnSocketClosed(transport.opened[opened].id);
    }
    void Advance(std::uint64_t milliseconds) {
        for (std::uint64_t t = 0; t < milliseconds; t += 10) {
            clock.Advance(10);
            timers->Process();
        }
    }
    // A line in a call with its sockets bound and the far end signalled.
    const CRtpSession& Connected(LineId line = kLine) {
        manager->OnCallState(line, CallState::Connected);
        manager->SetPayloadTypes(line, 0, PayloadType::G711uLaw, 0);
        manager->SetRemoteAddress(line, Ipv4Endpoint{Ipv4Address{kFarEnd}, 6000});
        manager->StartSession(line);
        OpenAll();
        return *manager->FindSession(line);
    }
    void FromRtp(const CRtpSession& s, std::uint32_t address, std::uint16_t port, const Bytes& data) {
        manager->OnDatagram(s.rtpSocket, CVsInetAddress(address, port), data);
    }
    [[nodiscard]] std::size_t Count(const testing::CallRecorder& r, std::string_view prefix) const {
        const auto texts = r.Texts();
        return static_cast<std::size_t>(std::count_if(
            texts.begin(), texts.end(), [&](const std::string& t) { return t.starts_with(prefix); }));
    }
    [[nodiscard]] std::vector<testing::FakeTransport::Sent> SentOn(std::uint32_t socket) const {
        std::vector<testing::FakeTransport::Sent> result;
        for (const auto& s : transport.sent)
            if (s.socket == socket) result.push_back(s);
        return result;
    }

    testing::TableSettings settings;
    ManualTickClock clock{50000};
    ComponentPtr<CVsTimerQueue> timers = MakeComponent<CVsTimerQueue>(clock);
    ComponentPtr<TimerForwarder> forwarder = MakeComponent<TimerForwarder>();
    testing::FakeTransport transport;
    std::size_t opened = 0;
    ComponentPtr<FakeAudio> audio = MakeComponent<FakeAudio>();
    ComponentPtr<testing::RecordingCodecManager> codec = MakeComponent<testing::RecordingCodecManager>();
    ComponentPtr<testing::RecordingSipManager> sip = MakeComponent<testing::RecordingSipManager>();
    ComponentPtr<testing::RecordingUiManager> ui = MakeComponent<testing::RecordingUiManager>();
    ComponentPtr<testing::RecordingTunnelManager> tunnel = MakeComponent<testing::RecordingTunnelManager>();
    testing::FakeNetwork stunNetwork;
    ComponentPtr<CTavRTPManager> manager;
};

TEST_F(RtpManagerTest, TheTimerRunsOnlyWhileALineHasASession) {
    Make();
    EXPECT_EQ(timers->GetCount(), 0U) << "an idle phone doesn't wake for the media";
    Connected();
    Connected(LineId(2));
    EXPECT_EQ(timers->GetCount(), 1U);
    manager->ReleaseLine(kLine);
    EXPECT_EQ(timers->GetCount(), 1U);
    manager->ReleaseLine(LineId(2));
    EXPECT_EQ(timers->GetCount(), 0U);
    Connected();
    EXPECT_EQ(timers->GetCount(), 1U);
}

TEST_F(RtpManagerTest, ASecondLineFindsItsPortsThroughAFailedBind) {
    Make();
    manager->OnCallState(kLine, CallState::Dialling);
    manager->StartSession(kLine);
    OpenAll();
    manager->OnCallState(kOtherLine, CallState::Dialling);
    manager->StartSession(kOtherLine);
    FailAll();  // 5000 and 5001 belong to the first line
    Advance(60);
    OpenAll();
    std::vector<std::uint16_t> ports;
    for (const auto& o : transport.opened) ports.push_back(o.port);
    EXPECT_EQ(ports, (std::vector<std::uint16_t>{5000, 5001, 5000, 5001, 5002, 5003}));
    EXPECT_EQ(sip->Texts(), (std::vector<std::string>{"OnLineAlerting | line 1 | u16 5000 | u16 5000",
                                                      "OnLineAlerting | line 2 | u16 5002 | u16 5002"}));
}

TEST_F(RtpManagerTest, BindFailuresInACallAreBoundedAndEndTheCallVisibly) {
    Make();
    manager->OnCallState(kLine, CallState::Connected);
    manager->StartSession(kLine);
    for (std::uint32_t i = 0; i < CTavRTPManager::kMaxFailedBinds + 3; ++i) {
        FailAll();
        Advance(60);
    }
    ASSERT_EQ(transport.opened.size(), 2 * CTavRTPManager::kMaxFailedBinds);
    for (const auto& o : transport.opened) EXPECT_EQ(o.port & ~1U, 5000U);  // the pair the far end was given
    EXPECT_EQ(ui->Texts(), (std::vector<std::string>{"SetLineText | line 1 | i32 7 | 'Call failed'"}));
    EXPECT_EQ(sip->Texts(), (std::vector<std::string>{"HangUp | line 1"}));
}

TEST_F(RtpManagerTest, TheCallStateWaitsForTheSocketsAndGatesWhatIsSent) {
    Make();
    manager->OnCallState(kLine, CallState::Trying);
    manager->SetPayloadTypes(kLine, 0, PayloadType::G711uLaw, 0);
    manager->SetRemoteAddress(kLine, Ipv4Endpoint{Ipv4Address{kFarEnd}, 6000});
    manager->StartSession(kLine);
    manager->OnCallState(kLine, CallState::Connected);
    EXPECT_FALSE(manager->FindSession(kLine)->stream->IsActive());
    OpenAll();
    const CRtpSession& s = *manager->FindSession(kLine);
    EXPECT_TRUE(s.stream->IsActive());

    manager->SendVoice(kLine, 160, PayloadType::G711uLaw,
                       *CVsBuffer::CopyOf(std::as_bytes(std::span("x", 1))), false);
    ASSERT_EQ(SentOn(s.rtpSocket).size(), 1U);
    EXPECT_TRUE(SentOn(s.rtpSocket)[0].destination.Equals(CVsInetAddress(kFarEnd, 6000)));

    manager->OnCallState(kLine, CallState::Trying);
    manager->SendVoice(kLine, 320, PayloadType::G711uLaw,
                       *CVsBuffer::CopyOf(std::as_bytes(std::span("x", 1))), false);
    EXPECT_EQ(SentOn(s.rtpSocket).size(), 1U);
}

TEST_F(RtpManagerTest, ThePortFollowsOnlyWellFormedRtpFromTheSignalledAddress) {
    Make();
    const CRtpSession& s = Connected();
    // Before the far end shows itself, another host's media are played but move nothing.
    FromRtp(s, kStranger, 7777, VoicePacket(1));
    EXPECT_EQ(Count(*codec, "DecodePacket"), 1U);
    EXPECT_EQ(s.remoteRtp.GetPort(), 6000);
    // Not RTP, from the far end's address: nothing moves.
    FromRtp(s, kFarEnd, 7000, Bytes{1, 2, 3});
    EXPECT_EQ(s.remoteRtp.GetPort(), 6000);
    // A keep-alive is well-formed RTP: the port follows it, and the audio side hears of it.
    FromRtp(s, kFarEnd, 7000, BuildKeepAlive(13, 1));
    EXPECT_EQ(s.remoteRtp.GetPort(), 7000);
    EXPECT_EQ(audio->mediaChanges, 1);
    // From now on a stranger is not heard.
    FromRtp(s, kStranger, 7777, VoicePacket(2));
    FromRtp(s, kFarEnd, 7000, VoicePacket(2));
    EXPECT_EQ(codec->Texts().back(), "DecodePacket | line 1 | pt 0 | u32 320 | bytes 2");
    EXPECT_EQ(Count(*codec, "DecodePacket"), 2U);
    EXPECT_EQ(s.remoteRtp.GetAddress(), kFarEnd);

    // RTCP follows datagrams from the far end's address only.
    manager->OnDatagram(s.rtcpSocket, CVsInetAddress(kStranger, 9999), Bytes{0x80});
    EXPECT_EQ(s.remoteRtcp.GetPort(), 6001);
    manager->OnDatagram(s.rtcpSocket, CVsInetAddress(kFarEnd, 7001), Bytes{0x80});
    EXPECT_EQ(s.remoteRtcp.GetPort(), 7001);

    // New signalling: the far end must show itself again.
    manager->SetRemoteAddress(kLine, Ipv4Endpoint{Ipv4Address{kStranger}, 8000});
    FromRtp(s, kFarEnd, 7000, VoicePacket(3));
    EXPECT_EQ(Count(*codec, "DecodePacket"), 3U);
    EXPECT_EQ(s.remoteRtp.GetPort(), 8000);
}

TEST_F(RtpManagerTest, WithoutTheReverseMappingRuleThePortStays) {
    settings.values["settings:ObeyReverseUDPMappingRules"] = "0";
    Make();
    const CRtpSession& s = Connected();
    FromRtp(s, kFarEnd, 7000, VoicePacket(1));
    EXPECT_EQ(s.remoteRtp.GetPort(), 6000);
    EXPECT_EQ(Count(*codec, "DecodePacket"), 1U);
}

TEST_F(RtpManagerTest, ReportsAreBuiltButNotSentWithRtcpSwitchedOff) {
    for (const char* setting : {"1", "0"}) {
        settings.values["settings:SendRTCPMessages"] = setting;
        transport = {};
        opened = 0;
        Make();
        const CRtpSession& s = Connected();
        Advance(200);
        EXPECT_GE(s.stream->ReportsSent(), 2U) << setting;
        const auto reports = SentOn(s.rtcpSocket);
        if (std::string(setting) == "1") {
            ASSERT_GE(reports.size(), 2U);
            EXPECT_TRUE(reports[0].destination.Equals(CVsInetAddress(kFarEnd, 6001)));
        } else {
            EXPECT_TRUE(reports.empty());
        }
        manager->OnStop(5);
        manager = {};
    }
}

TEST_F(RtpManagerTest, TheKeepAliveFloorIsAThirdOfTheBindingLifetime) {
    Make();
    const CRtpSession& s = Connected();
    manager->SetKeepAliveFloor(60000);
    EXPECT_EQ(s.stream->Settings().keepAliveIntervalMs, 20000U);
    manager->SetKeepAliveFloor(3000);
    EXPECT_EQ(s.stream->Settings().keepAliveIntervalMs, 10000U);
}

TEST_F(RtpManagerTest, EventsOfAnUnknownSocketCloseIt) {
    Make();
    manager->OnSocketOpened(77);
    manager->OnDatagram(78, CVsInetAddress(kFarEnd, 1), VoicePacket(1));
    EXPECT_EQ(transport.closed, (std::vector<std::uint32_t>{77, 78}));
}

TEST_F(RtpManagerTest, ACallIsNeverShownAsEncryptedWhileItsMediaArePlain) {
    Make();
    Connected();
    manager->SetKeyText(kLine, CVsString("a key"));
    manager->SetKeyText(kLine, CVsString());
    manager->EncryptionStateChanged(kLine, 1);
    manager->EncryptionStateChanged(kLine, 4);
    EXPECT_EQ(audio->engagement, (std::vector<std::uint32_t>{0, 0, 1, 4}));
    EXPECT_EQ(audio->mediaChanges, 4);
    EXPECT_EQ(ui->Texts(), (std::vector<std::string>{"SetLineText | line 1 | i32 10 | 'Not encrypted'",
                                                     "SetLineText | line 1 | i32 10 | 'Not encrypted'",
                                                     "SetLineText | line 1 | i32 11 | ''",
                                                     "SetLineText | line 1 | i32 0 | ''"}));
}

TEST_F(RtpManagerTest, InTunnelModeTheMediaTravelThroughTheTunnel) {
    Make();
    manager->SetNatType(FirewallType::BurrowWithRtp);
    manager->OnCallState(kLine, CallState::Connected);
    manager->SetPayloadTypes(kLine, 0, PayloadType::G711uLaw, 0);
    manager->SetRemoteAddress(kLine, Ipv4Endpoint{Ipv4Address{kFarEnd}, 6000});
    manager->StartSession(kLine);
    manager->StartSession(kLine);
    EXPECT_TRUE(transport.opened.empty());
    EXPECT_EQ(tunnel->Texts(), (std::vector<std::string>{"OpenRtpChannel | line 1"}));

    manager->OnTunnelPort(kLine, 4000);
    EXPECT_EQ(sip->Texts(), (std::vector<std::string>{"OnLineAlerting | line 1 | u16 4000 | u16 4000"}));
    manager->SendVoice(kLine, 160, PayloadType::G711uLaw,
                       *CVsBuffer::CopyOf(std::as_bytes(std::span("x", 1))), false);
    EXPECT_EQ(Count(*tunnel, "SendChannelData | u16 4000 | ip 167772165 | u16 6000"), 1U);

    // The far end's reports come on the odd channel, from a port its NAT chose: they reach the session,
    // which is not played, and ours follow them there through the same channel.
    const Bytes report = {0x80, 0xC9, 0x00, 0x01, 0x00, 0x00, 0x00, 0x07};
    manager->OnTunnelDatagram(4001, kLine, Ipv4Address{kFarEnd}, 7001,
                              *CVsBuffer::CopyOf(std::as_bytes(std::span<const std::uint8_t>(report))));
    manager->OnTunnelDatagram(
        4000, kLine, Ipv4Address{kStranger}, 1,
        *CVsBuffer::CopyOf(std::as_bytes(std::span<const std::uint8_t>(VoicePacket(1)))));
    EXPECT_EQ(Count(*codec, "DecodePacket"), 1U);
    EXPECT_EQ(manager->FindSession(kLine)->remoteRtcp.GetPort(), 7001);
    Advance(200);
    EXPECT_GE(Count(*tunnel, "SendChannelData | u16 4001 | ip 167772165 | u16 7001"), 1U);
    // A stranger's report moves nothing.
    manager->OnTunnelDatagram(4001, kLine, Ipv4Address{kStranger}, 9,
                              *CVsBuffer::CopyOf(std::as_bytes(std::span<const std::uint8_t>(report))));
    EXPECT_EQ(manager->FindSession(kLine)->remoteRtcp.GetPort(), 7001);

    manager->OnTunnelPort(kOtherLine, 4010);  // nobody asked for it
    EXPECT_EQ(tunnel->Texts().back(), "CloseChannel | u16 4010");
}

// Behind a NAT that keeps one mapped port the media port is asked of STUN from the RTP socket itself; with
// no STUN server set, the tunnelling service's host is asked.
TEST_F(RtpManagerTest, TheMediaPortProbeAsksTheTunnelHostWithoutAStunServer) {
    settings.values["burrow:BurrowHost"] = "tunnel.example";
    stunNetwork.servers = {CVsInetAddress(0x0A000101, 3478)};
    Make();
    manager->SetNatType(FirewallType::SingleMappedPortSymmetricNat);
    const CRtpSession& s = Connected();
    EXPECT_EQ(stunNetwork.lastNames.defaultHost.str(), "tunnel.example");
    EXPECT_TRUE(stunNetwork.lastNames.primary.IsEmpty());
    EXPECT_EQ(Count(*sip, "OnLineAlerting"), 0U) << "the port waits for the answer";
    Advance(60);
    const auto requests = SentOn(s.rtpSocket);
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_TRUE(requests[0].destination.Equals(stunNetwork.servers[0]));

    StunMessage request;
    ASSERT_TRUE(ParseStunMessage(request, requests[0].data, nullptr, ""));
    StunMessage answer;
    answer.type = static_cast<std::uint32_t>(StunMessageType::BindingResponse);
    answer.transactionId = request.transactionId;
    answer.mappedAddress = CVsInetAddress(0xCB007105, 41000);
    answer.changedAddress = CVsInetAddress(0x0A000102, 3479);
    manager->OnDatagram(s.rtpSocket, stunNetwork.servers[0], *BuildStunMessage(answer, ""));
    Advance(60);
    EXPECT_EQ(sip->Texts().back(), "OnLineAlerting | line 1 | u16 5000 | u16 41000");
}

// A STUN server whose name takes its time: the RTP thread goes on, the probe sends once the server is
// known, and a line released while it waits leaves the answer nobody to reach.
TEST_F(RtpManagerTest, TheMediaPortProbeWaitsForItsServer) {
    settings.values["STUN:PrimarySTUNServer"] = "stun.example";
    stunNetwork.servers = {CVsInetAddress(0x0A000101, 3478)};
    stunNetwork.holdAnswers = true;
    Make();
    manager->SetNatType(FirewallType::SingleMappedPortSymmetricNat);
    const CRtpSession& s = Connected();
    Advance(2000);
    EXPECT_TRUE(SentOn(s.rtpSocket).empty());
    EXPECT_EQ(Count(*sip, "OnLineAlerting"), 0U) << "the port waits for the server and its answer";
    stunNetwork.Answer();
    Advance(60);
    const auto requests = SentOn(s.rtpSocket);
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_TRUE(requests[0].destination.Equals(stunNetwork.servers[0]));

    const CRtpSession& other = Connected(LineId(2));
    ASSERT_EQ(stunNetwork.waiting.size(), 1U);
    EXPECT_TRUE(other.stun.IsLookingUpServers());
    manager->ReleaseLine(LineId(2));
    stunNetwork.Answer();  // a sanitizer build shows any touch of the released session
    Advance(60);
    EXPECT_EQ(manager->FindSession(LineId(2)), nullptr);
}

}  // namespace
}  // namespace ringwell
