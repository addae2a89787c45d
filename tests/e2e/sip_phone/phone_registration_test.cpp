// The real phone against a real registrar: it registers the account of its Tessel.ini, with the proxy
// given by address or found through the domain's SRV record, answers the digest challenge, and takes its
// registration back when it is told to end.
#include <gtest/gtest.h>

#include <csignal>
#include <map>

#include "e2e/support/namespace_phone.h"
#include "e2e/support/sip_network.h"

namespace ringwell::testing {
namespace {

const std::map<std::string, std::string> kUsers = {{"alice", "alice-secret"}, {"bob", "bob-secret"}};
constexpr auto kRegisterBound = std::chrono::seconds(20);
// The phone's own SIP port, beside the proxy's.
constexpr const char* kPhonePort = "5070";

std::string TesselIni(const std::string& proxyServer, const std::string& password) {
    return std::string("[general]\nDisplayName=Alice\nUsername=alice\nDomain=") + kDomain +
           "\nProxyServer=" + proxyServer + "\nPassword=" + password +
           "\n[hosts]\nListenSIPPort=" + kPhonePort + "\n";
}

struct ProxyCase {
    const char* name;
    std::string proxyServer;
    bool bySrv;
};

TEST(PhoneRegistration, RegistersWithTheProxyByAddressOrBySrvRecord) {
    for (const ProxyCase& c : {ProxyCase{"by address", std::string(kProxyAddress) + ":5060", false},
                               ProxyCase{"by SRV record", kDomain, true}}) {
        SCOPED_TRACE(c.name);
        SipNetwork network(kUsers);
        ASSERT_EQ(network.Start(), "");
        TempFolder home;
        NamespacePhone phone(network.Namespace(), home.path(), TesselIni(c.proxyServer, "alice-secret"));
        ASSERT_TRUE(phone.WaitUntilReady()) << phone.Process().Output();

        ASSERT_TRUE(network.Proxy().WaitForContacts("alice", 1, kRegisterBound))
            << phone.Process().Output() << network.Proxy().Log();
        const auto contacts = network.Proxy().Contacts("alice");
        ASSERT_EQ(contacts.size(), 1U);
        EXPECT_NE(contacts[0].address.find(std::string(":") + kPhonePort), std::string::npos)
            << contacts[0].address;
        if (c.bySrv) {
            EXPECT_TRUE(network.Dns().WasAskedForSrv()) << network.Dns().Log();
        }
        EXPECT_EQ(phone.Process().Stop(SIGTERM, kPhoneCloseBound), 0) << phone.Process().Output();
    }
}

TEST(PhoneRegistration, UnregistersWhenToldToEnd) {
    SipNetwork network(kUsers);
    ASSERT_EQ(network.Start(), "");
    TempFolder home;
    NamespacePhone phone(network.Namespace(), home.path(),
                         TesselIni(std::string(kProxyAddress) + ":5060", "alice-secret"));
    ASSERT_TRUE(phone.WaitUntilReady()) << phone.Process().Output();
    ASSERT_TRUE(network.Proxy().WaitForContacts("alice", 1, kRegisterBound))
        << phone.Process().Output() << network.Proxy().Log();

    EXPECT_EQ(phone.Process().Stop(SIGTERM, kPhoneCloseBound), 0) << phone.Process().Output();
    // The contact leaves at once when the phone unregistered, not when its registration expires.
    EXPECT_TRUE(network.Proxy().WaitForContacts("alice", 0, std::chrono::seconds(2)))
        << phone.Process().Output() << network.Proxy().Log();
}

TEST(PhoneRegistration, AWrongPasswordLeavesTheAccountUnregistered) {
    SipNetwork network(kUsers);
    ASSERT_EQ(network.Start(), "");
    TempFolder home;
    NamespacePhone phone(network.Namespace(), home.path(),
                         TesselIni(std::string(kProxyAddress) + ":5060", "not-alices"));
    ASSERT_TRUE(phone.WaitUntilReady()) << phone.Process().Output();
    // The proxy refuses the answer to its challenge with a fresh challenge; the account stays unregistered.
    ASSERT_TRUE(network.Proxy().WaitForLog("challenged REGISTER of alice with credentials of 'alice'",
                                           kRegisterBound))
        << phone.Process().Output() << network.Proxy().Log();
    EXPECT_TRUE(network.Proxy().Contacts("alice").empty());
    EXPECT_EQ(phone.Process().Stop(SIGTERM, kPhoneCloseBound), 0) << phone.Process().Output();
}

// The proxy grants bindings down to 10 s, so the 20 s asked for stands and the refresh comes early in it.
TEST(PhoneRegistration, RefreshesItsRegistrationAtTheSetInterval) {
    SipNetwork network(kUsers);
    ASSERT_EQ(network.Start(), "");
    TempFolder home;
    NamespacePhone phone(network.Namespace(), home.path(),
                         TesselIni(std::string(kProxyAddress) + ":5060", "alice-secret") +
                             "[settings]\nReregisterProxyInSeconds=20\n");
    ASSERT_TRUE(phone.WaitUntilReady()) << phone.Process().Output();
    ASSERT_TRUE(network.Proxy().WaitForLog("registering alice for", kRegisterBound)) << network.Proxy().Log();
    const auto first = network.Proxy().Log().size();
    EXPECT_TRUE(network.Proxy().WaitForLog("registering alice for", std::chrono::seconds(30), first))
        << phone.Process().Output() << network.Proxy().Log();
    EXPECT_EQ(network.Proxy().Contacts("alice").size(), 1U) << "a refresh keeps the one contact";
    EXPECT_EQ(phone.Process().Stop(SIGTERM, kPhoneCloseBound), 0) << phone.Process().Output();
}

TEST(PhoneRegistration, TwoAccountsRegisterAtOnce) {
    SipNetwork network(kUsers);
    ASSERT_EQ(network.Start(), "");
    TempFolder home;
    const std::string proxy = std::string(kProxyAddress) + ":5060";
    NamespacePhone phone(network.Namespace(), home.path(),
                         TesselIni(proxy, "alice-secret") +
                             "[general]\nDisplayName1=Bob\nUsername1=bob\nDomain1=" + kDomain +
                             "\nProxyServer1=" + proxy + "\nPassword1=bob-secret\n");
    ASSERT_TRUE(phone.WaitUntilReady()) << phone.Process().Output();
    EXPECT_TRUE(network.Proxy().WaitForContacts("alice", 1, kRegisterBound)) << network.Proxy().Log();
    EXPECT_TRUE(network.Proxy().WaitForContacts("bob", 1, kRegisterBound))
        << phone.Process().Output() << network.Proxy().Log();
    EXPECT_EQ(phone.Process().Stop(SIGTERM, kPhoneCloseBound), 0) << phone.Process().Output();
    EXPECT_TRUE(network.Proxy().WaitForContacts("alice", 0, std::chrono::seconds(2)));
    EXPECT_TRUE(network.Proxy().WaitForContacts("bob", 0, std::chrono::seconds(2)));
}

}  // namespace
}  // namespace ringwell::testing
