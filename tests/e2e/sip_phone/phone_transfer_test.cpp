// The real phone hands calls on to a third party: it follows a blind transfer that the far end asks for
// within an established call, and it forwards a call that it is set to send elsewhere. Bob, carol and the
// phone as alice are all registered with the proxy.
#include <gtest/gtest.h>

#include "e2e/sip_phone/phone_call_world.h"

namespace ringwell::testing {
namespace {

using PhoneTransferTest = PhoneCallWorld;

// Bob sends REFER within the call; the phone calls carol, and once carol answers the call with bob ends.
TEST_F(PhoneTransferTest, CallsTheTransferTargetThatTheFarEndNames) {
    StartAll("[settings]\nAutoAnswerEnabled=1\nSecondsUntilAutoAnswer=1\n", true);
    ASSERT_TRUE(bob_.Command("dial", AliceUri()));
    ASSERT_TRUE(bob_.WaitForEvent("CALL_ESTABLISHED", kCallBound)) << bob_.Log() << PhoneLog();

    ASSERT_TRUE(bob_.Command("transfer", UserUri("carol"))) << bob_.Log();
    const auto incoming = carol_->WaitForEvent("CALL_INCOMING", kCallBound);
    ASSERT_TRUE(incoming) << carol_->Log() << PhoneLog();
    EXPECT_NE(incoming->param.find("alice"), std::string::npos) << incoming->message;
    ASSERT_TRUE(carol_->Command("accept"));
    ASSERT_TRUE(carol_->WaitForEvent("CALL_ESTABLISHED", kCallBound)) << carol_->Log() << PhoneLog();
    const auto closed = bob_.WaitForEvent("CALL_CLOSED", kCallBound);
    ASSERT_TRUE(closed) << bob_.Log() << PhoneLog();
    EXPECT_EQ(closed->param.find("408"), std::string::npos) << bob_.Log();
    // The phone took the REFER and told bob how the new call went, ending with carol's 200.
    const std::string log = PhoneLog();
    EXPECT_NE(log.find("SIP/2.0 202"), std::string::npos) << log;
    const auto last = log.find("Subscription-State: terminated");
    ASSERT_NE(last, std::string::npos) << log;
    const std::string report = log.substr(last, log.find("TIME: ", last) - last);
    EXPECT_NE(report.find("SIP/2.0 200"), std::string::npos) << report;
    HangsUp(*carol_);
}

// A call that rings the phone is sent on at once to the account's forwarding target.
TEST_F(PhoneTransferTest, ForwardsACallToTheAccountsForwardingTarget) {
    StartAll("[general]\nUseVoiceMail=0\nForwardTo=" + UserUri("carol") + "\n", true);
    ASSERT_TRUE(bob_.Command("dial", AliceUri()));
    const auto incoming = carol_->WaitForEvent("CALL_INCOMING", kCallBound);
    ASSERT_TRUE(incoming) << carol_->Log() << bob_.Log() << PhoneLog() << network_.Proxy().Log();
    EXPECT_NE(incoming->param.find("bob"), std::string::npos) << incoming->message;
    const std::string log = PhoneLog();
    const auto moved = log.find("SIP/2.0 302");
    ASSERT_NE(moved, std::string::npos) << log;
    const std::string redirect = log.substr(moved, log.find("TIME: ", moved) - moved);
    EXPECT_NE(redirect.find("Contact: <" + UserUri("carol")), std::string::npos) << redirect;
    ASSERT_TRUE(carol_->Command("accept"));
    ASSERT_TRUE(carol_->WaitForEvent("CALL_ESTABLISHED", kCallBound)) << carol_->Log();
    ASSERT_TRUE(bob_.Command("hangup"));
    EXPECT_TRUE(carol_->WaitForEvent("CALL_CLOSED", kCallBound)) << carol_->Log();
}

}  // namespace
}  // namespace ringwell::testing
