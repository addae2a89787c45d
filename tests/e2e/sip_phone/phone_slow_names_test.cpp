// The real phone while its name server never answers for the names that strangers make up: a stream of
// requests names such hosts in every header that can name one, and meanwhile the phone answers plain
// OPTIONS at once, takes a call from an agent through the proxy, and an account whose proxy has such a
// name waits for it without holding anything else up.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "e2e/sip_phone/phone_call_world.h"

namespace ringwell::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Where the name server forwards what is not its own: a socket that takes every question and answers none.
constexpr int kSilentPort = 5353;
// What a name look-up may take before the phone gives up on it, and far beyond a plain answer's time.
constexpr auto kPromptBound = std::chrono::milliseconds(1000);

class UdpSocket {
  public:
    explicit UdpSocket(int port = 0) : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(static_cast<std::uint16_t>(port));
        ::inet_pton(AF_INET, kPeerAddress, &local.sin_addr);
        bound_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
    }
    ~UdpSocket() {
        if (fd_ >= 0) ::close(fd_);
    }
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    [[nodiscard]] bool Bound() const { return bound_; }
    void SendTo(const std::string& text, const std::string& address, int port) const {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<std::uint16_t>(port));
        ::inet_pton(AF_INET, address.c_str(), &to.sin_addr);
        static_cast<void>(
            ::sendto(fd_, text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to));
    }
    // One datagram, or nothing within the wait.
    std::optional<std::string> Receive(int waitMs) const {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, waitMs) != 1) return std::nullopt;
        char buffer[4096];
        const auto n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) return std::nullopt;
        return std::string(buffer, static_cast<std::size_t>(n));
    }
    [[nodiscard]] int Port() const {
        sockaddr_in local{};
        socklen_t length = sizeof local;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length);
        return ntohs(local.sin_port);
    }

  private:
    int fd_;
    bool bound_ = false;
};

std::string CallIdOf(const std::string& message) {
    const auto at = message.find("\r\nCall-ID: ");
    if (at == std::string::npos) return {};
    const auto start = at + 11;
    return message.substr(start, message.find("\r\n", start) - start);
}

// A request that names made-up hosts in its Request-URI, its Via's sent-by and maddr, its Contact and its
// Record-Route; each one's names are new.
std::string NamingRequest(int n, int port) {
    const std::string host = ".n" + std::to_string(n) + ".dead.test";
    return "OPTIONS sip:alice@ruri" + host + " SIP/2.0\r\nVia: SIP/2.0/UDP via" + host + ":" +
           std::to_string(port) + ";branch=z9hG4bKslow" + std::to_string(n) + ";maddr=maddr" + host +
           "\r\nRecord-Route: <sip:rr" + host + ";lr>\r\nContact: <sip:x@contact" + host +
           ">\r\nFrom: <sip:stranger@dead.test>;tag=s" + std::to_string(n) +
           "\r\nTo: <sip:alice@example.test>\r\nCall-ID: slow-" + std::to_string(n) +
           "@dead.test\r\nCSeq: 1 OPTIONS\r\nMax-Forwards: 70\r\nContent-Length: 0\r\n\r\n";
}

std::string PlainOptions(int n, int port) {
    return std::string("OPTIONS sip:alice@") + kPeerAddress + ":" + kPhoneSipPort +
           " SIP/2.0\r\nVia: SIP/2.0/UDP " + kPeerAddress + ":" + std::to_string(port) +
           ";branch=z9hG4bKplain" + std::to_string(n) + ";rport\r\nFrom: <sip:prober@example.test>;tag=p" +
           std::to_string(n) + "\r\nTo: <sip:alice@example.test>\r\nCall-ID: plain-" + std::to_string(n) +
           "@example.test\r\nCSeq: 1 OPTIONS\r\nMax-Forwards: 70\r\nContent-Length: 0\r\n\r\n";
}

class PhoneSlowNamesTest : public ::testing::Test {
  protected:
    void TearDown() override {
        if (phone_) {
            EXPECT_EQ(phone_->Process().Stop(SIGTERM, kPhoneCloseBound), 0) << PhoneLog();
        }
    }
    std::string PhoneLog() {
        phone_->Process().Drain();
        return phone_->Process().Output();
    }

    SipNetwork network_{kCallUsers, std::string(kPeerAddress) + "#" + std::to_string(kSilentPort)};
    PulseServer pulse_{network_.Folder().path()};
    Baresip bob_{network_.Folder().path() / "bob", PeerAgent("bob", "bob-secret", 5081, 4445)};
    TempFolder home_;
    std::unique_ptr<NamespacePhone> phone_;
};

