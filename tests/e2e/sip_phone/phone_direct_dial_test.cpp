// The real phone dialled by address, with no proxy between it and the far end: an account set for direct
// dialling takes a call sent straight to the phone's own address and port, and calls an agent's address
// the same way. The proxy of the world runs, and sees none of it.
#include <gtest/gtest.h>

#include "e2e/sip_phone/phone_call_world.h"

namespace ringwell::testing {
namespace {

// Alice's account dials directly: it names no proxy and registers nowhere.
std::string DirectIni(const std::string& extra) {
    return std::string(
               "[general]\nDisplayName=Alice\nUsername=alice\nDirectDialIP=1\n[hosts]\nListenSIPPort=") +
           kPhoneSipPort + "\n" + extra;
}

std::string PhoneAddressUri() { return std::string("sip:alice@") + kPeerAddress + ":" + kPhoneSipPort; }

class PhoneDirectDialTest : public PhoneCallWorld {
  protected:
    // Bob ends the call; his BYE goes straight to the phone, which answers it.
    void HangsUpStraight() {
        const auto phoneSaid = PhoneLog().size();
        ASSERT_TRUE(bob_.Command("hangup"));
        const auto closed = bob_.WaitForEvent("CALL_CLOSED", kCallBound);
        ASSERT_TRUE(closed) << bob_.Log();
        EXPECT_EQ(closed->param.find("408"), std::string::npos) << bob_.Log();
        EXPECT_TRUE(phone_->Process().WaitForOutput("BYE sip:", kCallBound, phoneSaid)) << PhoneLog();
    }

    // Nothing of the call passed through the proxy: neither challenged nor routed.
    void ExpectTheProxyUntouched() {
        const std::string log = network_.Proxy().Log();
        EXPECT_EQ(log.find("INVITE"), std::string::npos) << log;
        EXPECT_EQ(log.find("routed"), std::string::npos) << log;
    }
};

TEST_F(PhoneDirectDialTest, AnswersACallSentStraightToItsAddress) {
    StartWith(DirectIni("[settings]\nAutoAnswerEnabled=1\nSecondsUntilAutoAnswer=1\n"), false, false);
    ASSERT_TRUE(bob_.Command("dial", PhoneAddressUri()));
    ASSERT_TRUE(bob_.WaitForEvent("CALL_ESTABLISHED", kCallBound)) << bob_.Log() << PhoneLog();
    HangsUpStraight();
    ExpectTheProxyUntouched();
}

// An account of the proxy takes such a call too: the user name in the request matches it, whatever the
// source.
TEST_F(PhoneDirectDialTest, AnAccountOfTheProxyAlsoAnswersACallSentStraightToItsAddress) {
    StartAll("[settings]\nAutoAnswerEnabled=1\nSecondsUntilAutoAnswer=1\n");
    const auto proxied = network_.Proxy().Log().size();
    ASSERT_TRUE(bob_.Command("dial", PhoneAddressUri()));
    ASSERT_TRUE(bob_.WaitForEvent("CALL_ESTABLISHED", kCallBound)) << bob_.Log() << PhoneLog();
    HangsUpStraight();
    const std::string log = network_.Proxy().Log().substr(proxied);
    EXPECT_EQ(log.find("INVITE"), std::string::npos) << log;
    EXPECT_EQ(log.find("routed"), std::string::npos) << log;
}

TEST_F(PhoneDirectDialTest, CallsAnAgentsAddressStraight) {
    StartWith(DirectIni(""), false, false);
    PhoneCalls(std::string("sip:bob@") + kPeerAddress + ":5081");
    const auto incoming = bob_.WaitForEvent("CALL_INCOMING", kCallBound);
    ASSERT_TRUE(incoming) << bob_.Log() << PhoneLog();
    EXPECT_NE(incoming->param.find("alice"), std::string::npos) << incoming->message;
    ASSERT_TRUE(bob_.Command("accept"));
    ASSERT_TRUE(bob_.WaitForEvent("CALL_ESTABLISHED", kCallBound)) << bob_.Log() << PhoneLog();
    HangsUpStraight();
    ExpectTheProxyUntouched();
}

}  // namespace
}  // namespace ringwell::testing
