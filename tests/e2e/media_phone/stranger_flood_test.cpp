// A stranger floods the phone in the middle of a call with a user agent that we did not write: 100,000
// mutated SIP and RTP datagrams from an address of its own, outside the call's dialog, at the phone's SIP
// port and at the call's RTP and RTCP ports. The call keeps its sound both ways during and after the flood,
// the next call connects and has sound, and the phone's resident memory returns to its level once the
// strangers' dialogs have expired.
//
// The datagrams come from a seeded generator whose seed is printed; RINGWELL_FLOOD_SEED replays one.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "e2e/media_phone/media_world.h"
#include "e2e/support/baresip.h"
#include "e2e/support/namespace_phone.h"
#include "e2e/support/pulse_server.h"
#include "e2e/support/udp_socket.h"

namespace ringwell::testing {
namespace {

// The stranger's address, on the namespace's network beside the peers' and the proxy's.
constexpr const char* kStrangerAddress = "10.77.0.66";
constexpr std::uint16_t kStrangerPort = 5099;
constexpr int kPhoneSipPort = 5070;
// The far end sends a tone, so that what the phone plays tells whether it is the call's sound or
// the stranger's noise.
constexpr double kFarEndHz = 900;
constexpr int kToneSeconds = 600;
// The call carries PCMU alone, so its payload type is known.
constexpr std::uint8_t kCallPayloadType = 0;
constexpr std::size_t kDatagrams = 100000;
constexpr std::size_t kLargestDatagram = 65507;
// Sent in windows with a pause between them, so that the phone reads and handles the flood instead of its
// socket buffer dropping most of it; about ten seconds in all.
constexpr std::size_t kWindow = 250;
constexpr auto kPause = std::chrono::milliseconds(20);
// A sanitizer's allocator holds freed blocks back and keeps shadow memory beside them, so the phone's
// resident memory says nothing of its own there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kMemoryIsThePhones = false;
#else
constexpr bool kMemoryIsThePhones = true;
#endif
// The phone forgets an idle stranger's dialog 10 s after its last message; a little more for its timer.
constexpr auto kExpiry = std::chrono::seconds(13);
constexpr auto kSpeechReplayAfter = std::chrono::seconds(20);
// How long the phone may take to work off a flood's backlog, at most.
constexpr auto kBacklogBound = std::chrono::minutes(5);
// What the phone's trace shows of each message that it handles from the stranger.
const std::string kStrangerReceived = std::string("RECEIVE << ") + kStrangerAddress + ":";

std::uint64_t FloodSeed() {
    if (const char* given = std::getenv("RINGWELL_FLOOD_SEED"); given != nullptr && *given != '\0')
        return std::strtoull(given, nullptr, 10);
    return (static_cast<std::uint64_t>(std::random_device{}()) << 32) | std::random_device{}();
}

// The local ports of the UDP sockets that the process holds, each with the count of datagrams that its
// full receive buffer dropped.
std::map<std::uint16_t, unsigned long> UdpPortsOf(pid_t pid) {
    const std::string proc = "/proc/" + std::to_string(pid);
    std::set<std::string> inodes;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(proc + "/fd", error)) {
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (target.rfind("socket:[", 0) == 0) inodes.insert(target.substr(8, target.size() - 9));
    }
    std::map<std::uint16_t, unsigned long> ports;
    std::ifstream table(proc + "/net/udp");
    std::string row;
    std::getline(table, row);
    while (std::getline(table, row)) {
        std::istringstream fields(row);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode, references,
            pointer;
        unsigned long drops = 0;
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >>
            inode >> references >> pointer >> drops;
        const auto colon = local.find(':');
        if (colon == std::string::npos || !inodes.contains(inode)) continue;
        ports[static_cast<std::uint16_t>(std::stoul(local.substr(colon + 1), nullptr, 16))] = drops;
    }
    return ports;
}

// Datagrams that look like a stranger's SIP and RTP, mutated in the ways that a careless or hostile sender
// would: flipped bytes, cuts, lines doubled or dropped, lengths and values that lie, and plain noise.
class Mutator {
  public:
    explicit Mutator(std::uint64_t seed) : random_(seed) {}