TEST_F(PhoneSlowNamesTest, AnswersAndTakesACallWhileNamesNeverResolve) {
    ASSERT_EQ(network_.Start(), "");
    const UdpSocket silent(kSilentPort);
    ASSERT_TRUE(silent.Bound());
    ASSERT_TRUE(pulse_.Start()) << pulse_.Failure();
    ASSERT_TRUE(bob_.Start()) << bob_.Failure();
    ASSERT_TRUE(bob_.WaitForRegistered()) << bob_.Log();
    // Alice's account beside one whose proxy is named by a host that never resolves.
    phone_ = std::make_unique<NamespacePhone>(
        network_.Namespace(), home_.path(),
        AliceIni("[settings]\nAutoAnswerEnabled=1\nSecondsUntilAutoAnswer=1\n[general]\nDisplayName1=Dave\n"
                 "Username1=dave\nDomain1=dead.test\nProxyServer1=pbx.dead.test\nPassword1=dave-secret\n"),
        std::vector<std::string>{}, pulse_.ClientEnvironment());
    ASSERT_TRUE(phone_->WaitUntilReady()) << PhoneLog();
    ASSERT_TRUE(network_.Proxy().WaitForContacts("alice", 1, kCallRegisterBound)) << PhoneLog();

    // The strangers' stream, 20 requests a second, and a prober's plain OPTIONS every 50 ms.
    std::atomic<bool> running{true};
    const UdpSocket stranger;
    std::thread stream([&] {
        for (int n = 0; running; ++n) {
            stranger.SendTo(NamingRequest(n, stranger.Port()), kPeerAddress, std::stoi(kPhoneSipPort));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    const UdpSocket prober;
    std::mutex lock;
    std::map<std::string, Clock::time_point> asked;
    std::map<std::string, Clock::duration> answered;
    std::thread probe([&] {
        auto next = Clock::now();
        for (int n = 0; running; ++n) {
            {
                const std::lock_guard guard(lock);
                asked["plain-" + std::to_string(n) + "@example.test"] = Clock::now();
            }
            prober.SendTo(PlainOptions(n, prober.Port()), kPeerAddress, std::stoi(kPhoneSipPort));
            next += std::chrono::milliseconds(50);
            while (Clock::now() < next) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now());
                const auto reply = prober.Receive(static_cast<int>(left.count()) + 1);
                if (!reply || reply->rfind("SIP/2.0 200", 0) != 0) continue;
                const std::lock_guard guard(lock);
                const auto sent = asked.find(CallIdOf(*reply));
                if (sent != asked.end()) answered[sent->first] = Clock::now() - sent->second;
            }
        }
    });

    // A call from the agent through the proxy, answered by the phone while the stream goes on.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    ASSERT_TRUE(bob_.Command("dial", AliceUri()));
    const bool established = bob_.WaitForEvent("CALL_ESTABLISHED", kCallBound).has_value();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    running = false;
    stream.join();
    probe.join();
    ASSERT_TRUE(established) << bob_.Log();
    ASSERT_TRUE(bob_.Command("hangup"));
    EXPECT_TRUE(bob_.WaitForEvent("CALL_CLOSED", kCallBound)) << bob_.Log();

    // Every plain OPTIONS but the last few, still on their way at the stop, was answered promptly.
    std::size_t late = 0;
    std::size_t missing = 0;
    for (const auto& [id, when] : asked) {
        const auto found = answered.find(id);
        if (found == answered.end()) {
            ++missing;
        } else if (found->second > kPromptBound) {
            ++late;
        }
    }
    EXPECT_GT(asked.size(), 60U);
    EXPECT_LE(missing, 2U);
    EXPECT_EQ(late, 0U);

    // A stranger's OPTIONS is answered to where it came from: none of the names it makes up is looked
    // up. The dead proxy was asked for at its own pace: one look-up of its name, with its tries, in the
    // test's seconds.
    for (const char* named : {"ruri.n1.dead.test", "via.n1.dead.test", "maddr.n1.dead.test",
                              "rr.n1.dead.test", "contact.n1.dead.test"}) {
        EXPECT_FALSE(network_.Dns().Logged(named)) << named << "\n" << network_.Dns().Log();
    }
    EXPECT_TRUE(network_.Dns().Logged("query[A] pbx.dead.test")) << network_.Dns().Log();
    const std::string dns = network_.Dns().Log();
    const std::size_t proxyQueries = Occurrences(dns, "query[A] pbx.dead.test");
    EXPECT_GE(proxyQueries, 1U) << dns;
    EXPECT_LE(proxyQueries, 4U) << dns;
    EXPECT_FALSE(network_.Proxy().WaitForContacts("dave", 1, std::chrono::milliseconds(1)));
}

}  // namespace
}  // namespace ringwell::testing
