// The test world itself, proven on the peers alone: a user agent that we did not write registers with
// the proxy that it finds through the SRV record, is refused with a wrong password, and two of them call
// each other through the proxy. A broken world would otherwise pass for a broken phone.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <tuple>

#include "e2e/support/baresip.h"
#include "e2e/support/sip_network.h"

namespace ringwell::testing {
namespace {

const std::map<std::string, std::string> kUsers = {{"alice", "alice-secret"}, {"bob", "bob-secret"}};
constexpr auto kRegisterBound = std::chrono::seconds(10);

TEST(SipHarness, AnAgentRegistersThroughTheSrvRecordAndAWrongPasswordIsRefused) {
    SipNetwork network(kUsers);
    ASSERT_EQ(network.Start(), "");

    Baresip alice(network.Folder().path() / "alice", PeerAgent("alice", "alice-secret", 5071, 4444));
    ASSERT_TRUE(alice.Start()) << alice.Failure();
    ASSERT_TRUE(alice.WaitForRegistered(kRegisterBound)) << alice.Log();
    EXPECT_TRUE(network.Dns().WasAskedForSrv()) << network.Dns().Log();
    const auto contacts = network.Proxy().Contacts("alice");
    ASSERT_EQ(contacts.size(), 1U) << network.Proxy().Log();
    EXPECT_NE(contacts[0].address.find(std::string(kPeerAddress) + ":5071"), std::string::npos)
        << contacts[0].address;

    Baresip intruder(network.Folder().path() / "intruder", PeerAgent("bob", "not-bobs", 5081, 4445));
    ASSERT_TRUE(intruder.Start()) << intruder.Failure();
    const auto refused = intruder.WaitForEvent("REGISTER_FAIL", kRegisterBound);
    ASSERT_TRUE(refused) << intruder.Log();
    EXPECT_TRUE(
        network.Proxy().WaitForLog("challenged REGISTER of bob with credentials of 'bob'", kRegisterBound))
        << network.Proxy().Log();
    EXPECT_TRUE(intruder.Events().end() ==
                std::find_if(intruder.Events().begin(), intruder.Events().end(),
                             [](const BaresipEvent& e) { return e.type == "REGISTER_OK"; }));
    EXPECT_TRUE(network.Proxy().Contacts("bob").empty());
}

TEST(SipHarness, TwoAgentsCallEachOtherThroughTheProxy) {
    SipNetwork network(kUsers);
    ASSERT_EQ(network.Start(), "");
    Baresip alice(network.Folder().path() / "alice", PeerAgent("alice", "alice-secret", 5071, 4444));
    Baresip bob(network.Folder().path() / "bob", PeerAgent("bob", "bob-secret", 5081, 4445));
    ASSERT_TRUE(alice.Start()) << alice.Failure();
    ASSERT_TRUE(bob.Start()) << bob.Failure();
    ASSERT_TRUE(alice.WaitForRegistered(kRegisterBound)) << alice.Log();
    ASSERT_TRUE(bob.WaitForRegistered(kRegisterBound)) << bob.Log();

    // Each calls the other in turn; the callee answers, and the caller hangs up.
    for (auto [caller, callee, name] : {std::tuple{&alice, &bob, "bob"}, std::tuple{&bob, &alice, "alice"}}) {
        SCOPED_TRACE(std::string("calling ") + name);
        ASSERT_TRUE(caller->Command("dial", std::string("sip:") + name + "@" + kDomain));
        const auto incoming = callee->WaitForEvent("CALL_INCOMING");
        ASSERT_TRUE(incoming) << callee->Log() << network.Proxy().Log();
        EXPECT_NE(incoming->message.find(kDomain), std::string::npos) << incoming->message;
        ASSERT_TRUE(callee->Command("accept"));
        ASSERT_TRUE(callee->WaitForEvent("CALL_ESTABLISHED")) << callee->Log();
        ASSERT_TRUE(caller->WaitForEvent("CALL_ESTABLISHED")) << caller->Log() << callee->Log();
        const auto logged = network.Proxy().Log().size();
        ASSERT_TRUE(caller->Command("hangup"));
        EXPECT_TRUE(callee->WaitForEvent("CALL_CLOSED")) << callee->Log();
        EXPECT_TRUE(caller->WaitForEvent("CALL_CLOSED")) << caller->Log();
        // The BYE came back through the proxy, which had record-routed the dialog.
        EXPECT_TRUE(network.Proxy().WaitForLog("routed BYE within a dialog", std::chrono::seconds(5), logged))
            << network.Proxy().Log();
    }
}

}  // namespace
}  // namespace ringwell::testing
