#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "net/dns_cache.h"
#include "net/dns_message.h"
#include "net/name_resolution.h"
#include "net/socket.h"
#include "test_dns.h"
#include "test_processes.h"

namespace ringwell {
namespace {

constexpr const char* kDnsmasq = "/usr/sbin/dnsmasq";

// dnsmasq on a loopback address of this run's own, answering for example.test only.
class DnsmasqTest : public ::testing::Test {
  protected:
    void SetUp() override {
        VsDnsCache().Clear();
        ASSERT_EQ(::access(kDnsmasq, X_OK), 0) << "dnsmasq is needed for these tests";
        for (int attempt = 0; attempt < 5 && !ready_; ++attempt) {
            address_ = test::PickLoopbackAddress();
            log_ = "/tmp/ringwell-dnsmasq-" + std::to_string(::getpid()) + ".log";
            ASSERT_TRUE(dnsmasq_.Start(
                kDnsmasq,
                {"--keep-in-foreground", "--conf-file=/dev/null", "--no-resolv", "--no-hosts", "--no-poll",
                 "--bind-interfaces", "--listen-address=" + address_, "--port=53",
                 "--pid-file=", "--user=root", "--local=/example.test/", "--local-ttl=300",
                 "--srv-host=_sip._udp.example.test,sip-a.example.test,5060,10,60",
                 "--srv-host=_sip._udp.example.test,sip-b.example.test,5070,20,0",
                 "--srv-host=_sip._udp.example.test,sip-c.example.test,5080,10,0",
                 "--host-record=sip-a.example.test,192.0.2.11", "--host-record=sip-b.example.test,192.0.2.12",
                 "--host-record=sip-c.example.test,192.0.2.13"},
                log_));
            ready_ = WaitAnswering();
            if (!ready_) dnsmasq_.Stop();
        }
        ASSERT_TRUE(ready_) << "dnsmasq did not start; see " << log_;
        servers_ = {CVsInetAddress(ParseDottedAddress(address_).value(), 53)};
    }

    void TearDown() override {
        dnsmasq_.Stop();
        VsDnsCache().Clear();
        if (!HasFailure()) std::remove(log_.c_str());  // kept for a failed test to look at
    }

    // Asks until the server answers, or it has ended, or five seconds have passed.
    bool WaitAnswering() {
        const CVsInetAddress server(ParseDottedAddress(address_).value(), 53);
        CVsSocket socket;
        if (!socket.Create(true)) return false;
        const auto query = DnsBuildSrvQuery(1, "_probe._udp.example.test").value();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        bool answered = false;
        while (!answered && std::chrono::steady_clock::now() < deadline && dnsmasq_.Running()) {
            socket.SendTo(query.data(), query.size(), server);
            if (socket.WaitReadable(100) == 1) {
                std::uint8_t reply[512];
                std::size_t count = 0;
                CVsInetAddress from;
                answered = socket.RecvFrom(reply, sizeof(reply), count, from) && count > 0;
            }
        }
        socket.Close();
        return answered;
    }

