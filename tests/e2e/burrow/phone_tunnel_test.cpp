// The real phone behind a firewall, with the tunnel as its way out: it logs in to the test relay,
// registers with the proxy through the tunnel's SIP channel, and holds a call with a user agent that we
// did not write, with speech both ways through an RTP channel: over TCP while UDP is blocked, on the
// tunnel's UDP path once UDP gets through, and straight to the agent when RTP stays out of the tunnel.
// When the relay restarts, the phone logs in and registers again. And with the tunnel's host only as its
// STUN server, behind a firewall that keeps one mapped port for each socket, the phone finds the ports
// that the far end reaches. The phone has a network namespace of its own, joined to the proxy's by a veth
// pair; the relay, the STUN server, the proxy and the agent sit on the other side.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "e2e/support/baresip.h"
#include "e2e/support/child_process.h"
#include "e2e/support/namespace_phone.h"
#include "e2e/support/pulse_server.h"
#include "e2e/support/sip_network.h"
#include "platform/temp_folder.h"

namespace ringwell::testing {
namespace {

const std::map<std::string, std::string> kUsers = {{"alice", "alice-secret"}, {"bob", "bob-secret"}};
constexpr const char* kPhoneAddress = "10.77.0.30";
// The relay listens beside the agents; its public address is theirs too.
constexpr const char* kRelayAddress = kPeerAddress;
constexpr const char* kTunnelUser = "alice";
constexpr const char* kTunnelPassword = "tunnel-secret";
// What the relay tells the SIP side through the encryption service's message after each login.
constexpr const char* kVeilcryptNote = "Veilcrypt note from the test relay";
// Real 8 kHz speech.
constexpr const char* kSpeech = "/usr/share/asterisk/sounds/en/demo-congrats.wav";
constexpr std::size_t kRate = 8000;
// The machine is shared: logins, registrations and calls get generous bounds.
constexpr auto kTunnelBound = std::chrono::seconds(60);
constexpr auto kCallBound = std::chrono::seconds(20);

// The phone's side of the firewall: a namespace that takes the far end of the SIP world's veth pair, with
// an address of its own and, when asked, nftables rules that drop every UDP datagram on that link.
class FirewalledSide {
  public:
    explicit FirewalledSide(const NetNamespace& world)
        : name_(world.Name() + "-phone"),
          etc_(std::filesystem::path("/etc/netns") / name_),
          // Not among the files for /etc: each of those is laid over the namespace's own /etc.
          rules_(std::filesystem::temp_directory_path() / (name_ + "-rules.nft")) {
        if (!world.Ready()) {
            failure_ = world.Failure();
            return;
        }
        if (!Step({"ip", "netns", "add", name_})) return;
        added_ = true;
        // The test's thread is inside the world: its second veth end moves across.
        if (!Step({"ip", "link", "set", "v1", "netns", name_})) return;
        if (!Step(Exec({"ip", "link", "set", "lo", "up"}))) return;
        if (!Step(Exec({"ip", "addr", "add", std::string(kPhoneAddress) + "/24", "dev", "v1"}))) return;
        if (!Step(Exec({"ip", "link", "set", "v1", "up"}))) return;
        std::filesystem::create_directories(etc_);
        std::ofstream(etc_ / "resolv.conf") << "nameserver " << kPeerAddress << "\n";
    }
    FirewalledSide(const FirewalledSide&) = delete;
    FirewalledSide& operator=(const FirewalledSide&) = delete;
    ~FirewalledSide() {
        if (added_) RunCommand({"ip", "netns", "del", name_});
        std::error_code ignored;
        std::filesystem::remove_all(etc_, ignored);
        std::filesystem::remove(rules_, ignored);
    }

    [[nodiscard]] const std::string& Failure() const { return failure_; }

    bool BlockUdp() {
        return Apply(
            "table inet block {\n"
            "  chain out { type filter hook output priority 0; policy accept; oifname \"v1\" meta l4proto "
            "udp drop; }\n"
            "  chain in { type filter hook input priority 0; policy accept; iifname \"v1\" meta l4proto udp "
            "drop; }\n"
            "}\n");
    }

    // Every UDP socket leaves through one port of a range, the same whatever it sends to, and only those
    // it sent to may answer: a port-restricted firewall with a single mapped port for each socket.
    bool MapPortsFromARange() {
        return Apply(
            "table ip single_port {\n"
            "  chain post { type nat hook postrouting priority srcnat; policy accept;\n"
            "    oifname \"v1\" meta l4proto udp masquerade to :40000-40999\n  }\n"
            "  chain in { type filter hook input priority 0; policy accept;\n"
            "    iifname \"v1\" meta l4proto udp ct state new drop\n  }\n"
            "}\n");
    }

