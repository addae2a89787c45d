#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "call_fixture.h"

namespace ringwell::testing {
namespace {

TEST_F(CallTest, AnOutgoingCallConnectsAndItsAckAndByeFollowTheReversedRoute) {
    const CSipMessage invite = Dial();
    EXPECT_EQ(State(1), CallState::Connecting);
    EXPECT_TRUE(LastDatagram(SipMethod::Invite)->to.Equals(kProxy));
    EXPECT_EQ(invite.requestUri.Format(), "sip:bob@example.com");
    EXPECT_TRUE(invite.bodyIsSdp);
    EXPECT_NE(invite.body.Find("m=audio 40000 RTP/AVP"), -1);

    Inject(Answer(invite, 100, "Trying"));
    EXPECT_EQ(State(1), CallState::Trying);
    Inject(Answer(invite, 180, "Ringing"));
    EXPECT_EQ(State(1), CallState::RemoteRinging);
    Inject(Answer(invite, 200, "OK",
                  "Record-Route: <sip:127.0.0.9;lr>\r\nRecord-Route: <sip:127.0.0.2;lr>\r\n"
                  "Contact: <sip:bob@127.0.0.3:5070>\r\n",
                  PeerSdp("8 0")));
    EXPECT_EQ(State(1), CallState::Connected);
    EXPECT_TRUE(peers_.Saw("rtp.remote 1 127.0.0.3:40000"));
    EXPECT_TRUE(peers_.Saw("codec.start 1 8"));

    const auto ack = LastSent(SipMethod::Ack);
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->requestUri.Format(), "sip:bob@127.0.0.3:5070");
    ASSERT_EQ(ack->routes.size(), 2u);
    EXPECT_EQ(ack->routes[0].Uri().Host(), "127.0.0.2");
    EXPECT_EQ(ack->routes[1].Uri().Host(), "127.0.0.9");
    EXPECT_EQ(ack->to->Tag(), "peer1");
    EXPECT_EQ(ack->cseq, invite.cseq);

