#include <gtest/gtest.h>

#include "call_fixture.h"
#include "sip/manager/sip_settings.h"

namespace ringwell::testing {
namespace {

class LinePass : public CallTest {};

TEST_F(LinePass, DoNotDisturbForwardsToVoiceMailOrRefuses) {
    Set("general:VoiceMailServer", "sip:vm@example.com");
    manager_.Registrar().ReloadAccounts();
    manager_.MutableSettings().doNotDisturb = true;
    Ring();
    EXPECT_EQ(State(2), CallState::ForwardingRinging);
    const auto moved = LastResponse(302);
    ASSERT_TRUE(moved);
    ASSERT_FALSE(moved->contacts.empty());
    EXPECT_EQ(moved->contacts[0].Uri().User(), "vm");
}

TEST_F(LinePass, DoNotDisturbWithoutAnywhereToForwardIsBusy) {
    manager_.MutableSettings().doNotDisturb = true;
    Inject(Incoming("INVITE", "dnd@127.0.0.3", "1", {}, {}, PeerSdp()));
    EXPECT_TRUE(LastResponse(486));
}

TEST_F(LinePass, WhileLoggingOffNoNewCallOrTransferIsTaken) {
    Connect();
    manager_.Registrar().BeginClosing();
    Inject(Incoming("INVITE", "late@127.0.0.3", "1", {}, {}, PeerSdp()));
    EXPECT_TRUE(LastResponse(486));
    EXPECT_FALSE(LastResponse(180));
    EXPECT_FALSE(manager_.Calls().HasFreeLine());
}

// Closing the phone ends its calls as the user would: a BYE for the call that is up, a refusal for the
// one that rings; closing is done only once the BYE is answered.
TEST_F(LinePass, ClosingEndsEveryCallBeforeItIsDone) {
    Connect();
    Ring();
    manager_.Calls().HangUpAll();
    manager_.Registrar().BeginClosing();
    Advance(250);
    const auto bye = LastSent(SipMethod::Bye);
    ASSERT_TRUE(bye);
    EXPECT_TRUE(LastResponse(486)) << "the ringing call is refused";
    EXPECT_FALSE(peers_.Saw("ui.closed"));
    Inject(Answer(*bye, 200, "OK"));
    Advance(250);
    EXPECT_TRUE(peers_.Saw("ui.end 1"));
    EXPECT_TRUE(peers_.Saw("ui.closed"));
}

TEST_F(LinePass, AnAutoAnswerThatMustWaitStillTimesOut) {
    manager_.MutableSettings().autoAnswer = true;
    manager_.MutableSettings().autoAnswerMs = 1000;
    manager_.MutableSettings().stopRingingMs = 5000;
    manager_.Calls().SelectLine(LineId(1));  // another line is active
    Ring();
    Advance(2000);
    EXPECT_EQ(State(2), CallState::IncomingRinging);
    Advance(4000);
    EXPECT_NE(State(2), CallState::IncomingRinging);
    EXPECT_TRUE(LastResponse(486));
}

TEST_F(LinePass, AutoAnswerTakesUpTheLineWhenNoneIsActive) {
    manager_.MutableSettings().autoAnswer = true;
    manager_.MutableSettings().autoAnswerMs = 1000;
    Ring();
    Advance(1500);
    EXPECT_EQ(State(2), CallState::Connected);
    EXPECT_TRUE(LastResponse(200));
}

// A call due for an answer at once is answered as soon as the messages that brought it are handled and a
// millisecond has passed, when the moment the manager asks to be woken at comes, not at the next tick.
TEST_F(LinePass, AnAutoAnswerWithNoDelayIsAnsweredWithoutATick) {
    manager_.MutableSettings().autoAnswer = true;
    manager_.MutableSettings().autoAnswerMs = 0;
    Inject(Incoming("INVITE", "at-once@127.0.0.3", "1", {}, {}, PeerSdp()));
    manager_.Calls().OnLineAlerting(LineId(2), 40010, 40010);
    manager_.RunWhatIsDue();
    EXPECT_EQ(State(2), CallState::IncomingRinging) << "the delay has not passed within the millisecond";
    EXPECT_FALSE(LastResponse(200));
    const auto due = manager_.Calls().NextIncomingDue(now_);
    ASSERT_TRUE(due);
    EXPECT_EQ(*due, now_ + 1);
    now_ = *due;
    manager_.MakeLinePassDue();
    manager_.RunWhatIsDue();
    EXPECT_EQ(State(2), CallState::Connected);
    EXPECT_TRUE(LastResponse(200));
    EXPECT_FALSE(manager_.Calls().NextIncomingDue(now_)) << "no line rings any more";
}

// Without auto-answer the only moment of a ringing line is its time-out; a blocked auto-answer asks for no
// wake-up of its own, only for the time-out.
TEST_F(LinePass, ARingingLineAsksToBeWokenOnlyForWhatIsStillAhead) {
    manager_.MutableSettings().stopRingingMs = 5000;
    EXPECT_FALSE(manager_.Calls().NextIncomingDue(now_));
    const std::uint64_t rangAt = now_;
    Ring();
    EXPECT_EQ(manager_.Calls().NextIncomingDue(now_), rangAt + 5001);
    manager_.MutableSettings().autoAnswer = true;
    manager_.MutableSettings().autoAnswerMs = 0;
    manager_.Calls().SelectLine(LineId(1));  // another line is active: the answer must wait
    manager_.RunWhatIsDue();
    EXPECT_EQ(State(2), CallState::IncomingRinging);
    EXPECT_EQ(manager_.Calls().NextIncomingDue(now_), rangAt + 5001);
}

// The incoming pass answers a call by selecting its line, and selecting a line runs the line pass. An
// ended line whose linger runs out just then (time moves on between the passes of one tick) stays until the
// next tick: the incoming pass still walks it.
TEST_F(LinePass, AnAutoAnswerAsAnEndedLinesLingerRunsOutLeavesItToTheNextTick) {
    Ring();                                  // line 2 rings: the first record
    manager_.Calls().SelectLine(LineId(1));  // a record for line 1 after it,
    manager_.Calls().HangUp(LineId(1));      // ended at once; no line is active now
    manager_.MutableSettings().autoAnswer = true;
    manager_.MutableSettings().autoAnswerMs = 1000;
    now_ += CallControl::kRemovedLingerMs;
    manager_.Calls().IncomingPass(now_);
    EXPECT_TRUE(LastResponse(200));
    EXPECT_EQ(manager_.Calls().Lines().size(), 2U);
    Advance(250);
    ASSERT_EQ(manager_.Calls().Lines().size(), 1U);
    EXPECT_EQ(manager_.Calls().Lines().front()->line, LineId(2));
}

TEST_F(LinePass, AByeThatIsNeverAnsweredStillEndsTheCall) {
    Connect();
    manager_.Calls().HangUp(LineId(1));
    EXPECT_FALSE(peers_.Saw("ui.end 1"));
    Advance(8000);
    EXPECT_GE(Count(SipMethod::Bye), 2);  // resent, then given up
    EXPECT_TRUE(peers_.Saw("ui.end 1"));
}

TEST_F(LinePass, TwoHeldCallsJoinAConference) {
    Connect();
    manager_.Calls().SelectLine(LineId(2));
    Inject(Answer(*LastSent(SipMethod::Invite), 200, "OK", {}, PeerSdp()));
    EXPECT_EQ(State(1), CallState::OnHold);
    manager_.Calls().EvaluateConference(true);
    EXPECT_FALSE(manager_.Calls().ConferenceActive());  // one line does not make a conference

    manager_.Calls().PlaceCall(LineId(2), "carol@example.com", 0, "");
    manager_.Calls().OnLineAlerting(LineId(2), 40020, 40020);
    manager_.Calls().OnLineAnnouncementDone(LineId(2));
    Inject(Answer(*LastSent(SipMethod::Invite), 200, "OK", "Contact: <sip:carol@127.0.0.4>\r\n", PeerSdp()));
    EXPECT_EQ(State(2), CallState::Connected);
    manager_.Calls().SelectLine(LineId(1));
    Inject(Answer(*LastSent(SipMethod::Invite), 200, "OK", {}, PeerSdp()));  // line 1 resumed
    manager_.Calls().EvaluateConference(true);
    EXPECT_TRUE(manager_.Calls().ConferenceActive());
    EXPECT_TRUE(peers_.Saw("audio.conference 1"));
    EXPECT_TRUE(peers_.Saw("audio.member 1 1"));
}

TEST_F(LinePass, AReferInACallPlacesTheTransferAndReportsItsProgress) {
    const CSipMessage invite = Connect();
    std::string refer = Incoming("REFER", invite.callId.view(), "3", invite.from->Tag().view(),
                                 "Refer-To: <sip:carol@127.0.0.4>\r\n", {}, "z9hG4bKr1");
    refer.replace(refer.find("tag=bobtag"), 10, "tag=peer1");
    Inject(refer);
    EXPECT_TRUE(LastResponse(202));
    // Taking the new line puts this call on hold first.
    const auto hold = LastSent(SipMethod::Invite);
    ASSERT_TRUE(hold);
    EXPECT_EQ(hold->callId, invite.callId);
    manager_.Calls().OnLineAlerting(LineId(2), 40020, 40020);
    manager_.Calls().OnLineAnnouncementDone(LineId(2));
    const auto transfer = LastSent(SipMethod::Invite);
    ASSERT_TRUE(transfer);
    EXPECT_EQ(transfer->requestUri.Host(), "127.0.0.4");
    Inject(Answer(*transfer, 180, "Ringing"));
    Inject(Answer(*hold, 200, "OK", {}, PeerSdp()));
    const auto progress = LastSent(SipMethod::Notify);
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->callId, invite.callId);
    EXPECT_EQ(progress->event, "refer");
    EXPECT_NE(progress->body.Find("SIP/2.0 180 Ringing"), -1);
}

TEST_F(LinePass, ARefusedReferFallsBackToByeWithAlso) {
    Connect();
    manager_.Calls().TransferCall(LineId(1), "carol@example.com");
    const auto refer = LastSent(SipMethod::Refer);
    ASSERT_TRUE(refer);
    EXPECT_EQ(refer->referTo->Uri().GetParameter("method"), "INVITE");
    Inject(Answer(*refer, 405, "Method Not Allowed"));
    const auto bye = LastSent(SipMethod::Bye);
    ASSERT_TRUE(bye);
    EXPECT_NE(bye->also.Find("carol@example.com"), -1);
}

TEST(SipSettingsRules, DerivedPortsAndTheKeepAliveFloor) {
    EXPECT_EQ(DerivePortFromAddress(0x0A000102, 0), 47286);
    EXPECT_EQ(DerivePortFromAddress(0x0A0001FF, 2), 5002);
    EXPECT_TRUE(HasTwoEnabledCodecs({1, 0, 1}));
    EXPECT_FALSE(HasTwoEnabledCodecs({0, 1}));
}

TEST_F(LinePass, LineCountsShowAtMostTwoLines) {
    Set("settings:TotalLines", "5");
    Set("settings:TotalLinesIncludingHidden", "8");
    EXPECT_EQ(LoadLineCounts(store_).visible, 2u);
    EXPECT_EQ(LoadLineCounts(store_).total, 8u);
    Set("settings:TotalLines", "0");
    Set("settings:TotalLinesIncludingHidden", "0");
    EXPECT_EQ(LoadLineCounts(store_).visible, 1u);
    EXPECT_EQ(LoadLineCounts(store_).total, 1u);
    Set("settings:RingsUntilForwardToVoiceMail", "3");
    EXPECT_EQ(LoadSipSettings(store_).forwardToVoiceMailMs, 18000u);
    manager_.SetKeepAliveInterval(30000);
    EXPECT_EQ(manager_.KeepAliveInterval(), 22500u);
    manager_.SetKeepAliveInterval(1000);
    EXPECT_EQ(manager_.KeepAliveInterval(), 1000u);
}

}  // namespace
}  // namespace ringwell::testing