    // A request or response from the stranger outside any dialog of the call, mutated nine times in ten.
    std::string Sip() {
        std::string message = BaseSip();
        if (Below(10) == 0) return message;
        for (std::uint32_t n = 1 + Below(3); n > 0; --n) MutateSip(message);
        return message;
    }

    // An RTP packet with the call's payload type most of the time, and fields, flags and lengths at random.
    std::string Rtp() {
        if (Below(20) == 0) return Bytes(Below(1500));
        const std::uint32_t csrcCount = Below(3) == 0 ? Below(16) : 0;
        const bool padding = Below(4) == 0;
        const bool extension = Below(4) == 0;
        std::string packet;
        packet += static_cast<char>(Below(20) == 0 ? Below(256)
                                                   : 0x80U | (padding ? 0x20U : 0U) |
                                                         (extension ? 0x10U : 0U) | csrcCount);
        const std::uint32_t payloadType = Below(5) == 0 ? Below(128) : kCallPayloadType;
        packet += static_cast<char>(payloadType | (Below(8) == 0 ? 0x80U : 0U));
        packet += Bytes(2 + 4 + 4);  // sequence, timestamp, SSRC
        packet += Bytes(4 * csrcCount);
        if (extension) {
            const std::uint32_t words = Below(4) == 0 ? Below(65536) : Below(8);
            packet += Bytes(2);
            packet += static_cast<char>(words >> 8);
            packet += static_cast<char>(words & 0xFFU);
            packet += Bytes(std::min<std::uint32_t>(4 * words, Below(64)));
        }
        packet += Bytes(Below(3) == 0 ? 160 : Below(400));
        if (padding && !packet.empty())
            packet.back() = static_cast<char>(Below(4) == 0 ? Below(256) : 1 + Below(8));
        if (Below(6) == 0) packet.resize(Below(static_cast<std::uint32_t>(packet.size()) + 1));
        return packet;
    }

    // What the RTCP port gets: reports of every type with lengths that may lie, or the RTP of Rtp().
    std::string Rtcp() {
        if (Below(2) == 0) return Rtp();
        std::string packet;
        packet += static_cast<char>(0x80U | Below(32));
        packet += static_cast<char>(200 + Below(6));
        packet += Bytes(2);  // length in words, at random
        packet += Bytes(4 + Below(120));
        return packet;
    }

  private:
    std::uint32_t Below(std::uint32_t bound) {
        return std::uniform_int_distribution<std::uint32_t>(0, bound - 1)(random_);
    }
    std::string Bytes(std::size_t count) {
        std::string bytes(count, '\0');
        for (auto& b : bytes) b = static_cast<char>(Below(256));
        return bytes;
    }
    std::string Token(std::size_t length) {
        static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        std::string token(length, 'x');
        for (auto& c : token) c = kAlphabet[Below(sizeof kAlphabet - 1)];
        return token;
    }

