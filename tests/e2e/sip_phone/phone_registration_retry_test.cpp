// The real phone when registering goes wrong: a proxy that never answers, one that refuses the password,
// and a SIP port that another program holds are tried again at a measured pace rather than at once; and a
// registration that the proxy has lost, by a restart or because the phone's own address changed, comes
// back by itself.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "e2e/support/namespace_phone.h"
#include "e2e/support/sip_network.h"

namespace ringwell::testing {
namespace {

const std::map<std::string, std::string> kUsers = {{"alice", "alice-secret"}};
constexpr auto kRegisterBound = std::chrono::seconds(20);

std::string TesselIni(const std::string& proxyServer, const std::string& password,
                      const std::string& extra = {}) {
    return std::string("[general]\nDisplayName=Alice\nUsername=alice\nDomain=") + kDomain +
           "\nProxyServer=" + proxyServer + "\nPassword=" + password + "\n[hosts]\nListenSIPPort=5070\n" +
           extra;
}

// One REGISTER as the phone's traffic log shows it: when it was sent (the phone's millisecond tick),
// its CSeq, and whether it answered a challenge.
struct SentRegister {
    std::uint64_t at = 0;
    std::uint32_t cseq = 0;
    bool authorized = false;
};

std::uint64_t NumberAt(const std::string& text, std::size_t at) {
    std::uint64_t value = 0;
    std::from_chars(text.data() + at, text.data() + text.size(), value);
    return value;
}

std::vector<SentRegister> SentRegisters(const std::string& log) {
    std::vector<SentRegister> sent;
    const std::string stamp = "SEND TIME: ";
    for (auto at = log.find(stamp); at != std::string::npos;) {
        const auto next = log.find(stamp, at + 1);
        // A sent message runs to the next stamp, of either kind.
        const auto end = std::min(next, log.find("RECEIVE TIME: ", at));
        const std::string block = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (block.find("\nREGISTER ") != std::string::npos) {
            SentRegister r;
            r.at = NumberAt(block, stamp.size());
            if (const auto cseq = block.find("CSeq: "); cseq != std::string::npos)
                r.cseq = static_cast<std::uint32_t>(NumberAt(block, cseq + 6));
            r.authorized = block.find("Authorization: Digest") != std::string::npos;
            sent.push_back(r);
        }
        at = next;
    }
    return sent;
}

// The send times of the attempts that start afresh: the first send of each CSeq that answers no challenge.
std::vector<std::uint64_t> FreshAttempts(const std::vector<SentRegister>& sent) {
    std::vector<std::uint64_t> starts;
    std::uint32_t last = 0;
    for (const auto& r : sent) {
        if (r.cseq == last) continue;
        last = r.cseq;
        if (!r.authorized) starts.push_back(r.at);
    }
    return starts;
}

// Waits until the phone's log holds the count of fresh attempts; their REGISTERs so far, whatever the end.
std::vector<SentRegister> AwaitFreshAttempts(NamespacePhone& phone, std::size_t count,
                                             std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    auto sent = SentRegisters(phone.Process().Output());
    while (FreshAttempts(sent).size() < count && std::chrono::steady_clock::now() < deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        phone.Process().WaitForOutput("SEND TIME: ", left, phone.Process().Output().size());
        sent = SentRegisters(phone.Process().Output());
    }
    return sent;
}

// The phone's output so far, for a failure's message.
std::string Said(NamespacePhone& phone) {
    phone.Process().Drain();
    return phone.Process().Output();
}

// A UDP port of every address, held by the test as another program would hold it.
class HeldPort {
  public:
    explicit HeldPort(std::uint16_t number) : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in port{};
        port.sin_family = AF_INET;
        port.sin_port = htons(number);
        held_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<const sockaddr*>(&port), sizeof port) == 0;
    }
    HeldPort(const HeldPort&) = delete;
    HeldPort& operator=(const HeldPort&) = delete;
    ~HeldPort() {
        if (fd_ >= 0) ::close(fd_);
    }
    [[nodiscard]] bool Held() const { return held_; }

  private:
    int fd_;
    bool held_ = false;
};

struct RetryCase {
    const char* name;
    std::string proxyServer;
    std::string password;
    bool challenged;  // the proxy answers, with a challenge that the password cannot meet
};

// A failed registration is tried again only after its retry interval, which starts at 10 s; within one
// attempt the phone resends a REGISTER that gets no answer, and answers one challenge, no more.
TEST(PhoneRegistrationRetry, AFailedRegistrationIsTriedAgainAtAPace) {
    const std::string proxy = std::string(kProxyAddress) + ":5060";
    for (const RetryCase& c :
         {RetryCase{"nothing listens on the proxy's port", std::string(kProxyAddress) + ":5099",
                    "alice-secret", false},
          RetryCase{"the proxy's packets are dropped", "10.77.0.99:5060", "alice-secret", false},
          RetryCase{"a wrong password", proxy, "not-alices", true}}) {
        SCOPED_TRACE(c.name);
        SipNetwork network(kUsers);
        ASSERT_EQ(network.Start(), "");
        TempFolder home;
        NamespacePhone phone(network.Namespace(), home.path(), TesselIni(c.proxyServer, c.password));
        ASSERT_TRUE(phone.WaitUntilReady()) << phone.Process().Output();

        const auto sent = AwaitFreshAttempts(phone, 2, std::chrono::seconds(40));
        const auto starts = FreshAttempts(sent);
        ASSERT_GE(starts.size(), 2U) << phone.Process().Output();
        EXPECT_GE(starts[1] - starts[0], 10000U) << phone.Process().Output();
        // Everything sent for the first attempt, before the second began.
        std::size_t first = 0;
        std::size_t answers = 0;
        for (const auto& r : sent) {
            if (r.at >= starts[1]) break;
            ++first;
            if (r.authorized) ++answers;
        }
        if (c.challenged) {
            EXPECT_EQ(answers, 1U) << "one answer to the challenge, no more\n" << phone.Process().Output();
            EXPECT_TRUE(network.Proxy().Contacts("alice").empty());
        } else {
            EXPECT_EQ(answers, 0U);
            EXPECT_GE(first, 2U) << "an unanswered REGISTER is resent\n" << phone.Process().Output();
        }
        EXPECT_LE(first, 8U) << phone.Process().Output();
        EXPECT_EQ(phone.Process().Stop(SIGTERM, kPhoneCloseBound), 0) << phone.Process().Output();
    }
}

