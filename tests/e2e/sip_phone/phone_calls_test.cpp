// The real phone in calls with a user agent that we did not write, both registered with the proxy: it
// answers a call by itself when auto-answer is on, places a call to the address that a later start hands
// it, lets a caller cancel while it rings, takes a busy refusal, and stays in a call that the far end
// holds and resumes, and hangs up when it is closed in mid-call, or just closes when the network is gone.
// Every request within a call follows the record route.
#include <gtest/gtest.h>

#include "e2e/sip_phone/phone_call_world.h"

namespace ringwell::testing {
namespace {

using PhoneCallTest = PhoneCallWorld;

TEST_F(PhoneCallTest, AnswersACallByItselfWhenAutoAnswerIsOn) {
    StartAll("[settings]\nAutoAnswerEnabled=1\nSecondsUntilAutoAnswer=1\n");
    ASSERT_TRUE(bob_.Command("dial", AliceUri()));
    ASSERT_TRUE(bob_.WaitForEvent("CALL_ESTABLISHED", kCallBound)) << bob_.Log() << PhoneLog();
    HangsUp(bob_);
}

TEST_F(PhoneCallTest, CallsTheAddressThatALaterStartHandsIt) {
    StartAll("");
    PhoneCalls(UserUri("bob"));
    const auto incoming = bob_.WaitForEvent("CALL_INCOMING", kCallBound);
    ASSERT_TRUE(incoming) << bob_.Log() << PhoneLog();
    EXPECT_NE(incoming->param.find("alice"), std::string::npos) << incoming->message;
    ASSERT_TRUE(bob_.Command("accept"));
    ASSERT_TRUE(bob_.WaitForEvent("CALL_ESTABLISHED", kCallBound)) << bob_.Log() << PhoneLog();
    HangsUp(bob_);
}

TEST_F(PhoneCallTest, RefusesACallAsBusyUnderDoNotDisturb) {
    // Without voice mail there is nowhere else for the call to go.
    StartAll(
        "[general]\nUseVoiceMail=0\n[settings]\nDNDEnabled=1\nAutoAnswerEnabled=1\nSecondsUntilAutoAnswer="
        "1\n");
    ASSERT_TRUE(bob_.Command("dial", AliceUri()));
    const auto closed = bob_.WaitForEvent("CALL_CLOSED", kCallBound);
    ASSERT_TRUE(closed) << bob_.Log() << PhoneLog();
    EXPECT_NE(closed->param.find("486"), std::string::npos) << closed->message;
    EXPECT_FALSE(HasEvent(bob_, "CALL_ESTABLISHED"));
}

// Auto-answer waits long enough for bob to cancel the first call while it rings; the second one he lets
// ring on, and the phone takes it up on the line the first one left.
TEST_F(PhoneCallTest, LetsTheLineGoWhenTheCallerCancelsWhileItRings) {
    StartAll("[settings]\nAutoAnswerEnabled=1\nSecondsUntilAutoAnswer=5\n");
    ASSERT_TRUE(bob_.Command("dial", AliceUri()));
    ASSERT_TRUE(bob_.WaitForEvent("CALL_RINGING", kCallBound)) << bob_.Log() << PhoneLog();
    ASSERT_TRUE(bob_.Command("hangup"));
    ASSERT_TRUE(bob_.WaitForEvent("CALL_CLOSED", kCallBound)) << bob_.Log();
    // The phone answers the CANCEL and ends the INVITE with 487, which the proxy acknowledges.
    ASSERT_TRUE(phone_->Process().WaitForOutput("SIP/2.0 487", kCallBound)) << PhoneLog();
    const auto terminated = PhoneLog().rfind("SIP/2.0 487");
    EXPECT_TRUE(phone_->Process().WaitForOutput("ACK sip:", kCallBound, terminated)) << PhoneLog();
    EXPECT_EQ(Occurrences(PhoneLog(), " CANCEL\r\n"), 2U) << "the CANCEL and our 200 to it\n" << PhoneLog();
    EXPECT_FALSE(HasEvent(bob_, "CALL_ESTABLISHED")) << bob_.Log();

    ASSERT_TRUE(bob_.Command("dial", AliceUri()));
    ASSERT_TRUE(bob_.WaitForEvent("CALL_ESTABLISHED", kCallBound)) << bob_.Log() << PhoneLog();
    HangsUp(bob_);
}

// Bob turns the phone's call down as busy; the phone acknowledges the refusal and its line is free for
// the next call.
TEST_F(PhoneCallTest, EndsTheLineWhenTheCalledPartyIsBusy) {
    StartAll("");
    PhoneCalls(UserUri("bob"));
    ASSERT_TRUE(bob_.WaitForEvent("CALL_INCOMING", kCallBound)) << bob_.Log() << PhoneLog();
    ASSERT_TRUE(bob_.Command("hangup"));
    ASSERT_TRUE(bob_.WaitForEvent("CALL_CLOSED", kCallBound)) << bob_.Log();
    ASSERT_TRUE(phone_->Process().WaitForOutput("SIP/2.0 486", kCallBound)) << PhoneLog();
    const auto refused = PhoneLog().rfind("SIP/2.0 486");
    EXPECT_TRUE(phone_->Process().WaitForOutput("ACK sip:", kCallBound, refused)) << PhoneLog();

    PhoneCalls(UserUri("bob"));
    ASSERT_TRUE(bob_.WaitForEvent("CALL_INCOMING", kCallBound)) << bob_.Log() << PhoneLog();
    ASSERT_TRUE(bob_.Command("accept"));
    ASSERT_TRUE(bob_.WaitForEvent("CALL_ESTABLISHED", kCallBound)) << bob_.Log() << PhoneLog();
    HangsUp(bob_);
}

// Bob's hold and resume are re-INVITEs within the dialog; the phone answers both and the call goes on.
TEST_F(PhoneCallTest, StaysInTheCallThatTheFarEndHoldsAndResumes) {
    StartAll("[settings]\nAutoAnswerEnabled=1\nSecondsUntilAutoAnswer=1\n");
    ASSERT_TRUE(bob_.Command("dial", AliceUri()));
    ASSERT_TRUE(bob_.WaitForEvent("CALL_ESTABLISHED", kCallBound)) << bob_.Log() << PhoneLog();

    for (const char* command : {"hold", "resume"}) {
        SCOPED_TRACE(command);
        const auto proxied = network_.Proxy().Log().size();
        const auto phoneSaid = PhoneLog().size();
        ASSERT_TRUE(bob_.Command(command)) << bob_.Log();
        EXPECT_TRUE(network_.Proxy().WaitForLog("routed INVITE within a dialog", kCallBound, proxied))
            << network_.Proxy().Log() << bob_.Log() << PhoneLog();
        // The phone's answer to the re-INVITE, at once and without ringing, and bob's ACK of it.
        EXPECT_TRUE(phone_->Process().WaitForOutput("SIP/2.0 200", kCallBound, phoneSaid)) << PhoneLog();
        EXPECT_EQ(Occurrences(PhoneLog(), "SIP/2.0 180", phoneSaid), 0U) << PhoneLog();
        EXPECT_TRUE(network_.Proxy().WaitForLog("routed ACK within a dialog", kCallBound, proxied))
            << network_.Proxy().Log() << PhoneLog();
    }
    EXPECT_FALSE(HasEvent(bob_, "CALL_CLOSED")) << bob_.Log();
    HangsUp(bob_);
}

// Closed in mid-call, the phone hangs up before it goes: bob's call ends with the phone's BYE, not with a
// time-out, and the phone is gone within its bound.
TEST_F(PhoneCallTest, HangsUpItsCallWhenClosedInMidCall) {
    StartAll("[settings]\nAutoAnswerEnabled=1\nSecondsUntilAutoAnswer=1\n");
    ASSERT_TRUE(bob_.Command("dial", AliceUri()));
    ASSERT_TRUE(bob_.WaitForEvent("CALL_ESTABLISHED", kCallBound)) << bob_.Log() << PhoneLog();
    const auto logged = network_.Proxy().Log().size();
    EXPECT_EQ(phone_->Process().Stop(SIGTERM, kPhoneCloseBound), 0) << phone_->Process().Output();
    const auto closed = bob_.WaitForEvent("CALL_CLOSED", std::chrono::seconds(5));
    ASSERT_TRUE(closed) << bob_.Log() << phone_->Process().Output();
    EXPECT_TRUE(network_.Proxy().WaitForLog("routed BYE within a dialog", std::chrono::seconds(5), logged))
        << network_.Proxy().Log();
}

// With the network gone in mid-call, neither the BYE nor the unregistration can get an answer: the phone
// still closes cleanly within its bound.
TEST_F(PhoneCallTest, ClosesPromptlyInMidCallWithTheNetworkGone) {
    StartAll("[settings]\nAutoAnswerEnabled=1\nSecondsUntilAutoAnswer=1\n");
    ASSERT_TRUE(bob_.Command("dial", AliceUri()));
    ASSERT_TRUE(bob_.WaitForEvent("CALL_ESTABLISHED", kCallBound)) << bob_.Log() << PhoneLog();
    const auto down = RunCommand({"ip", "link", "set", "v0", "down"});
    ASSERT_EQ(down.code, 0) << down.output;
    EXPECT_EQ(phone_->Process().Stop(SIGTERM, kPhoneCloseBound), 0) << phone_->Process().Output();
}

}  // namespace
}  // namespace ringwell::testing