    // A valid message: INVITE, OPTIONS, REGISTER, BYE, NOTIFY or a 200 OK, each with a Call-ID, tags and a
    // branch of its own, so that none belongs to the call's dialog.
    std::string BaseSip() {
        const std::string self = std::string(kStrangerAddress) + ":" + std::to_string(kStrangerPort);
        const std::string phone =
            std::string("sip:alice@") + kPeerAddress + ":" + std::to_string(kPhoneSipPort);
        const std::string via = "Via: SIP/2.0/UDP " + self + ";branch=z9hG4bK" + Token(12) + "\r\n";
        const std::string from = "From: <sip:mallory@" + self + ">;tag=" + Token(8) + "\r\n";
        const std::string callId = "Call-ID: " + Token(20) + "@" + kStrangerAddress + "\r\n";
        const std::string contact = "Contact: <sip:mallory@" + self + ">\r\n";
        const std::string sequence = std::to_string(1 + Below(1000));
        std::string head;
        std::string body;
        switch (Below(6)) {
            case 0:
                head = "INVITE " + phone + " SIP/2.0\r\n" + via + from + "To: <" + phone + ">\r\n" + callId +
                       "CSeq: " + sequence + " INVITE\r\n" + contact + "Content-Type: application/sdp\r\n";
                body = std::string("v=0\r\no=mallory 1 1 IN IP4 ") + kStrangerAddress +
                       "\r\ns=-\r\nc=IN IP4 " + kStrangerAddress + "\r\nt=0 0\r\nm=audio " +
                       std::to_string(40000 + 2 * Below(1000)) +
                       " RTP/AVP 0 8 101\r\na=rtpmap:101 telephone-event/8000\r\na=sendrecv\r\n";
                break;
            case 1:
                head = "OPTIONS " + phone + " SIP/2.0\r\n" + via + from + "To: <" + phone + ">\r\n" + callId +
                       "CSeq: " + sequence + " OPTIONS\r\nAccept: application/sdp\r\n";
                break;
            case 2:
                head = "REGISTER sip:" + std::string(kPeerAddress) + ":" + std::to_string(kPhoneSipPort) +
                       " SIP/2.0\r\n" + via + from + "To: <sip:mallory@" + self + ">\r\n" + callId +
                       "CSeq: " + sequence + " REGISTER\r\n" + contact + "Expires: 3600\r\n";
                break;
            case 3:
                head = "BYE " + phone + " SIP/2.0\r\n" + via + from + "To: <" + phone + ">;tag=" + Token(8) +
                       "\r\n" + callId + "CSeq: " + sequence + " BYE\r\n";
                break;
            case 4:
                head = "NOTIFY " + phone + " SIP/2.0\r\n" + via + from + "To: <" + phone +
                       ">;tag=" + Token(8) + "\r\n" + callId + "CSeq: " + sequence + " NOTIFY\r\n" + contact;
                if (Below(2) == 0) {
                    head +=
                        "Event: refer\r\nSubscription-State: active;expires=60\r\n"
                        "Content-Type: message/sipfrag\r\n";
                    body = "SIP/2.0 200 OK\r\n";
                } else {
                    head +=
                        "Event: message-summary\r\nSubscription-State: active\r\n"
                        "Content-Type: application/simple-message-summary\r\n";
                    body = "Messages-Waiting: yes\r\nVoice-Message: 2/8 (0/2)\r\n";
                }
                break;
            default:
                head = "SIP/2.0 200 OK\r\nVia: SIP/2.0/UDP " + std::string(kPeerAddress) + ":" +
                       std::to_string(kPhoneSipPort) + ";branch=z9hG4bK" + Token(12) + "\r\n" + from +
                       "To: <" + phone + ">;tag=" + Token(8) + "\r\n" + callId + "CSeq: " + sequence +
                       (Below(2) == 0 ? " INVITE\r\n" : " OPTIONS\r\n") + contact;
                break;
        }
        return head + "Max-Forwards: 70\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
               body;
    }