    manager_.Calls().HangUp(LineId(1));
    EXPECT_EQ(State(1), CallState::HangingUp);
    const auto bye = LastSent(SipMethod::Bye);
    ASSERT_TRUE(bye);
    EXPECT_TRUE(LastDatagram(SipMethod::Bye)->to.Equals(kProxy));
    EXPECT_EQ(bye->routes.size(), 2u);
    EXPECT_EQ(bye->to->Tag(), "peer1");
    Inject(Answer(*bye, 200, "OK"));
    EXPECT_TRUE(peers_.Saw("ui.end 1"));
}

// The audio manager ignores a current line that it does not know, and the caller would hear nothing.
TEST_F(CallTest, ALineChosenForTheFirstTimeIsKnownToTheAudioManagerBeforeItIsCurrent) {
    manager_.Calls().SelectLine(LineId(1));
    const auto& events = peers_.events;
    const auto added = std::find(events.begin(), events.end(), "audio.add 1");
    ASSERT_NE(added, events.end());
    EXPECT_NE(std::find(added, events.end(), "audio.current 1"), events.end());
}

TEST_F(CallTest, AnIncomingCallRingsIsAnsweredAndEndsTowardsItsRecordRoute) {
    const std::string ourTag = Ring();
    ASSERT_FALSE(ourTag.empty());
    EXPECT_TRUE(LastResponse(100));
    EXPECT_EQ(State(2), CallState::IncomingRinging);
    EXPECT_TRUE(wire_.sent.back().to.Equals(kProxy));

    manager_.Calls().SelectLine(LineId(2));
    const auto ok = LastResponse(200);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(ok->bodyIsSdp);
    ASSERT_EQ(ok->recordRoutes.size(), 1u);
    EXPECT_EQ(ok->to->Tag(), ourTag);
    EXPECT_EQ(State(2), CallState::Connected);
    Inject(Incoming("ACK", "in-1@127.0.0.3", "1", ourTag));

    manager_.Calls().HangUp(LineId(2));
    const auto bye = LastSent(SipMethod::Bye);
    ASSERT_TRUE(bye);
    EXPECT_EQ(bye->requestUri.Format(), "sip:bob@127.0.0.3:5070");
    ASSERT_EQ(bye->routes.size(), 1u);
    EXPECT_TRUE(LastDatagram(SipMethod::Bye)->to.Equals(kProxy));
    EXPECT_EQ(bye->to->Tag(), "bobtag");
    EXPECT_EQ(bye->from->Tag(), ourTag);
}

// An answer is resent until its ACK comes; one that never comes hangs the call up, so that a caller who
// never learnt of the answer does not keep the line taken for good.
TEST_F(CallTest, AnAnswerWithoutAckIsResentThenHungUpAndAnAckedOneStays) {
    const auto answers = [this] {
        int n = 0;
        for (const auto& m : SentMessages()) n += !m.isRequest && m.statusCode == 200 ? 1 : 0;
        return n;
    };
    for (const bool acked : {false, true}) {
        SCOPED_TRACE(acked ? "acknowledged" : "never acknowledged");
        const std::string callId = acked ? "in-2@127.0.0.3" : "in-1@127.0.0.3";
        const std::string ourTag = Ring(callId);
        ASSERT_FALSE(ourTag.empty());
        const int before = answers();
        manager_.Calls().SelectLine(LineId(2));
        ASSERT_EQ(State(2), CallState::Connected);
        if (acked) Inject(Incoming("ACK", callId, "1", ourTag));
        Advance(2000);
        EXPECT_EQ(answers() - before > 1, !acked);
        EXPECT_EQ(Count(SipMethod::Bye), 0);

        Advance(15000);
        if (acked) {
            EXPECT_EQ(Count(SipMethod::Bye), 0);
            EXPECT_NE(manager_.Calls().FindLine(LineId(2)), nullptr);
            continue;
        }
        const auto bye = LastSent(SipMethod::Bye);
        ASSERT_TRUE(bye);
        EXPECT_EQ(bye->callId, callId);
        EXPECT_EQ(bye->to->Tag(), "bobtag");
        EXPECT_EQ(bye->from->Tag(), ourTag);
        Inject(Answer(*bye, 200, "OK"));
        EXPECT_EQ(manager_.Calls().FindLine(LineId(2)), nullptr);
        wire_.sent.clear();
        Advance(5000);
    }
}

// Until the caller acknowledges our answer it may not know the dialog: a hold or a BYE sent at once can
// overtake the 200 through a proxy, and the caller refuses it as a call it does not have (481).
TEST_F(CallTest, ARequestOnAnAnsweredCallWaitsForTheAnswersAck) {
    struct Case {
        const char* name;
        bool hangUp;  // else the call is held, by choosing the other line
        bool acked;
        SipMethod sent;
    };
    for (const Case& c : {Case{"hold, then the ACK", false, true, SipMethod::Invite},
                          Case{"hang-up, then the ACK", true, true, SipMethod::Bye},
                          Case{"hang-up, and no ACK", true, false, SipMethod::Bye}}) {
        SCOPED_TRACE(c.name);
        wire_.sent.clear();
        const std::string callId = std::string("wait-") + c.name + "@127.0.0.3";
        const std::string ourTag = Ring(callId);
        ASSERT_FALSE(ourTag.empty());
        manager_.Calls().SelectLine(LineId(2));
        ASSERT_EQ(State(2), CallState::Connected);
        if (c.hangUp)
            manager_.Calls().HangUp(LineId(2));
        else
            manager_.Calls().SelectLine(LineId(1));
        Advance(1000);
        EXPECT_EQ(Count(c.sent), 0);

        if (c.acked) {
            Inject(Incoming("ACK", callId, "1", ourTag));
        } else {
            Advance(31000);
        }
        const auto request = LastSent(c.sent);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->callId, callId);
        EXPECT_EQ(request->to->Tag(), "bobtag");
        Inject(Answer(*request, 200, "OK"));
        if (c.sent == SipMethod::Invite) {
            EXPECT_EQ(State(2), CallState::OnHold);
            manager_.Calls().HangUp(LineId(2));
            if (const auto bye = LastSent(SipMethod::Bye)) Inject(Answer(*bye, 200, "OK"));
            manager_.Calls().SelectLine(LineId::None());
        }
        EXPECT_EQ(manager_.Calls().FindLine(LineId(2)), nullptr);
        Advance(5000);
    }
}

TEST_F(CallTest, ABusyPeerFailsTheCallWithItsStatus) {
    peers_.texts["ui_messages:CallFailed"] = "Call failed: ";
    const CSipMessage invite = Dial();
    Inject(Answer(invite, 486, "Busy Here"));
    EXPECT_EQ(State(1), CallState::Reorder);
    EXPECT_TRUE(peers_.Saw("ui.text 1 7 Call failed: 486 Busy Here"));
    const auto ack = LastSent(SipMethod::Ack);
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->requestUri.Format(), invite.requestUri.Format());
    EXPECT_EQ(ack->vias[0].GetParameter("branch"), invite.vias[0].GetParameter("branch"));
}