// Another program holds the phone's SIP port: the phone tries to listen there again at a pace, then moves
// on to the next port and registers from it.
TEST(PhoneRegistrationRetry, ATakenPortIsTriedAtAPaceThenTheNextOneRegisters) {
    SipNetwork network(kUsers);
    ASSERT_EQ(network.Start(), "");
    const HeldPort held(5070);
    ASSERT_TRUE(held.Held());

    TempFolder home;
    const auto started = std::chrono::steady_clock::now();
    NamespacePhone phone(network.Namespace(), home.path(),
                         TesselIni(std::string(kProxyAddress) + ":5060", "alice-secret"));
    ASSERT_TRUE(phone.WaitUntilReady()) << phone.Process().Output();
    EXPECT_TRUE(network.Proxy().WaitForContacts("alice", 1, std::chrono::seconds(40)))
        << Said(phone) << network.Proxy().Log();
    // Eight tries on the taken port, paced rather than one after another at once.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    const auto contacts = network.Proxy().Contacts("alice");
    ASSERT_EQ(contacts.size(), 1U);
    EXPECT_NE(contacts[0].address.find(":5071"), std::string::npos) << contacts[0].address;
    EXPECT_EQ(phone.Process().Stop(SIGTERM, kPhoneCloseBound), 0) << phone.Process().Output();
}

// The restarted proxy knows no registrations; the phone's next refresh, early in its 20 s, registers anew.
TEST(PhoneRegistrationRetry, RegistersAgainWithARestartedProxy) {
    SipNetwork network(kUsers);
    ASSERT_EQ(network.Start(), "");
    TempFolder home;
    NamespacePhone phone(network.Namespace(), home.path(),
                         TesselIni(std::string(kProxyAddress) + ":5060", "alice-secret",
                                   "[settings]\nReregisterProxyInSeconds=20\n"));
    ASSERT_TRUE(phone.WaitUntilReady()) << phone.Process().Output();
    ASSERT_TRUE(network.Proxy().WaitForContacts("alice", 1, kRegisterBound)) << network.Proxy().Log();

    network.Proxy().Stop();
    ASSERT_TRUE(network.Proxy().Start()) << network.Proxy().Failure();
    ASSERT_TRUE(network.Proxy().Contacts("alice").empty());
    EXPECT_TRUE(network.Proxy().WaitForContacts("alice", 1, std::chrono::seconds(30)))
        << Said(phone) << network.Proxy().Log();
    EXPECT_EQ(phone.Process().Stop(SIGTERM, kPhoneCloseBound), 0) << phone.Process().Output();
}

// The phone's address moves from 10.77.0.1 to 10.77.0.2 while the proxy keeps its own: the phone listens
// again and registers the new address as its contact.
TEST(PhoneRegistrationRetry, RegistersItsNewAddressWhenTheLocalAddressChanges) {
    SipNetwork network(kUsers);
    ASSERT_EQ(network.Start(), "");
    TempFolder home;
    NamespacePhone phone(network.Namespace(), home.path(),
                         TesselIni(std::string(kProxyAddress) + ":5060", "alice-secret"));
    ASSERT_TRUE(phone.WaitUntilReady()) << phone.Process().Output();
    ASSERT_TRUE(network.Proxy().WaitForContacts("alice", 1, kRegisterBound)) << network.Proxy().Log();
    ASSERT_NE(network.Proxy().Contacts("alice")[0].address.find(std::string(kPeerAddress) + ":5070"),
              std::string::npos);

    // The phone takes the first address of the link, so the proxy's is taken off and put back behind the
    // new one; the kernel keeps the proxy's socket meanwhile.
    for (const std::vector<std::string>& step :
         {std::vector<std::string>{"sysctl", "-qw", "net.ipv4.conf.v0.promote_secondaries=1"},
          {"ip", "addr", "add", "10.77.0.2/24", "dev", "v0"},
          {"ip", "addr", "del", std::string(kPeerAddress) + "/24", "dev", "v0"},
          {"ip", "addr", "del", std::string(kProxyAddress) + "/24", "dev", "v0"},
          {"ip", "addr", "add", std::string(kProxyAddress) + "/24", "dev", "v0"}}) {
        const auto result = RunCommand(step);
        ASSERT_EQ(result.code, 0) << step[0] << " " << step.back() << ": " << result.output;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool moved = false;
    while (!moved && std::chrono::steady_clock::now() < deadline) {
        for (const auto& contact : network.Proxy().Contacts("alice"))
            moved = moved || contact.address.find("10.77.0.2:5070") != std::string::npos;
        if (!moved)
            network.Proxy().WaitForLog("registering alice", std::chrono::milliseconds(200),
                                       network.Proxy().Log().size());
    }
    EXPECT_TRUE(moved) << Said(phone) << network.Proxy().Log();
    EXPECT_EQ(phone.Process().Stop(SIGTERM, kPhoneCloseBound), 0) << phone.Process().Output();
}

}  // namespace
}  // namespace ringwell::testing