    void MutateSip(std::string& message) {
        static const char* const kBogusValues[] = {"",
                                                   " ",
                                                   "99999999999999999999",
                                                   "-1",
                                                   "4294967296 INVITE",
                                                   ";;;;;;",
                                                   "<sip:",
                                                   "\"unterminated",
                                                   "SIP/2.0/UDP",
                                                   "sip:@:99999;branch=",
                                                   "<sip:a@b>;tag=;tag=;tag=",
                                                   "\t\t\t"};
        static const char* const kLengths[] = {"4294967295", "4294967296", "99999999999999999999",
                                               "-1",         "2147483648", "65536",
                                               "1e9",        "0x10",       ""};
        if (message.empty()) message = "\r\n";
        switch (Below(9)) {
            case 0:  // flipped bytes
                for (std::uint32_t n = 1 + Below(8); n > 0; --n)
                    message[Below(static_cast<std::uint32_t>(message.size()))] ^=
                        static_cast<char>(1U << Below(8));
                break;
            case 1:  // cut short
                message.resize(Below(static_cast<std::uint32_t>(message.size())));
                break;
            case 2:    // a line doubled, or repeated hundreds of times
            case 3: {  // a line dropped
                auto lines = Lines(message);
                const std::size_t at = Below(static_cast<std::uint32_t>(lines.size()));
                const std::string line = lines[at];
                if (Below(2) == 0) {
                    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
                } else {
                    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at),
                                 Below(4) == 0 ? 50 + Below(400) : 1, line);
                }
                message = Join(lines);
                break;
            }
            case 4:  // a Content-Length that lies
                SetHeader(
                    message, "Content-Length",
                    Below(3) == 0 ? std::to_string(Below(100000)) : kLengths[Below(std::size(kLengths))]);
                break;
            case 5: {  // a header with a value that is not one
                static const char* const kNames[] = {"Via",  "From",    "To",           "Call-ID",
                                                     "CSeq", "Contact", "Max-Forwards", "Expires"};
                const std::uint32_t pick = Below(3);
                SetHeader(message, kNames[Below(std::size(kNames))],
                          pick == 0   ? std::string(kBogusValues[Below(std::size(kBogusValues))])
                          : pick == 1 ? Bytes(1 + Below(64))
                                      : std::string(1000 + Below(8000), 'A'));
                break;
            }
            case 6:  // noise in place of the message
                message = Bytes(Below(1500));
                break;
            case 7:  // noise inserted
                message.insert(Below(static_cast<std::uint32_t>(message.size()) + 1), Bytes(1 + Below(32)));
                break;
            default:  // a start line that is not one
                message.replace(0, message.find("\r\n"),
                                Below(2) == 0 ? "INVITE sip: SIP/9.9" : "SIP/2.0 99999 ?");
                break;
        }
    }

    static std::vector<std::string> Lines(const std::string& message) {
        std::vector<std::string> lines;
        std::size_t at = 0;
        for (std::size_t end; (end = message.find("\r\n", at)) != std::string::npos; at = end + 2)
            lines.push_back(message.substr(at, end - at));
        lines.push_back(message.substr(at));
        return lines;
    }
    static std::string Join(const std::vector<std::string>& lines) {
        std::string message;
        for (std::size_t i = 0; i < lines.size(); ++i) message += (i == 0 ? "" : "\r\n") + lines[i];
        return message;
    }
    // Replaces the value of the first header of that name, or adds the header when there is none.
    static void SetHeader(std::string& message, const std::string& name, const std::string& value) {
        const std::size_t at = message.find("\r\n" + name + ":");
        if (at == std::string::npos) {
            const std::size_t first = message.find("\r\n");
            message.insert(first == std::string::npos ? message.size() : first + 2,
                           name + ": " + value + "\r\n");
            return;
        }
        const std::size_t start = at + 2 + name.size() + 1;
        const std::size_t end = message.find("\r\n", start);
        message.replace(start, end == std::string::npos ? std::string::npos : end - start, " " + value);
    }

    std::mt19937_64 random_;
};

// The stranger: a UDP socket on its own address, and the flood it sends.
class Stranger {
  public:
    [[nodiscard]] bool Ready() const { return socket_.Ready(); }

    // Half SIP at the phone's SIP port; half RTP, mostly at the RTP port and the rest at the RTCP port.
    // The count of datagrams that the network took.
    std::size_t Flood(std::uint64_t seed, std::uint16_t rtpPort) const {
        Mutator mutator(seed);
        const sockaddr_in sip = UdpSocket::Address(kPeerAddress, kPhoneSipPort);
        const sockaddr_in rtp = UdpSocket::Address(kPeerAddress, rtpPort);
        const sockaddr_in rtcp = UdpSocket::Address(kPeerAddress, static_cast<std::uint16_t>(rtpPort + 1));
        std::size_t sent = 0;
        for (std::size_t i = 0; i < kDatagrams; ++i) {
            std::string datagram;
            const sockaddr_in* to = &sip;
            if (i % 2 == 0) {
                datagram = mutator.Sip();
            } else if (i % 8 != 7) {
                datagram = mutator.Rtp();
                to = &rtp;
            } else {
                datagram = mutator.Rtcp();
                to = &rtcp;
            }
            // A line repeated hundreds of times may outgrow what one datagram holds.
            if (datagram.size() > kLargestDatagram) datagram.resize(kLargestDatagram);
            if (socket_.SendTo(datagram, *to)) ++sent;
            if ((i + 1) % kWindow == 0) std::this_thread::sleep_for(kPause);
        }
        return sent;
    }

  private:
    UdpSocket socket_{kStrangerAddress, kStrangerPort};
};

class StrangerFloodTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(kSpeech)) << "the speech recordings are not installed";
        ASSERT_EQ(network_.Start(), "");
        const auto address =
            RunCommand({"ip", "addr", "add", std::string(kStrangerAddress) + "/24", "dev", "v0"});
        ASSERT_EQ(address.code, 0) << address.output;
        ASSERT_TRUE(pulse_.Start()) << pulse_.Failure();
        const auto tone = network_.Folder().path() / "bob.wav";
        // The agent hangs up when its sound file ends: the file outlasts the slowest run of the test.
        ASSERT_TRUE(WriteToneWav(tone, kFarEndHz, kToneSeconds));
        auto settings = PeerAgent("bob", "bob-secret", 5081, 4445);
        settings.audioSource = "aufile," + tone.string();
        settings.audioPlayer = "alsa,default";
        settings.environment = pulse_.ClientEnvironment(kPeerSink);
        bob_ = std::make_unique<Baresip>(network_.Folder().path() / "bob", settings);
        ASSERT_TRUE(bob_->Start()) << bob_->Failure();
        ASSERT_TRUE(bob_->WaitForRegistered()) << bob_->Log();
        phone_ = std::make_unique<NamespacePhone>(
            network_.Namespace(), home_.path(), PhoneIni("alice", kPhoneSipPort, "[codecs]\ncodec1=g711u\n"),
            std::vector<std::string>{}, pulse_.ClientEnvironment());
        ASSERT_TRUE(phone_->WaitUntilReady()) << phone_->Process().Output();
        ASSERT_TRUE(network_.Proxy().WaitForContacts("alice", 1, kRegisterBound)) << network_.Proxy().Log();
        // The phone traces every message that it gets; its output is read all along, so that the flood's
        // trace never fills the pipe and stalls the phone behind it.
        reader_ = std::jthread([this](const std::stop_token& stop) {
            std::size_t scanned = 0;
            while (!stop.stop_requested()) {
                {
                    const std::lock_guard lock(outputMutex_);
                    phone_->Process().Drain();
                    const std::string& output = phone_->Process().Output();
                    if (output.find(kStrangerReceived, scanned) != std::string::npos)
                        lastStrangerHandled_ = std::chrono::steady_clock::now();
                    if (output.size() >= kStrangerReceived.size())
                        scanned = output.size() - kStrangerReceived.size() + 1;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }

    void TearDown() override { StopReading(); }

    // Waits until the phone has handled the last of the stranger's messages and forgotten the dialogs that
    // they opened; a phone built with a sanitizer works off a flood's backlog for seconds after it.
    void AwaitStrangersForgotten() {
        const auto bound = std::chrono::steady_clock::now() + kBacklogBound;
        while (std::chrono::steady_clock::now() < bound) {
            std::chrono::steady_clock::time_point last;
            {
                const std::lock_guard lock(outputMutex_);
                last = lastStrangerHandled_;
            }
            if (std::chrono::steady_clock::now() >= last + kExpiry) return;
            std::this_thread::sleep_until(std::min(last + kExpiry, bound));
        }
        ADD_FAILURE() << "the phone was still handling the stranger's messages after "
                      << std::chrono::duration_cast<std::chrono::seconds>(kBacklogBound).count() << " s";
    }

    void StopReading() {
        if (!reader_.joinable()) return;
        reader_.request_stop();
        reader_.join();
    }

    // The end of the phone's output, for a failure's message: the flood's trace makes the whole too long.
    std::string PhoneLog() {
        const std::lock_guard lock(outputMutex_);
        const std::string& output = phone_->Process().Output();
        constexpr std::size_t kTail = 16384;
        return output.size() <= kTail ? output : "...\n" + output.substr(output.size() - kTail);
    }

    // The phone calls the agent, which answers, and speech is played into the phone's microphone. The phone
    // places it, rather than answering by itself, so that a stranger's call still ringing is never taken up.
    void Call() {
        NamespacePhone dialer(network_.Namespace(), home_.path(), "", {std::string("sip:bob@") + kDomain});
        ASSERT_EQ(dialer.Process().WaitForExit(std::chrono::seconds(30)), 255) << dialer.Process().Output();
        ASSERT_TRUE(bob_->WaitForEvent("CALL_INCOMING", kCallBound)) << bob_->Log() << PhoneLog();
        ASSERT_TRUE(bob_->Command("accept"));
        ASSERT_TRUE(bob_->WaitForEvent("CALL_ESTABLISHED", kCallBound)) << bob_->Log() << PhoneLog();
        ASSERT_TRUE(pulse_.Play(kSpeech, kMicrophoneSink));
        speechStarted_ = std::chrono::steady_clock::now();
    }

    // The speech lasts 30 s, less than a slow run takes from the call to its last measurement: it is
    // played again once most of it has been heard.
    void KeepTalking() {
        if (std::chrono::steady_clock::now() - speechStarted_ < kSpeechReplayAfter) return;
        EXPECT_TRUE(pulse_.Play(kSpeech, kMicrophoneSink));
        speechStarted_ = std::chrono::steady_clock::now();
    }

    // Three seconds of what each side hears, which a null sink that was idle may take longer to render:
    // the phone's speaker plays the agent's tone, not noise, and the agent's plays speech. True when both
    // did; with `expect`, a side that did not is a failure.
    bool SoundBothWays(const std::string& when, bool expect) {
        SCOPED_TRACE(when);
        KeepTalking();
        EXPECT_TRUE(pulse_.StartRecording(kSpeakerSink));
        EXPECT_TRUE(pulse_.StartRecording(kPeerSink));
        EXPECT_TRUE(pulse_.WaitForRecorded(3 * kRate, kCallBound, kSpeakerSink));
        EXPECT_TRUE(pulse_.WaitForRecorded(3 * kRate, kCallBound, kPeerSink));
        // The end of a ring-back may still drain at first, so the phone's speaker is judged on the last two
        // seconds.
        const auto recorded = pulse_.StopRecording(kSpeakerSink);
        const std::vector<std::int16_t> heardByPhone(
            recorded.end() - static_cast<std::ptrdiff_t>(std::min(recorded.size(), 2 * kRate)),
            recorded.end());
        const auto heardByBob = pulse_.StopRecording(kPeerSink);
        const std::size_t phoneLoud = LoudSamples(heardByPhone);
        const double farEndShare = ToneShare(heardByPhone, {kFarEndHz});
        const std::size_t bobLoud = LoudSamples(heardByBob);
        std::printf(
            "%s: phone heard %zu loud of %zu, the far end's tone %.3f of it (a waiting call's beeps %.3f); "
            "agent heard %zu loud of %zu\n",
            when.c_str(), phoneLoud, heardByPhone.size(), farEndShare, ToneShare(heardByPhone, {440, 480}),
            bobLoud, heardByBob.size());
        const bool heard = phoneLoud > kRate && farEndShare > 0.5 && bobLoud > kRate / 4;
        if (expect) {
            EXPECT_GT(phoneLoud, kRate) << "the phone's speaker\n" << PhoneLog();
            EXPECT_GT(farEndShare, 0.5) << "the phone's speaker";
            EXPECT_GT(bobLoud, kRate / 4) << "the agent's speaker\n" << bob_->Log();
        }
        return heard;
    }

    // In a call that is flowing, the sound never stops.
    void ExpectSoundBothWays(const std::string& when) { SoundBothWays(when, true); }

    // A call that has just connected has sound both ways within a few windows: its audio devices may be
    // slow to start on a loaded machine.
    void AwaitSoundBothWays(const std::string& when) {
        for (int attempt = 1; attempt < 4; ++attempt)
            if (SoundBothWays(when, false)) return;
        SoundBothWays(when, true);
    }

    void HangUp() {
        ASSERT_TRUE(bob_->Command("hangup"));
        EXPECT_TRUE(bob_->WaitForEvent("CALL_CLOSED", kCallBound)) << bob_->Log();
    }

    SipNetwork network_{kMediaUsers};
    PulseServer pulse_{network_.Folder().path()};
    std::unique_ptr<Baresip> bob_;
    TempFolder home_;
    std::unique_ptr<NamespacePhone> phone_;
    std::mutex outputMutex_;
    std::chrono::steady_clock::time_point speechStarted_;
    // When the phone's trace last showed a message from the stranger; guarded by `outputMutex_`.
    std::chrono::steady_clock::time_point lastStrangerHandled_;
    std::jthread reader_;
};

TEST_F(StrangerFloodTest, CallKeepsItsSoundNextCallConnectsAndMemoryReturnsToItsLevel) {
    const pid_t pid = phone_->Process().Pid();
    const auto portsBefore = UdpPortsOf(pid);
    ASSERT_NO_FATAL_FAILURE(Call());
    AwaitSoundBothWays("before the flood");

    // The call's RTP port is the even one of the pair that the call opened; its RTCP port is the next.
    std::uint16_t rtpPort = 0;
    const auto portsInCall = UdpPortsOf(pid);
    for (const auto& [port, drops] : portsInCall)
        if (!portsBefore.contains(port) && port % 2 == 0 && portsInCall.contains(port + 1)) rtpPort = port;
    ASSERT_NE(rtpPort, 0) << "no RTP port among the phone's " << portsInCall.size() << " UDP ports";
    const long level = ResidentKib(pid);
    ASSERT_GT(level, 0);

    const std::uint64_t seed = FloodSeed();
    std::printf("flood seed %llu (RINGWELL_FLOOD_SEED replays it), RTP port %u\n",
                static_cast<unsigned long long>(seed), rtpPort);
    RecordProperty("flood_seed", std::to_string(seed));
    Stranger stranger;
    ASSERT_TRUE(stranger.Ready());
    const auto started = std::chrono::steady_clock::now();
    auto flood = std::async(std::launch::async, [&] { return stranger.Flood(seed, rtpPort); });
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ExpectSoundBothWays("during the flood");
    const std::size_t sent = flood.get();
    const auto ended = std::chrono::steady_clock::now();
    const long peak = ResidentKib(pid);
    const auto portsAfter = UdpPortsOf(pid);
    const auto dropped = [&](std::uint16_t port) {
        return portsAfter.contains(port) ? portsAfter.at(port) - portsInCall.at(port) : 0UL;
    };
    std::printf(
        "%zu of %zu datagrams sent in %.1f s; dropped by the phone's full buffers: SIP %lu, RTP %lu, "
        "RTCP %lu\n",
        sent, kDatagrams, std::chrono::duration<double>(ended - started).count(), dropped(kPhoneSipPort),
        dropped(rtpPort), dropped(static_cast<std::uint16_t>(rtpPort + 1)));
    EXPECT_GT(sent, kDatagrams * 9 / 10);
    {
        const std::lock_guard lock(outputMutex_);
        ASSERT_TRUE(phone_->Process().Running());
    }
    ExpectSoundBothWays("after the flood");

    AwaitStrangersForgotten();
    const long settled = ResidentKib(pid);
    // A second flood of other datagrams, and its dialogs left to expire too.
    EXPECT_GT(stranger.Flood(seed + 1, rtpPort), kDatagrams * 9 / 10);
    AwaitStrangersForgotten();
    const long again = ResidentKib(pid);
    std::printf(
        "resident memory, KiB: %ld in the call, %ld after the flood, %ld once settled, %ld once "
        "settled after a second flood\n",
        level, peak, settled, again);
    // Once the strangers' dialogs have expired the phone gives the room they and their messages took back
    // to the system, and the level returns to within 3.2 MiB of where it was in the runs measured, 6.2 MiB
    // on a machine busy with other tests, whose slower SIP thread let more of the flood wait in its queue
    // (when nothing gave it back, the allocator kept 10 to 11 MiB of the flood's); the bound is 8 MiB. A
    // second flood must not raise it further: 3 MiB is less than 64 bytes kept for each of its 50,000 SIP
    // messages, far less than a dialog's state, and over three times what the level moved between floods in
    // the runs measured (70 to 810 KiB, the most on a loaded machine).
    if (kMemoryIsThePhones) {
        EXPECT_LT(settled, level + 8 * 1024) << "in the call " << level << " KiB, after the flood " << peak;
        EXPECT_LT(again, settled + 3 * 1024)
            << "after the first flood " << settled << " KiB, after the second " << again << " KiB";
    }

    HangUp();
    ASSERT_NO_FATAL_FAILURE(Call());
    AwaitSoundBothWays("the next call");
    HangUp();
    StopReading();
    EXPECT_EQ(phone_->Process().Stop(SIGTERM, kPhoneCloseBound), 0) << PhoneLog();
}

}  // namespace
}  // namespace ringwell::testing