    // No STUN request leaves, and none is refused either: the phone hears nothing back.
    bool DropStun() {
        return Apply(
            "table inet no_stun {\n"
            "  chain out { type filter hook output priority 0; policy accept; udp dport { 3478, 3479 } drop; "
            "}\n"
            "}\n");
    }

    [[nodiscard]] std::vector<std::string> Exec(std::vector<std::string> argv) const {
        std::vector<std::string> full = {"ip", "netns", "exec", name_};
        full.insert(full.end(), argv.begin(), argv.end());
        return full;
    }

  private:
    bool Apply(const std::string& rules) {
        std::ofstream(rules_) << rules;
        return Step(Exec({"nft", "-f", rules_.string()}));
    }
    bool Step(const std::vector<std::string>& argv) {
        const auto result = RunCommand(argv);
        if (result.code == 0) return true;
        failure_.clear();
        for (const auto& a : argv) failure_ += a + " ";
        failure_ += "failed: " + result.output;
        return false;
    }

    std::string name_;
    std::filesystem::path etc_;
    std::filesystem::path rules_;
    std::string failure_;
    bool added_ = false;
};

// The test relay, started inside the SIP world. Its output lines are what the tests look for.
class Relay {
  public:
    explicit Relay(std::string address = kRelayAddress) : address_(std::move(address)) {}
    bool Start() {
        process_ = std::make_unique<ChildProcess>(std::vector<std::string>{
            "python3", RELAY_SCRIPT, "--listen-ip", address_, "--public-ip", address_, "--tcp-port", "13838",
            "--udp-port", "13839", "--user", kTunnelUser, "--password", kTunnelPassword, "--veilcrypt-note",
            kVeilcryptNote});
        return process_->WaitForOutput("READY");
    }
    [[nodiscard]] const std::string& Address() const { return address_; }
    void Stop() {
        if (process_) process_->Stop(SIGTERM);
    }
    ChildProcess& Process() { return *process_; }
    [[nodiscard]] std::string Log() const { return process_ ? process_->Output() : std::string(); }

    // The number of lines that begin with the words, as far as the relay has written.
    std::size_t Count(const std::string& words) {
        process_->Drain();
        std::size_t n = 0;
        std::istringstream lines(process_->Output());
        for (std::string line; std::getline(lines, line);)
            if (line.rfind(words, 0) == 0) ++n;
        return n;
    }
    // The channel id of the last "CHANNEL <kind> <id>" line; 0 when there is none.
    std::uint16_t LastChannel(const std::string& kind) {
        process_->Drain();
        const std::string prefix = "CHANNEL " + kind + " ";
        std::uint16_t id = 0;
        std::istringstream lines(process_->Output());
        for (std::string line; std::getline(lines, line);)
            if (line.rfind(prefix, 0) == 0)
                id = static_cast<std::uint16_t>(std::stoul(line.substr(prefix.size())));
        return id;
    }

