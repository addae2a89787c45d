// The real phone in calls with a user agent that we did not write, both registered with the proxy: it
// answers a call by itself when auto-answer is on, and places a call to the address that a later start
// hands it. Each call is ended by the far end, and every request within it follows the record route.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <map>

#include "e2e/support/baresip.h"
#include "e2e/support/namespace_phone.h"
#include "e2e/support/pulse_server.h"
#include "e2e/support/sip_network.h"

namespace ringwell::testing {
namespace {

const std::map<std::string, std::string> kUsers = {{"alice", "alice-secret"}, {"bob", "bob-secret"}};
constexpr auto kRegisterBound = std::chrono::seconds(20);
constexpr auto kCallBound = std::chrono::seconds(15);

std::string TesselIni(const std::string& extra) {
    return std::string("[general]\nDisplayName=Alice\nUsername=alice\nDomain=") + kDomain +
           "\nProxyServer=" + kProxyAddress + ":5060\nPassword=alice-secret\n[hosts]\nListenSIPPort=5070\n" +
           extra;
}

// The world of one call: the proxy, a sound server for the phone, bob's agent and the phone as alice.
class PhoneCallTest : public ::testing::Test {
  protected:
    void StartAll(const std::string& extraSettings) {
        ASSERT_EQ(network_.Start(), "");
        ASSERT_TRUE(pulse_.Start()) << pulse_.Failure();
        ASSERT_TRUE(bob_.Start()) << bob_.Failure();
        ASSERT_TRUE(bob_.WaitForEvent("REGISTER_OK")) << bob_.Log();
        phone_ =
            std::make_unique<NamespacePhone>(network_.Namespace(), home_.path(), TesselIni(extraSettings),
                                             std::vector<std::string>{}, pulse_.ClientEnvironment());
        ASSERT_TRUE(phone_->WaitUntilReady()) << phone_->Process().Output();
        ASSERT_TRUE(network_.Proxy().WaitForContacts("alice", 1, kRegisterBound))
            << phone_->Process().Output() << network_.Proxy().Log();
    }

    // Bob ends the established call; the BYE reaches the phone through the proxy and the phone lets go.
    void BobHangsUp() {
        const auto logged = network_.Proxy().Log().size();
        ASSERT_TRUE(bob_.Command("hangup"));
        EXPECT_TRUE(bob_.WaitForEvent("CALL_CLOSED", kCallBound)) << bob_.Log();
        EXPECT_TRUE(
            network_.Proxy().WaitForLog("routed BYE within a dialog", std::chrono::seconds(5), logged))
            << network_.Proxy().Log();
        EXPECT_EQ(bob_.Events().back().param.find("408"), std::string::npos) << bob_.Log();
    }

    void TearDown() override {
        if (phone_) {
            EXPECT_EQ(phone_->Process().Stop(SIGTERM, kPhoneCloseBound), 0) << phone_->Process().Output();
        }
    }

    SipNetwork network_{kUsers};
    PulseServer pulse_{network_.Folder().path()};
    Baresip bob_{network_.Folder().path() / "bob", PeerAgent("bob", "bob-secret", 5081, 4445)};
    TempFolder home_;
    std::unique_ptr<NamespacePhone> phone_;
};

TEST_F(PhoneCallTest, AnswersACallByItselfWhenAutoAnswerIsOn) {
    StartAll("[settings]\nAutoAnswerEnabled=1\nSecondsUntilAutoAnswer=1\n");
    ASSERT_TRUE(bob_.Command("dial", std::string("sip:alice@") + kDomain));
    ASSERT_TRUE(bob_.WaitForEvent("CALL_ESTABLISHED", kCallBound))
        << bob_.Log() << phone_->Process().Output();
    BobHangsUp();
}

TEST_F(PhoneCallTest, CallsTheAddressThatALaterStartHandsIt) {
    StartAll("");
    NamespacePhone later(network_.Namespace(), home_.path(), "", {std::string("sip:bob@") + kDomain});
    EXPECT_EQ(later.Process().WaitForExit(std::chrono::seconds(30)), 255) << later.Process().Output();
    const auto incoming = bob_.WaitForEvent("CALL_INCOMING", kCallBound);
    ASSERT_TRUE(incoming) << bob_.Log() << phone_->Process().Output();
    EXPECT_NE(incoming->param.find("alice"), std::string::npos) << incoming->message;
    ASSERT_TRUE(bob_.Command("accept"));
    ASSERT_TRUE(bob_.WaitForEvent("CALL_ESTABLISHED", kCallBound))
        << bob_.Log() << phone_->Process().Output();
    BobHangsUp();
}

TEST_F(PhoneCallTest, RefusesACallAsBusyUnderDoNotDisturb) {
    // Without voice mail there is nowhere else for the call to go.
    StartAll(
        "[general]\nUseVoiceMail=0\n[settings]\nDNDEnabled=1\nAutoAnswerEnabled=1\nSecondsUntilAutoAnswer="
        "1\n");
    ASSERT_TRUE(bob_.Command("dial", std::string("sip:alice@") + kDomain));
    const auto closed = bob_.WaitForEvent("CALL_CLOSED", kCallBound);
    ASSERT_TRUE(closed) << bob_.Log() << phone_->Process().Output();
    EXPECT_NE(closed->param.find("486"), std::string::npos) << closed->message;
    EXPECT_FALSE(std::any_of(bob_.Events().begin(), bob_.Events().end(),
                             [](const BaresipEvent& e) { return e.type == "CALL_ESTABLISHED"; }));
}

}  // namespace
}  // namespace ringwell::testing