TEST_F(CallTest, CancelEndsARingingCallAndA200ThatCrossesItIsEndedByBye) {
    const CSipMessage invite = Dial();
    Inject(Answer(invite, 180, "Ringing"));
    manager_.Calls().HangUp(LineId(1));
    const auto cancel = LastSent(SipMethod::Cancel);
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->vias[0].GetParameter("branch"), invite.vias[0].GetParameter("branch"));
    EXPECT_EQ(cancel->cseq, invite.cseq);
    Inject(Answer(*cancel, 200, "OK"));
    EXPECT_EQ(Count(SipMethod::Bye), 0);

    // The peer answered before it saw our CANCEL.
    Inject(Answer(invite, 200, "OK", "Contact: <sip:bob@127.0.0.3:5070>\r\n", PeerSdp()));
    EXPECT_EQ(Count(SipMethod::Ack), 1);
    ASSERT_EQ(Count(SipMethod::Bye), 1);
    EXPECT_EQ(LastSent(SipMethod::Bye)->requestUri.Format(), "sip:bob@127.0.0.3:5070");
    EXPECT_TRUE(peers_.Saw("ui.end 1"));
}

TEST_F(CallTest, ACancelledInviteEndsWith487) {
    const CSipMessage invite = Dial();
    Inject(Answer(invite, 180, "Ringing"));
    manager_.Calls().HangUp(LineId(1));
    Inject(Answer(*LastSent(SipMethod::Cancel), 200, "OK"));
    Inject(Answer(invite, 487, "Request Terminated"));
    EXPECT_EQ(Count(SipMethod::Ack), 1);
    EXPECT_EQ(Count(SipMethod::Bye), 0);
    EXPECT_TRUE(peers_.Saw("ui.text 1 4 ui_messages:HungUp"));
    EXPECT_FALSE(peers_.Saw("ui.text 1 7"));
}

TEST_F(CallTest, AnIncomingCancelIsAnsweredBeforeItsInviteEndsIn487) {
    const std::string ourTag = Ring();
    const std::size_t rung = wire_.sent.size();
    Inject(Incoming("CANCEL", "in-1@127.0.0.3", "1"));
    // The CANCEL's own 200 first, then the INVITE's 487 (RFC 3261 9.2).
    std::vector<std::pair<int, SipMethod>> answers;
    for (std::size_t i = rung; i < wire_.sent.size(); ++i) {
        if (const auto m = CSipMessage::Parse(wire_.sent[i].text); m && !m->isRequest)
            answers.emplace_back(m->statusCode, m->cseqMethod);
    }
    const std::vector<std::pair<int, SipMethod>> wanted = {{200, SipMethod::Cancel},
                                                           {487, SipMethod::Invite}};
    EXPECT_EQ(answers, wanted);
    Inject(Incoming("ACK", "in-1@127.0.0.3", "1", ourTag));
    EXPECT_TRUE(peers_.Saw("ui.end 2"));

    // The CANCEL again (its answer was lost) gets its 200 again, after the ACK too.
    const std::size_t before = wire_.sent.size();
    Inject(Incoming("CANCEL", "in-1@127.0.0.3", "1"));
    ASSERT_GT(wire_.sent.size(), before);
    const auto again = CSipMessage::Parse(wire_.sent.back().text);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->statusCode, 200);
    EXPECT_EQ(again->cseqMethod, SipMethod::Cancel);

    // A CANCEL that finds nothing still gets an answer.
    Inject(Incoming("CANCEL", "nothing@127.0.0.3", "1"));
    EXPECT_TRUE(LastResponse(481));
}

TEST_F(CallTest, HangingUpARingingCallRefusesItAtOnce) {
    Ring();
    manager_.Calls().HangUp(LineId(2));
    const auto busy = LastResponse(486);
    ASSERT_TRUE(busy);
    Advance(6000);
    EXPECT_FALSE(LastResponse(408));
    EXPECT_TRUE(peers_.Saw("ui.end 2"));
}

TEST_F(CallTest, AReInviteIsAnsweredOnAnOutgoingCallAndRefusedWithoutACommonCodec) {
    const CSipMessage invite = Connect();
    const std::string ours(invite.from->Tag().view());
    auto reinvite = [&](std::string_view cseq, std::string_view payloads, std::string_view branch) {
        std::string t = Incoming("INVITE", invite.callId.view(), cseq, ours, {}, Sdp(payloads), branch);
        // The peer is the callee here: its tag is the one it gave in its 200.
        const auto at = t.find("tag=bobtag");
        t.replace(at, 10, "tag=peer1");
        Inject(t);
    };
    Advance(31000);  // no earlier server INVITE needs to survive
    reinvite("5", "0", "z9hG4bKre1");
    const auto ok = LastResponse(200);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->cseq, 5);
    EXPECT_TRUE(ok->bodyIsSdp);

    reinvite("6", "3", "z9hG4bKre2");
    EXPECT_TRUE(LastResponse(488));
    EXPECT_EQ(State(1), CallState::Connected);
}