    test::ChildProcess dnsmasq_;
    std::string address_;
    std::string log_;
    bool ready_ = false;
    AddressList servers_;
};

TEST_F(DnsmasqTest, SrvLookupInPriorityOrder) {
    AddressList results;
    ASSERT_TRUE(VsResolveSrv("_sip._udp.", ".example.test", servers_, results, 0, 800));
    ASSERT_EQ(results.size(), 3U);
    // Both priority-10 targets come before the priority-20 one, each with its record's port.
    for (std::size_t i = 0; i < 2; ++i) {
        const CVsString text = results[i].ToNumericString(true);
        EXPECT_TRUE(text == "192.0.2.11:5060" || text == "192.0.2.13:5080") << text.str();
    }
    EXPECT_NE(results[0].GetPort(), results[1].GetPort());
    EXPECT_EQ(results[2].ToNumericString(true), "192.0.2.12:5070");

    // A second look-up is answered by the cache, with the server gone.
    dnsmasq_.Stop();
    AddressList again;
    ASSERT_TRUE(VsResolveSrv("_sip._udp.", "example.test", servers_, again, 0, 800));
    EXPECT_EQ(again.size(), 3U);
}

TEST_F(DnsmasqTest, MissingNameIsRememberedAsAFailure) {
    AddressList results;
    EXPECT_FALSE(VsResolveSrv("_stun._udp.", "example.test", servers_, results, 0, 800));
    EXPECT_TRUE(results.empty());
    dnsmasq_.Stop();
    // Within the minute the failure is answered from the cache: true, with no address.
    EXPECT_TRUE(VsResolveSrv("_stun._udp.", "example.test", servers_, results, 0, 800));
    EXPECT_TRUE(results.empty());
}

TEST_F(DnsmasqTest, HostAndReverseLookupThroughTheSystemResolver) {
    // The system resolver reads /etc/resolv.conf; a child in a mount namespace of its own sees one that
    // names our dnsmasq, and the rest of the machine is untouched.
    const std::string conf = "/tmp/ringwell-resolv-" + std::to_string(::getpid()) + ".conf";
    std::ofstream(conf) << "nameserver " << address_ << "\noptions attempts:1 timeout:1\n";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0) ::_exit(10);
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(11);
        if (::mount(conf.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0) ::_exit(12);
        AddressList list;
        VsResolveHost("sip-b.example.test:5999", list, 5060, true);
        if (list.size() != 1 || list[0].ToNumericString(true) != "192.0.2.12:5999") ::_exit(20);
        if (list[0].GetHostName() != "sip-b.example.test") ::_exit(21);
        CVsInetAddress named;
        if (!VsReverseLookup(list[0], named) || named.GetHostName() != "sip-b.example.test") ::_exit(30);
        if (named.GetAddress() != list[0].GetAddress()) ::_exit(31);
        AddressList servers;
        if (!VsGetSystemNameServers(servers) || servers.size() != 1 || servers[0].GetPort() != 53)
            ::_exit(40);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    std::remove(conf.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed step " << WEXITSTATUS(status);
}

// A DNS server we script: each query it receives is answered by the function, which may send from
// either of two sockets (the server's own, or an outsider's on another port).
class ScriptedDns {
  public:
    using Script = std::function<void(ScriptedDns&, std::uint16_t id, const CVsInetAddress& asker)>;

    explicit ScriptedDns(Script script) : script_(std::move(script)) {
        const CVsInetAddress local(0x7F000001U, 0);
        EXPECT_TRUE(server_.OpenUdp(local));
        EXPECT_TRUE(outsider_.OpenUdp(local));
        server_.GetSockName(address_);
        thread_ = std::thread([this] { Serve(); });
    }
    ~ScriptedDns() {
        stop_ = true;
        const std::uint8_t nudge = 0;
        CVsSocket(outsider_).SendTo(&nudge, 1, address_);
        thread_.join();
        server_.Close();
        outsider_.Close();
    }
    [[nodiscard]] const CVsInetAddress& Address() const { return address_; }
    [[nodiscard]] int Queries() const { return queries_; }

    void FromServer(const std::vector<std::uint8_t>& bytes, const CVsInetAddress& to) {
        server_.SendTo(bytes.data(), bytes.size(), to);
    }
    void FromOutsider(const std::vector<std::uint8_t>& bytes, const CVsInetAddress& to) {
        outsider_.SendTo(bytes.data(), bytes.size(), to);
    }

  private:
    void Serve() {
        while (!stop_) {
            if (server_.WaitReadable(0xFFFFFFFFU) != 1) return;
            std::uint8_t query[512];
            std::size_t count = 0;
            CVsInetAddress asker;
            if (!server_.RecvFrom(query, sizeof(query), count, asker) || count < 12 || stop_) continue;
            ++queries_;
            script_(*this, static_cast<std::uint16_t>((query[0] << 8) | query[1]), asker);
        }
    }

    Script script_;
    CVsSocket server_;
    CVsSocket outsider_;
    CVsInetAddress address_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> queries_{0};
};

constexpr const char* kQuery = "_sip._udp.forge.test";

std::vector<std::uint8_t> Answer(std::uint16_t id, const char* address, const char* question = kQuery) {
    return test::DnsReplyBuilder(id, question)
        .Srv(question, 1, 0, 5060, "t.forge.test", 60)
        .A("t.forge.test", address, 60)
        .Bytes();
}

TEST(ResolveSrv, ForgedAndStrayRepliesAreNotTaken) {
    VsDnsCache().Clear();
    ScriptedDns dns([](ScriptedDns& d, std::uint16_t id, const CVsInetAddress& asker) {
        d.FromOutsider(Answer(id, "203.0.113.66"), asker);  // right id, wrong sender
        d.FromServer(Answer(static_cast<std::uint16_t>(id + 1), "203.0.113.67"), asker);  // wrong id
        d.FromServer(Answer(id, "203.0.113.68", "_sip._udp.evil.test"), asker);           // another question
        d.FromServer(Answer(id, "192.0.2.50"), asker);
    });
    AddressList results;
    ASSERT_TRUE(VsResolveSrv("_sip._udp.", "forge.test", {dns.Address()}, results, 1, 2000));
    ASSERT_EQ(results.size(), 1U);
    EXPECT_EQ(results[0].ToNumericString(true), "192.0.2.50:5060");
    VsDnsCache().Clear();
}

TEST(ResolveSrv, AFailingServerHandsOverToTheNext) {
    VsDnsCache().Clear();
    ScriptedDns refusing([](ScriptedDns& d, std::uint16_t id, const CVsInetAddress& asker) {
        d.FromServer(test::DnsReplyBuilder(id, kQuery, 2).Bytes(), asker);  // SERVFAIL
    });
    ScriptedDns answering([](ScriptedDns& d, std::uint16_t id, const CVsInetAddress& asker) {
        d.FromServer(Answer(id, "192.0.2.51"), asker);
    });
    AddressList results;
    ASSERT_TRUE(VsResolveSrv("_sip._udp.", "forge.test", {refusing.Address(), answering.Address()}, results,
                             0, 2000));
    ASSERT_EQ(results.size(), 1U);
    EXPECT_EQ(results[0].ToNumericString(true), "192.0.2.51:5060");
    EXPECT_EQ(refusing.Queries(), 1);

    // When every server refuses, the look-up ends without using up its tries.
    VsDnsCache().Clear();
    EXPECT_FALSE(VsResolveSrv("_sip._udp.", "forge.test", {refusing.Address()}, results, 6, 2000));
    EXPECT_EQ(refusing.Queries(), 2);
    VsDnsCache().Clear();
}

TEST(ResolveSrv, InputThatNeedsNoQuery) {
    VsDnsCache().Clear();
    int queries = 0;
    ScriptedDns dns([&](ScriptedDns&, std::uint16_t, const CVsInetAddress&) { ++queries; });
    AddressList results{CVsInetAddress(1, 1)};
    const AddressList servers{dns.Address()};
    EXPECT_FALSE(VsResolveSrv("_sip._udp.", "10.1.1.1", servers, results));
    EXPECT_TRUE(results.empty());
    EXPECT_FALSE(VsResolveSrv("_sip._udp.", "host:5060", servers, results));
    EXPECT_FALSE(VsResolveSrv("", "example.net", servers, results));
    EXPECT_FALSE(VsResolveSrv("_sip._udp.", "example.net", {}, results));
    EXPECT_FALSE(VsResolveSrv("_sip._udp.", std::string(64, 'a') + ".net", servers, results));
    EXPECT_EQ(dns.Queries(), 0);
}

std::vector<std::uint8_t> HostAnswer(std::uint16_t id, const char* host, const char* address) {
    return test::DnsReplyBuilder(id, host, 0, kDnsTypeA).AnswerA(host, address, 60).Bytes();
}

TEST(ResolveHost, AnAnswerAndAFailureAreEachAskedForOnce) {
    VsDnsCache().Clear();
    ScriptedDns dns([](ScriptedDns& d, std::uint16_t id, const CVsInetAddress& asker) {
        d.FromServer(HostAnswer(id, "pbx.forge.test", "192.0.2.60"), asker);
    });
    AddressList out;
    VsResolveHostVia("pbx.forge.test:5070", {dns.Address()}, out, 5060, false);
    ASSERT_EQ(out.size(), 1U);
    EXPECT_EQ(out[0].ToNumericString(true), "192.0.2.60:5070");
    EXPECT_EQ(out[0].GetHostName(), "pbx.forge.test");
    VsResolveHostVia("PBX.forge.test", {dns.Address()}, out, 5060, false);
    ASSERT_EQ(out.size(), 1U);
    EXPECT_EQ(out[0].ToNumericString(true), "192.0.2.60:5060");
    EXPECT_EQ(dns.Queries(), 1);

    // A server that never answers: the look-up gives up after its tries, and the name is then known to
    // fail without another question.
    ScriptedDns silent([](ScriptedDns&, std::uint16_t, const CVsInetAddress&) {});
    const auto started = std::chrono::steady_clock::now();
    VsResolveHostVia("dead.forge.test", {silent.Address()}, out, 5060, false);
    EXPECT_TRUE(out.empty());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    EXPECT_EQ(silent.Queries(), 2);
    VsResolveHostVia("dead.forge.test", {silent.Address()}, out, 5060, false);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(silent.Queries(), 2);
    VsDnsCache().Clear();
}

TEST(ResolveHost, HostsFileNamesNeedNoServer) {
    const std::string hosts =
        "127.0.0.1 localhost\n# 10.9.9.9 pbx\n192.0.2.7  PBX pbx.lan # the office\n::1 pbx\n192.0.2.8 pbx\n";
    EXPECT_EQ(VsParseHostsFile(hosts, "pbx"), (std::vector<std::uint32_t>{0xC0000207U, 0xC0000208U}));
    EXPECT_EQ(VsParseHostsFile(hosts, "pbx.lan"), (std::vector<std::uint32_t>{0xC0000207U}));
    EXPECT_TRUE(VsParseHostsFile(hosts, "pb").empty());
    // localhost comes from this machine's own file, with no server to ask.
    AddressList out;
    VsResolveHostVia("localhost", {CVsInetAddress(0x7F000001U, 9)}, out, 5060, false);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0].ToNumericString(true), "127.0.0.1:5060");
}

}  // namespace
}  // namespace ringwell