  private:
    std::string address_;
    std::unique_ptr<ChildProcess> process_;
};

// The tunnel settings come last, so that a test may add keys to its section.
std::string TesselIni(const std::string& tunnelExtra, const std::string& use = "1") {
    return std::string("[general]\nDisplayName=Alice\nUsername=alice\nDomain=") + kDomain +
           "\nProxyServer=" + kProxyAddress +
           ":5060\nPassword=alice-secret\n[hosts]\nListenSIPPort=5070\n"
           "[settings]\nAutoAnswerEnabled=1\nSecondsUntilAutoAnswer=1\n"
           "[codecs]\ncodec1=g711u\n"
           "[burrow]\nUseBurrow=" +
           use + "\nBurrowHost=" + kRelayAddress + "\nBurrowUsername=" + kTunnelUser +
           "\nBurrowPassword=" + kTunnelPassword + "\n" + tunnelExtra;
}

// A server of the far side that tells nothing once it listens: its socket is looked for instead.
class QuietServer {
  public:
    bool Start(std::vector<std::string> argv, const std::string& listening) {
        process_ = std::make_unique<ChildProcess>(std::move(argv));
        for (int i = 0; i < 100; ++i) {
            if (RunCommand({"ss", "-Htunl"}).output.find(listening) != std::string::npos) return true;
            if (!process_->Running()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    [[nodiscard]] std::string Log() const { return process_ ? process_->Output() : std::string(); }
    [[nodiscard]] const TempFolder& Folder() const { return folder_; }

  private:
    TempFolder folder_;
    std::unique_ptr<ChildProcess> process_;
};

// A STUN server on the relay's address and the proxy's, as the tunnelling service's host may run one.
class StunServer : public QuietServer {
  public:
    bool Start() {
        return QuietServer::Start(
            {"turnserver", "-n", "--no-cli", "--stun-only", "--no-tls", "--no-dtls", "-L", kRelayAddress,
             "-L", kProxyAddress, "--listening-port", "3478", "--alt-listening-port", "3479", "--log-file",
             "stdout", "--simple-log", "--pidfile", (Folder().path() / "turn.pid").string()},
            std::string(kProxyAddress) + ":3479");
    }
};

// The provider's web page that tells a caller its public address, here one it makes up.
constexpr const char* kPageAddress = "203.0.113.77";
class AddressPage : public QuietServer {
  public:
    bool Start() {
        std::ofstream(Folder().path() / "index.html")
            << "<html><body>Your ip is " << kPageAddress << "</body></html>\n";
        return QuietServer::Start({"python3", "-m", "http.server", "8080", "--bind", kPeerAddress,
                                   "--directory", Folder().path().string()},
                                  std::string(kPeerAddress) + ":8080");
    }
    [[nodiscard]] static std::string Url() { return std::string("http://") + kPeerAddress + ":8080/"; }
};

class PhoneTunnelTest : public ::testing::Test {
  protected:
    PhoneTunnelTest() : network_(kUsers), side_(network_.Namespace()) {}

    // Starts the world, the relay and the phone, and waits until the phone is registered through the
    // tunnel.
    void StartAll(bool blockUdp, const std::string& tunnelExtra = {}) {
        ASSERT_EQ(network_.Start(), "");
        ASSERT_EQ(side_.Failure(), "");
        if (blockUdp) {
            ASSERT_TRUE(side_.BlockUdp()) << side_.Failure();
        }
        ASSERT_TRUE(relay_.Start()) << relay_.Log();
        StartPhone(TesselIni(tunnelExtra));
        ASSERT_TRUE(relay_.Process().WaitForOutput("LOGIN " + std::string(kPhoneAddress), kTunnelBound))
            << relay_.Log() << PhoneLog();
        ASSERT_TRUE(RegisteredThrough(relay_.Log().rfind("LOGIN "))) << network_.Proxy().Log() << PhoneLog();
    }

    void StartPhone(const std::string& tesselIni) {
        ASSERT_TRUE(pulse_.Start()) << pulse_.Failure();
        auto environment = pulse_.ClientEnvironment();
        environment.insert(environment.end(),
                           {"XDG_CONFIG_HOME=" + home_.path().string(), "DISPLAY=", "WAYLAND_DISPLAY="});
        const auto folder = home_.path() / "ringwell";
        std::filesystem::create_directories(folder);
        ::chmod(folder.c_str(), 0700);
        std::ofstream(folder / "Tessel.ini") << tesselIni;
        phone_ = std::make_unique<ChildProcess>(side_.Exec({RINGWELL_PROGRAM, "-headless"}), environment);
        ASSERT_TRUE(phone_->WaitForOutput(kPhoneReady, std::chrono::seconds(30))) << PhoneLog();
    }

    // Waits until the proxy holds a contact of alice at the relay's SIP channel, the last one opened after
    // the offset into the relay's output.
    bool RegisteredThrough(std::size_t from) { return RegisteredThrough(relay_, from); }
    bool RegisteredThrough(Relay& relay, std::size_t from) {
        if (!relay.Process().WaitForOutput("CHANNEL sip ", kTunnelBound, from)) return false;
        const std::uint16_t channel = relay.LastChannel("sip");
        if (channel == 0) return false;
        return RegisteredAt(relay.Address() + ":" + std::to_string(channel));
    }

    // Bob calls alice, who answers by herself; speech goes both ways and is heard on both speakers.
    void HoldsACallWithSpeechBothWays() {
        auto settings = PeerAgent("bob", "bob-secret", 5081, 4445);
        settings.account += ";audio_codecs=PCMU";
        settings.audioSource = std::string("aufile,") + kSpeech;
        settings.audioPlayer = "alsa,default";
        settings.environment = pulse_.ClientEnvironment(kPeerSink);
        bob_ = std::make_unique<Baresip>(network_.Folder().path() / "bob", settings);
        ASSERT_TRUE(bob_->Start()) << bob_->Failure();
        ASSERT_TRUE(bob_->WaitForRegistered()) << bob_->Log();

        ASSERT_TRUE(bob_->Command("dial", std::string("sip:alice@") + kDomain));
        ASSERT_TRUE(bob_->WaitForEvent("CALL_ESTABLISHED", kCallBound)) << bob_->Log() << PhoneLog();
        ASSERT_TRUE(pulse_.Play(kSpeech, kMicrophoneSink));
        ASSERT_TRUE(pulse_.StartRecording(kSpeakerSink));
        ASSERT_TRUE(pulse_.StartRecording(kPeerSink));
        EXPECT_TRUE(pulse_.WaitForRecorded(5 * kRate / 2, kCallBound, kSpeakerSink));
        EXPECT_TRUE(pulse_.WaitForRecorded(5 * kRate / 2, kCallBound, kPeerSink));
        const auto heardByPhone = pulse_.StopRecording(kSpeakerSink);
        const auto heardByBob = pulse_.StopRecording(kPeerSink);
        ASSERT_TRUE(bob_->Command("hangup"));
        EXPECT_TRUE(bob_->WaitForEvent("CALL_CLOSED", kCallBound)) << bob_->Log();

        // What each speaker heard, in the test report.
        RecordProperty("phone_loud_samples", static_cast<int>(LoudSamples(heardByPhone)));
        RecordProperty("agent_loud_samples", static_cast<int>(LoudSamples(heardByBob)));
        EXPECT_GT(LoudSamples(heardByPhone), kRate / 4)
            << "the phone's speaker, " << heardByPhone.size() << " samples\n"
            << relay_.Log() << PhoneLog();
        EXPECT_GT(LoudSamples(heardByBob), kRate / 4)
            << "the agent's speaker, " << heardByBob.size() << " samples\n"
            << relay_.Log() << PhoneLog();
    }

    // Waits until the proxy holds a contact of alice at the address and port.
    bool RegisteredAt(const std::string& at) {
        const auto deadline = std::chrono::steady_clock::now() + kTunnelBound;
        while (std::chrono::steady_clock::now() < deadline) {
            for (const auto& contact : network_.Proxy().Contacts("alice"))
                if (contact.address.find(at) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return false;
    }

    // A later start hands the running phone the address to call, and ends.
    void PhoneCalls(const std::string& uri) {
        ChildProcess later(side_.Exec({RINGWELL_PROGRAM, "-headless", uri}),
                           {"XDG_CONFIG_HOME=" + home_.path().string(), "DISPLAY=", "WAYLAND_DISPLAY="});
        EXPECT_EQ(later.WaitForExit(std::chrono::seconds(30)), 255) << later.Output();
    }

    // Saves a text setting as the window would; saved settings win over Tessel.ini, and the phone reads
    // them again when the device's addresses change.
    void SaveSetting(const std::string& key, const std::string& value) {
        const auto path = home_.path() / "ringwell" / "current-user.registry";
        const std::string section = "[SOFTWARE/NorvaleNetworksInc/Tessel]";
        std::vector<std::string> lines;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        if (lines.empty()) lines.emplace_back("ringwell registry 1");
        auto at = std::find(lines.begin(), lines.end(), section);
        if (at == lines.end()) at = lines.insert(lines.end(), section);
        lines.insert(at + 1, "\"" + key + "\" = string \"" + value + "\"");
        const auto written = path.string() + ".new";
        std::ofstream out(written);
        for (const auto& line : lines) out << line << "\n";
        out.close();
        std::filesystem::rename(written, path);
    }

    std::string PhoneLog() {
        if (!phone_) return {};
        phone_->Drain();
        return phone_->Output();
    }

    void TearDown() override {
        if (phone_) {
            EXPECT_EQ(phone_->Stop(SIGTERM, kPhoneCloseBound), 0) << PhoneLog();
        }
    }

    SipNetwork network_;
    FirewalledSide side_;
    PulseServer pulse_{network_.Folder().path()};
    Relay relay_;
    TempFolder home_;
    std::unique_ptr<Baresip> bob_;
    std::unique_ptr<ChildProcess> phone_;
};

TEST_F(PhoneTunnelTest, WithUdpBlockedTheCallAndItsSpeechTravelThroughTheTunnelOverTcp) {
    StartAll(true);
    HoldsACallWithSpeechBothWays();
    const std::uint16_t rtp = relay_.LastChannel("rtp");
    ASSERT_NE(rtp, 0) << relay_.Log();
    // A second of speech each way is fifty packets.
    const std::size_t forwarded = relay_.Count("FORWARD tcp " + std::to_string(rtp) + " ");
    const std::size_t delivered = relay_.Count("DELIVER tcp " + std::to_string(rtp) + " ");
    RecordProperty("rtp_packets_from_phone", static_cast<int>(forwarded));
    RecordProperty("rtp_packets_to_phone", static_cast<int>(delivered));
    EXPECT_GT(forwarded, 50u) << relay_.Log();
    EXPECT_GT(delivered, 50u) << relay_.Log();
    EXPECT_EQ(relay_.Count("UDP-UP"), 0u) << relay_.Log();
    // RTCP goes through the odd channel beside the RTP one: the phone's reports reach the agent.
    const std::string rtcp = std::to_string(rtp + 1);
    RecordProperty("rtcp_packets_from_phone", static_cast<int>(relay_.Count("FORWARD tcp " + rtcp + " ")));
    RecordProperty("rtcp_packets_to_phone", static_cast<int>(relay_.Count("DELIVER tcp " + rtcp + " ")));
    EXPECT_GT(relay_.Count("FORWARD tcp " + rtcp + " "), 0u) << relay_.Log();
    // The call's end gives its channel back.
    EXPECT_TRUE(relay_.Process().WaitForOutput("UNCHANNEL " + std::to_string(rtp) + "\n", kCallBound))
        << relay_.Log();
    // The encryption service's message reached the SIP side, which shows its text.
    EXPECT_NE(PhoneLog().find(kVeilcryptNote), std::string::npos) << PhoneLog();
}

TEST_F(PhoneTunnelTest, WithUdpAllowedTheSpeechMovesToTheUdpPath) {
    StartAll(false);
    ASSERT_TRUE(relay_.Process().WaitForOutput("UDP-DOWN", kTunnelBound)) << relay_.Log() << PhoneLog();
    HoldsACallWithSpeechBothWays();
    const std::uint16_t rtp = relay_.LastChannel("rtp");
    ASSERT_NE(rtp, 0) << relay_.Log();
    const std::size_t forwarded = relay_.Count("FORWARD udp " + std::to_string(rtp) + " ");
    const std::size_t delivered = relay_.Count("DELIVER udp " + std::to_string(rtp) + " ");
    RecordProperty("rtp_packets_from_phone", static_cast<int>(forwarded));
    RecordProperty("rtp_packets_to_phone", static_cast<int>(delivered));
    EXPECT_GT(forwarded, 50u) << relay_.Log();
    EXPECT_GT(delivered, 50u) << relay_.Log();
}

// Without RTP in the tunnel only SIP travels through it; the sound goes straight between phone and agent.
TEST_F(PhoneTunnelTest, WithoutRtpInTheTunnelOnlySipTravelsThroughIt) {
    StartAll(false, "ForceRTPBurrow=0\n");
    HoldsACallWithSpeechBothWays();
    EXPECT_EQ(relay_.LastChannel("rtp"), 0) << relay_.Log();
    const std::string sip = std::to_string(relay_.LastChannel("sip"));
    EXPECT_EQ(relay_.Count("FORWARD"),
              relay_.Count("FORWARD tcp " + sip + " ") + relay_.Count("FORWARD udp " + sip + " "))
        << relay_.Log();
}

// The tunnel's host changes in the saved settings while the phone runs. At the next change of the device's
// addresses, which makes it read its settings again, the phone bids the relay farewell, logs in at the one
// of the new host and registers through it: no restart.
TEST_F(PhoneTunnelTest, AChangedHostMovesTheTunnelWithoutARestart) {
    StartAll(true);
    Relay second(kProxyAddress);
    ASSERT_TRUE(second.Start()) << second.Log();
    SaveSetting("burrow:BurrowHost", kProxyAddress);
    const auto added = RunCommand(side_.Exec({"ip", "addr", "add", "10.77.0.31/24", "dev", "v1"}));
    ASSERT_EQ(added.code, 0) << added.output;
    EXPECT_TRUE(second.Process().WaitForOutput("LOGIN ", kTunnelBound)) << second.Log() << PhoneLog();
    EXPECT_TRUE(relay_.Process().WaitForOutput("goodbye", kTunnelBound)) << relay_.Log();
    EXPECT_TRUE(RegisteredThrough(second, 0)) << network_.Proxy().Log() << second.Log() << PhoneLog();
    second.Stop();
}

TEST_F(PhoneTunnelTest, RegistersAgainWhenTheRelayRestarts) {
    StartAll(true);
    relay_.Stop();
    ASSERT_TRUE(relay_.Start()) << relay_.Log();
    ASSERT_TRUE(relay_.Process().WaitForOutput("LOGIN " + std::string(kPhoneAddress), kTunnelBound))
        << relay_.Log() << PhoneLog();
    EXPECT_TRUE(RegisteredThrough(0)) << network_.Proxy().Log() << relay_.Log() << PhoneLog();
}

// Only the tunnel's host is set, and the tunnel is never used: the STUN server beside it finds the kind of
// firewall and then, asked from the SIP and the RTP socket themselves, the ports that the far end reaches.
// The agent's call arrives at the registered contact, and its speech at the port that the offer names.
TEST_F(PhoneTunnelTest, BehindASingleMappedPortFirewallTheTunnelHostFindsThePortsThatTheFarEndReaches) {
    ASSERT_EQ(network_.Start(), "");
    ASSERT_EQ(side_.Failure(), "");
    ASSERT_TRUE(side_.MapPortsFromARange()) << side_.Failure();
    StunServer stun;
    ASSERT_TRUE(stun.Start()) << stun.Log();
    // The far end is outside, though its addresses are private like the phone's.
    StartPhone(TesselIni({}, "0") + "[general]\nSendInternalIP=0\n");
    const std::string found = "Discovered external SIP port on symmetric firewall: ";
    ASSERT_TRUE(phone_->WaitForOutput(found, kTunnelBound)) << PhoneLog() << stun.Log();
    const std::string log = PhoneLog();
    const int port = std::atoi(log.c_str() + log.find(found) + found.size());
    EXPECT_GE(port, 40000) << log;
    EXPECT_LE(port, 40999) << log;
    const std::string contact = std::string(kPhoneAddress) + ":" + std::to_string(port);
    ASSERT_TRUE(RegisteredAt(contact)) << contact << "\n" << network_.Proxy().Log() << PhoneLog();
    const std::size_t from = network_.Proxy().Log().size();
    HoldsACallWithSpeechBothWays();
    // The answer names the port that the RTP socket's own probe found, one of the firewall's range.
    EXPECT_TRUE(network_.Proxy().WaitForLog(
        std::string("answer 200 of alice with media at c=IN IP4 ") + kPhoneAddress + " on m=audio 40",
        kCallBound, from))
        << network_.Proxy().Log();
}

// No STUN answer comes, so the provider's page tells the public address. The phone, told that the far end
// is outside, names that address in its registration and offers its media there.
TEST_F(PhoneTunnelTest, WhenStunFailsTheAddressThatThePageTellsIsTheOneThePhoneShows) {
    ASSERT_EQ(network_.Start(), "");
    ASSERT_EQ(side_.Failure(), "");
    ASSERT_TRUE(side_.DropStun()) << side_.Failure();
    AddressPage page;
    ASSERT_TRUE(page.Start()) << page.Log();
    StartPhone(TesselIni({}, "0") + "[general]\nSendInternalIP=0\n[STUN]\nPrimarySTUNServer=" + kPeerAddress +
               "\nBackupDiscoverNATIPServer=" + AddressPage::Url() + "\n");
    ASSERT_TRUE(phone_->WaitForOutput(std::string("NAT: ") + kPageAddress, kTunnelBound)) << PhoneLog();
    ASSERT_TRUE(RegisteredAt(std::string(kPageAddress) + ":5070")) << network_.Proxy().Log() << PhoneLog();

    Baresip bob(network_.Folder().path() / "bob", PeerAgent("bob", "bob-secret", 5081, 4445));
    ASSERT_TRUE(bob.Start()) << bob.Failure();
    ASSERT_TRUE(bob.WaitForRegistered()) << bob.Log();
    const std::size_t from = network_.Proxy().Log().size();
    PhoneCalls(std::string("sip:bob@") + kDomain);
    EXPECT_TRUE(network_.Proxy().WaitForLog(
        std::string("offer of alice with media at c=IN IP4 ") + kPageAddress, kCallBound, from))
        << network_.Proxy().Log() << PhoneLog();
    ASSERT_TRUE(bob.WaitForEvent("CALL_INCOMING", kCallBound)) << bob.Log() << PhoneLog();
    ASSERT_TRUE(bob.Command("hangup"));
}

}  // namespace
}  // namespace ringwell::testing
