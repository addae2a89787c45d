#include <gtest/gtest.h>

#include "call_fixture.h"
#include "sip/manager/sip_line.h"

namespace ringwell::testing {
namespace {

TEST(SipLineRecord, CallIdsAreFreshGuidTextsAtTheDeviceAddress) {
    const CVsString a = CSipLine::MakeCallId("192.168.0.5");
    const CVsString b = CSipLine::MakeCallId("192.168.0.5");
    EXPECT_NE(a, b);
    EXPECT_EQ(a.GetLength(), 36 + 1 + 11);
    EXPECT_EQ(a.Find('{'), -1);
    EXPECT_EQ(a.Find('}'), -1);
    EXPECT_EQ(a.view().substr(8, 1), "-");
    EXPECT_EQ(a.view().substr(36), "@192.168.0.5");
}

class LineRules : public CallTest {};

TEST_F(LineRules, IncomingCallsTakeTheHighestFreeLineUnlessToldOtherwise) {
    EXPECT_EQ(manager_.Calls().ChooseIncomingLine(false), 2u);
    EXPECT_EQ(manager_.Calls().ChooseIncomingLine(true), 3u);
    manager_.Calls().SelectLine(LineId(2));
    EXPECT_EQ(manager_.Calls().ChooseIncomingLine(false), 1u);
    manager_.MutableSettings().incomingStartOnLine1 = true;
    manager_.Calls().SelectLine(LineId(1));  // line 2, never called on, is let go
    EXPECT_EQ(manager_.Calls().ChooseIncomingLine(true), 2u);
}

TEST_F(LineRules, AStateIsReportedOnceAndNeverAfterTheLineEnded) {
    manager_.Calls().SelectLine(LineId(1));
    CSipLine* line = manager_.Calls().FindLine(LineId(1));
    ASSERT_NE(line, nullptr);
    const auto before = peers_.states[1].size();
    manager_.Calls().SetLineState(*line, CallState::LineChosenIdle);
    manager_.Calls().SetLineState(*line, CallState::LineChosenIdle);
    EXPECT_EQ(peers_.states[1].size(), before + 1);
    manager_.Calls().EndLine(*line);
    manager_.Calls().SetLineState(*line, CallState::Connected);
    EXPECT_EQ(line->state, CallState::Ended);
    // The ended line's number is free again at once.
    EXPECT_EQ(manager_.Calls().FindLine(LineId(1)), nullptr);
}

TEST_F(LineRules, DigitsGoInBandOnlyWhenThePeerTakesNoTelephoneEvents) {
    Connect();
    manager_.Calls().SendDtmf(LineId(1), 5, true, false);
    EXPECT_TRUE(peers_.Saw("audio.play 1 5"));
    EXPECT_TRUE(peers_.Saw("audio.send 1 5"));
    EXPECT_TRUE(peers_.Saw("rtp.dtmf 1 5"));
}

TEST_F(LineRules, KeepAlivesGoToTheProxyButNotThroughTheTunnel) {
    Set("general:ShouldRegister", "1");
    manager_.Registrar().ReloadAccounts();
    manager_.MutableSettings().keepAlives = true;
    auto keepAlives = [&] {
        int n = 0;
        for (const auto& s : wire_.sent) n += s.text == "\r\n" && s.to.Equals(kProxy) ? 1 : 0;
        return n;
    };
    Advance(3100);
    EXPECT_GE(keepAlives(), 2);
    EXPECT_LE(keepAlives(), 4);
    manager_.SetFirewallType(9);
    const int before = keepAlives();
    Advance(3000);
    EXPECT_EQ(keepAlives(), before);
}

TEST_F(LineRules, TheUserSwitchesCodecsByTheirInternalType) {
    manager_.SetCodecEnabled(8, false);
    EXPECT_EQ(manager_.Codecs().enabled[*manager_.Codecs().IndexOf(8)], 0);
    manager_.SetCodecEnabled(77, true);  // not configured: nothing changes
    EXPECT_EQ(manager_.Codecs().enabled[*manager_.Codecs().IndexOf(0)], 1);
}

}  // namespace
}  // namespace ringwell::testing