// The callee's side of the call is set up by its own 200: the caller's hold is answered at once.
TEST_F(CallTest, AReInviteIsAnsweredOnAnAnsweredIncomingCall) {
    const std::string ours = Ring();
    manager_.Calls().SelectLine(LineId(2));
    ASSERT_TRUE(LastResponse(200));
    Inject(Incoming("ACK", "in-1@127.0.0.3", "1", ours, "Route: <sip:127.0.0.2;lr>\r\n"));
    Inject(Incoming("INVITE", "in-1@127.0.0.3", "2", ours, "Route: <sip:127.0.0.2;lr>\r\n", Sdp("0"),
                    "z9hG4bKre1"));
    const auto ok = LastResponse(200);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->cseq, 2);
    EXPECT_TRUE(ok->bodyIsSdp);
    const auto ringing = LastResponse(180);
    ASSERT_TRUE(ringing);
    EXPECT_EQ(ringing->cseq, 1) << "the re-INVITE must not ring";
}

TEST_F(CallTest, AnAnswerWithoutACommonCodecEndsTheCallWithBye) {
    const CSipMessage invite = Dial();
    Inject(Answer(invite, 200, "OK", "Contact: <sip:bob@127.0.0.3:5070>\r\n", Sdp("3")));
    EXPECT_EQ(Count(SipMethod::Bye), 1);
    EXPECT_TRUE(peers_.Saw("ui.text 1 7 ui_messages:CallFailed"));
    EXPECT_NE(State(1), CallState::Connected);
}

TEST_F(CallTest, AnIncomingOfferWithoutACommonCodecGets488) {
    Inject(Incoming("INVITE", "in-2@127.0.0.3", "1", {}, {}, Sdp("3")));
    const auto refused = LastResponse(488);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->reasonPhrase, "Not Acceptable Here");
    EXPECT_FALSE(LastResponse(180));
}

TEST_F(CallTest, HoldIsOfferedWithTheNullAddressAndARefusalKeepsTheCall) {
    Connect();
    manager_.Calls().SelectLine(LineId(2));
    EXPECT_EQ(State(1), CallState::PlacingOnHold);
    const auto hold = LastSent(SipMethod::Invite);
    ASSERT_TRUE(hold);
    EXPECT_NE(hold->body.Find("c=IN IP4 0.0.0.0"), -1);
    const int invites = Count(SipMethod::Invite);
    Inject(Answer(*hold, 488, "Not Acceptable Here"));
    EXPECT_EQ(State(1), CallState::Connected);
    EXPECT_EQ(Count(SipMethod::Bye), 0);
    Advance(2000);
    EXPECT_EQ(Count(SipMethod::Invite), invites);  // not asked again until the user selects a line

    manager_.Calls().SelectLine(LineId(1));
    manager_.Calls().SelectLine(LineId(2));
    const auto again = LastSent(SipMethod::Invite);
    Inject(Answer(*again, 200, "OK", {}, PeerSdp()));
    EXPECT_EQ(State(1), CallState::OnHold);
}

TEST_F(CallTest, RedirectsAreFollowedOnlySoFar) {
    CSipMessage invite = Dial();
    for (int i = 0; i < 10; ++i) {
        Inject(Answer(*LastSent(SipMethod::Invite), 302, "Moved Temporarily",
                      "Contact: <sip:bob" + std::to_string(i) + "@127.0.0.3>\r\n"));
    }
    EXPECT_EQ(Count(SipMethod::Invite), 1 + static_cast<int>(CSipTransaction::kMaxRedirects));
    // The user is told of every redirect the call follows, and of the one it no longer follows.
    EXPECT_EQ(peers_.CountOf("ui.text 1 5 ui_messages:BeingForwarded"),
              static_cast<int>(CSipTransaction::kMaxRedirects));
    EXPECT_TRUE(peers_.Saw("ui.text 1 7 ui_messages:CallFailed302 Moved Temporarily"));
    EXPECT_EQ(State(1), CallState::Reorder);
    // Each 3xx is acknowledged where its INVITE went.
    EXPECT_TRUE(LastDatagram(SipMethod::Ack)->to.Equals(kProxy));
}

}  // namespace
}  // namespace ringwell::testing
