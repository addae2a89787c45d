#include <gtest/gtest.h>

#include "core/system/vs_memory_buffer.h"
#include "net/inet_address.h"
#include "net/local_host.h"
#include "net/name_resolution.h"

namespace ringwell {
namespace {

CVsInetAddress Dotted(const char* text, std::uint16_t port = 0) {
    return CVsInetAddress(ParseDottedAddress(text).value(), port);
}

TEST(InetAddress, ClearedAndTextForms) {
    CVsInetAddress a;
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_TRUE(a.IsAny());
    EXPECT_EQ(a.ToString(true), "0.0.0.0");
    EXPECT_EQ(a.SocketAddress()->sa_family, AF_INET);

    CVsInetAddress proxy = Dotted("10.1.2.3", 5060);
    proxy.SetHostName("proxy");
    EXPECT_EQ(proxy.ToString(true), "proxy:5060");
    EXPECT_EQ(proxy.ToNumericString(true), "10.1.2.3:5060");
    EXPECT_EQ(proxy.ToString(false), "proxy");
    proxy.SetPort(0);
    EXPECT_EQ(proxy.ToString(true), "proxy");
    EXPECT_EQ(proxy.ToNumericString(true), "10.1.2.3");
    // Network byte order inside, host order outside.
    EXPECT_EQ(proxy.GetAddress(), 0x0A010203U);
    EXPECT_EQ(reinterpret_cast<const sockaddr_in*>(proxy.SocketAddress())->sin_addr.s_addr,
              htonl(0x0A010203U));
    proxy.SetAddress(0x01020304U, 0);  // a port of 0 leaves the port alone
    proxy.SetPort(7);
    proxy.SetAddress(0x01020304U, 0);
    EXPECT_EQ(proxy.GetPort(), 7);
}

TEST(InetAddress, SetFromText) {
    struct Case {
        const char* text;
        std::uint16_t startPort;
        const char* host;
        std::uint16_t port;
    };
    const Case cases[] = {
        {"host:abc", 1234, "host", 1234},  // an unreadable port leaves the port alone
        {"host:", 1234, "host", 5060},     // no port text: the default
        {"a:b:7", 1234, "a:b", 7},        {"host:0", 1234, "host", 0},
        {"host", 1234, "host", 5060},     {"host:70000", 1234, "host", 1234},
    };
    for (const auto& c : cases) {
        CVsInetAddress a = Dotted("1.2.3.4", c.startPort);
        a.SetFromText(c.text, 5060);
        EXPECT_EQ(a.GetHostName(), c.host) << c.text;
        EXPECT_EQ(a.GetPort(), c.port) << c.text;
        EXPECT_EQ(a.GetAddress(), 0x01020304U) << c.text;
    }
}

TEST(InetAddress, ResolvePortRules) {
    CVsInetAddress a;
    EXPECT_TRUE(a.Resolve("10.1.2.3:0", 5060));
    EXPECT_EQ(a.ToNumericString(true), "10.1.2.3:5060");
    EXPECT_TRUE(a.Resolve("10.1.2.3:6000", 5060));
    EXPECT_EQ(a.GetPort(), 6000);
    EXPECT_EQ(a.GetHostName(), "10.1.2.3");
    const CVsInetAddress constructed("127.0.0.1:99", 0);
    EXPECT_EQ(constructed.ToNumericString(true), "127.0.0.1:99");
    CVsInetAddress bad;
    EXPECT_FALSE(bad.Resolve("no-such-host.invalid:5", 5060));
    EXPECT_TRUE(bad.IsEmpty());
    EXPECT_EQ(bad.GetHostName(), "no-such-host.invalid");
}

TEST(InetAddress, Classification) {
    struct Case {
        const char* text;
        bool loopback, linkLocal, isPrivate, isPublic;
        int klass;
    };
    const Case cases[] = {
        {"127.0.0.1", true, false, false, false, 0},       {"255.1.2.3", true, false, false, false, 5},
        {"255.255.255.255", true, false, false, false, 4}, {"169.254.3.4", false, true, false, false, 1},
        {"10.0.0.7", false, false, true, false, 0},        {"172.16.0.1", false, false, true, false, 1},
        {"172.32.0.1", false, false, false, true, 1},      {"192.168.1.5", false, false, true, false, 2},
        {"90.0.12.1", false, false, true, false, 0},       {"90.1.0.1", false, false, false, true, 0},
        {"80.1.2.3", false, false, false, true, 0},        {"240.0.0.1", false, false, false, true, 3},
        {"0.0.0.0", false, false, false, false, 0},
    };
    for (const auto& c : cases) {
        const CVsInetAddress a = Dotted(c.text);
        EXPECT_EQ(a.IsLoopback(), c.loopback) << c.text;
        EXPECT_EQ(a.IsLinkLocal(), c.linkLocal) << c.text;
        EXPECT_EQ(a.IsPrivate(), c.isPrivate) << c.text;
        EXPECT_EQ(a.IsPublic(), c.isPublic) << c.text;
        EXPECT_EQ(a.GetClass(), c.klass) << c.text;
    }
}

TEST(InetAddress, EqualsIgnoresNames) {
    CVsInetAddress a = Dotted("1.2.3.4", 5060);
    CVsInetAddress b = Dotted("1.2.3.4", 5060);
    a.SetHostName("one");
    b.SetHostName("two");
    EXPECT_TRUE(a.Equals(b));
    EXPECT_FALSE(Dotted("1.2.3.4").Equals(Dotted("1.2.3.4", 5060)));
}

TEST(InetAddress, SaveAndLoad) {
    CVsInetAddress a = Dotted("10.1.2.3", 5060);
    a.SetHostName("proxy");
    const auto bytes = a.Save();
    ASSERT_GE(bytes.size(), 6U);
    EXPECT_EQ(bytes[0], 0x03);  // the host-order value, least significant byte first
    EXPECT_EQ(bytes[3], 0x0A);
    EXPECT_EQ(bytes[4], 0xC4);  // 5060 = 0x13C4
    CVsInetAddress b;
    ASSERT_TRUE(b.Load(bytes));
    EXPECT_EQ(b.ToString(true), "proxy:5060");
    EXPECT_EQ(b.ToNumericString(true), "10.1.2.3:5060");
    EXPECT_FALSE(b.Load(std::span(bytes.data(), bytes.size() - 1)));

    CVsMemoryBuffer stream;
    ASSERT_TRUE(a.Save(stream));
    CVsInetAddress c;
    ASSERT_TRUE(c.Load(stream));
    EXPECT_TRUE(c.Equals(a));
    EXPECT_EQ(c.GetHostName(), "proxy");
}

TEST(ResolveHost, DottedTextAndPorts) {
    AddressList list;
    VsResolveHost("10.0.0.5:7000", list, 5060, true);
    ASSERT_EQ(list.size(), 1U);
    EXPECT_EQ(list[0].ToNumericString(true), "10.0.0.5:7000");
    EXPECT_EQ(list[0].GetHostName(), "10.0.0.5");
    VsResolveHost("localhost", list, 5060, false);
    ASSERT_FALSE(list.empty());
    EXPECT_TRUE(list[0].IsLoopback());
    EXPECT_EQ(list[0].GetPort(), 5060);
    EXPECT_EQ(list[0].GetHostName(), "localhost");
    VsResolveHost("no-such-host.invalid", list, 5060, false);
    EXPECT_TRUE(list.empty());
}

TEST(ResolveHost, EmptyHostIsThisMachinesInterfaces) {
    AddressList list;
    VsResolveHost("", list, 5060, false);
    ASSERT_FALSE(list.empty());
    const CVsString name = VsGetLocalHostName();
    bool sawLoopback = false;
    for (const auto& a : list) {
        EXPECT_EQ(a.GetHostName(), name);
        EXPECT_EQ(a.GetPort(), 5060);
        sawLoopback = sawLoopback || a.GetAddress() == 0x7F000001U;
    }
    EXPECT_TRUE(sawLoopback);  // lo is up; its name's alias 127.0.1.1 is no interface
}

TEST(LocalHost, ChoosesByKind) {
    auto list = [](std::initializer_list<const char*> texts) {
        AddressList out;
        for (const char* t : texts) out.push_back(Dotted(t));
        return out;
    };
    struct Case {
        AddressList addresses;
        LocalAddressKind kind;
        bool found;
        const char* chosen;
        bool several;
    };
    const Case cases[] = {
        {list({"127.0.0.1", "192.168.1.5", "10.0.0.7"}), LocalAddressKind::Private, true, "192.168.1.5:5060",
         true},
        {list({"127.0.0.1", "192.168.1.5", "10.0.0.7"}), LocalAddressKind::Public, false, "0.0.0.0", false},
        {list({"127.0.0.1", "169.254.3.4"}), LocalAddressKind::Private, true, "127.0.0.1:5060", false},
        {list({"127.0.0.1", "169.254.3.4"}), LocalAddressKind::Public, false, "0.0.0.0", false},
        {list({"0.0.0.0", "192.168.1.5", "80.1.2.3"}), LocalAddressKind::Public, true, "80.1.2.3:5060",
         false},
        {list({"192.168.1.5", "80.1.2.3"}), LocalAddressKind::Private, true, "192.168.1.5:5060", false},
    };
    for (const auto& c : cases) {
        CVsInetAddress out = Dotted("9.9.9.9");
        bool several = !c.several;
        EXPECT_EQ(VsChooseLocalAddress(c.addresses, out, 5060, c.kind, &several), c.found);
        EXPECT_EQ(out.ToNumericString(true), c.chosen);
        EXPECT_EQ(several, c.several);
    }
    CVsInetAddress mine;
    EXPECT_TRUE(VsGetLocalPrivateAddress(mine, 5060));  // at least the loopback fallback
    EXPECT_EQ(mine.GetPort(), 5060);
    EXPECT_EQ(mine.GetHostName(), VsGetLocalHostName());
}

TEST(NameServers, ListsAndResolvConf) {
    AddressList servers;
    EXPECT_TRUE(VsAddNameServers("10.0.0.1,,10.0.0.2,10.0.0.1", servers));
    ASSERT_EQ(servers.size(), 2U);
    EXPECT_EQ(servers[0].ToNumericString(true), "10.0.0.1:53");
    EXPECT_EQ(servers[1].ToNumericString(true), "10.0.0.2:53");
    EXPECT_FALSE(VsAddNameServers("10.0.0.2", servers));
    const auto parsed = VsParseResolvConf(
        "# comment\nnameserver 192.0.2.1\nnameserver ::1\nsearch x\nnameserver 192.0.2.2\n");
    EXPECT_EQ(parsed, (std::vector<std::string>{"192.0.2.1", "192.0.2.2"}));
}

}  // namespace
}  // namespace ringwell
