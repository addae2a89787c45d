#include <gtest/gtest.h>

#include "call_fixture.h"

namespace ringwell::testing {
namespace {

// Requests that name a call but are not its peer's, requests outside any call, and the answers both get.
class Strangers : public CallTest {
  protected:
    // An incoming call on line 2, answered and acknowledged; the result is our tag.
    std::string Answered() {
        const std::string ours = Ring();
        manager_.Calls().SelectLine(LineId(2));
        Inject(Incoming("ACK", "in-1@127.0.0.3", "1", ours));
        return ours;
    }

    // What a request could change of the call's dialog.
    struct DialogState {
        std::int64_t remoteCseq = 0;
        std::size_t routes = 0;
        std::string target;
        std::uint64_t lastActivity = 0;
        std::size_t transactions = 0;
        bool operator==(const DialogState&) const = default;
    };
    [[nodiscard]] DialogState StateOf(const std::string& callId) {
        const CSipDialog* d = manager_.FindDialog(CVsString(callId));
        if (d == nullptr) return {};
        return {d->remoteCseq, d->routeSet.size(), std::string(d->remoteTarget.Uri().Format().view()),
                d->lastActivity, d->transactions.size()};
    }

    // The request as a stranger sends it from its own address, asking for the answer at its source port.
    static std::string FromStranger(std::string request) {
        const std::string proxyVia = "Via: SIP/2.0/UDP 127.0.0.2:5060;";
        request.replace(request.find(proxyVia), proxyVia.size(), "Via: SIP/2.0/UDP 127.0.0.66:5099;rport;");
        return request;
    }

    [[nodiscard]] std::optional<CSipMessage> LastSentMessage() const {
        if (wire_.sent.empty()) return std::nullopt;
        return CSipMessage::Parse(wire_.sent.back().text);
    }
};

TEST_F(Strangers, RefusedRequestsLeaveTheCallAsItWasAndTheRealByeGets200) {
    const std::string ours = Answered();
    const std::string callId = "in-1@127.0.0.3";
    const std::string elsewhere =
        "Contact: <sip:mallory@127.0.0.66:5099>\r\nRecord-Route: <sip:127.0.0.66;lr>\r\n";
    struct Case {
        const char* name;
        std::string request;
        int refusal;
    };
    std::string wrongFrom = Incoming("BYE", callId, "2000000000", ours, {}, {}, "z9hG4bKf2");
    wrongFrom.replace(wrongFrom.find("tag=bobtag"), 10, "tag=mallory");
    const Case cases[] = {
        {"wrong To tag, high CSeq",
         Incoming("BYE", callId, "2000000000", "forged", elsewhere, {}, "z9hG4bKf1"), 481},
        {"wrong From tag", wrongFrom, 481},
        {"no To tag on a call under way",
         Incoming("INVITE", callId, "2000000000", {}, elsewhere, PeerSdp(), "z9hG4bKf3"), 481},
        {"right tags, CSeq out of order",
         Incoming("INVITE", callId, "1", ours, elsewhere, PeerSdp(), "z9hG4bKf4"), 500},
        {"a method we do not know, wrong tag",
         Incoming("INFO", callId, "2000000000", "forged", {}, {}, "z9hG4bKf5"), 481},
        {"a CANCEL of nothing", Incoming("CANCEL", callId, "77", {}, {}, {}, "z9hG4bKf6"), 481},
        {"an OPTIONS without our tag asks about the phone",
         Incoming("OPTIONS", callId, "2000000000", {}, elsewhere, {}, "z9hG4bKf7"), 200},
    };
    now_ += 1000;  // a request that was taken would stamp the dialog with a later time
    const DialogState before = StateOf(callId);
    ASSERT_EQ(before.remoteCseq, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Inject(FromStranger(c.request), CVsInetAddress(0x7F000042, 5099));
        const auto answer = LastSentMessage();
        ASSERT_TRUE(answer);
        EXPECT_FALSE(answer->isRequest);
        EXPECT_EQ(answer->statusCode, c.refusal);
        EXPECT_FALSE(answer->to->Tag().IsEmpty());
        EXPECT_TRUE(wire_.sent.back().to.Equals(CVsInetAddress(0x7F000042, 5099)));
        EXPECT_EQ(StateOf(callId), before);
        EXPECT_EQ(State(2), CallState::Connected);
    }

    // The real peer hangs up with its next CSeq.
    Inject(Incoming("BYE", callId, "2", ours, {}, {}, "z9hG4bKbye1"));
    const auto ok = LastSentMessage();
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->statusCode, 200);
    EXPECT_EQ(ok->cseqMethod, SipMethod::Bye);
    EXPECT_TRUE(peers_.Saw("ui.end 2"));
}

// A request of another method that repeats the INVITE's branch is a transaction of its own: it must not
// give the ringing INVITE its answer, which left the line waiting for good.
TEST_F(Strangers, ARequestThatRepeatsTheInvitesBranchIsNoPartOfIt) {
    const std::string ours = Ring();
    Inject(Incoming("REFER", "in-1@127.0.0.3", "2", ours, "Refer-To: <sip:carol@127.0.0.3>\r\n", {},
                    "z9hG4bKproxy1"));
    const auto refused = LastResponse(403);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->cseqMethod, SipMethod::Refer);
    EXPECT_EQ(State(2), CallState::IncomingRinging);
    manager_.Calls().SelectLine(LineId(2));
    const auto ok = LastResponse(200);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->cseqMethod, SipMethod::Invite);
    EXPECT_EQ(State(2), CallState::Connected);
}

// A re-INVITE that is refused later, for want of a codec, moves neither the call's far end nor its route.
TEST_F(Strangers, ARefusedReInviteKeepsTheFarEndsTarget) {
    const std::string ours = Answered();
    const std::string callId = "in-1@127.0.0.3";
    const DialogState before = StateOf(callId);
    std::string reinvite = Incoming("INVITE", callId, "2", ours, {}, Sdp("3"), "z9hG4bKre1");
    reinvite.replace(reinvite.find("Contact: <sip:bob@127.0.0.3:5070>"), 33,
                     "Contact: <sip:bob@127.0.0.99:5070>");
    Inject(reinvite);
    EXPECT_TRUE(LastResponse(488));
    EXPECT_EQ(StateOf(callId).target, before.target);
    EXPECT_EQ(StateOf(callId).routes, before.routes);

    // One that is taken moves it.
    reinvite.replace(reinvite.find("CSeq: 2"), 7, "CSeq: 3");
    reinvite.replace(reinvite.find("z9hG4bKre1"), 10, "z9hG4bKre2");
    reinvite.replace(reinvite.find("m=audio 40000 RTP/AVP 3"), 23, "m=audio 40000 RTP/AVP 0");
    Inject(reinvite);
    EXPECT_TRUE(LastResponse(200));
    EXPECT_EQ(StateOf(callId).target, "sip:bob@127.0.0.99:5070");
}

// While our own re-INVITE is out, the peer's crossing one is refused, and changes nothing of the call.
TEST_F(Strangers, ACrossingReInviteIsRefusedBeforeItChangesTheCall) {
    const CSipMessage invite = Connect();
    const std::string callId(invite.callId.view());
    manager_.Calls().SelectLine(LineId(2));  // the call on line 1 is put on hold: our re-INVITE goes out
    ASSERT_GE(Count(SipMethod::Invite), 2);
    const DialogState before = StateOf(callId);
    std::string crossing = Incoming("INVITE", callId, "9", invite.from->Tag().view(),
                                    "Contact: <sip:bob@127.0.0.99:5070>\r\n", PeerSdp(), "z9hG4bKx1");
    crossing.replace(crossing.find("tag=bobtag"), 10, "tag=peer1");
    Inject(crossing);
    const auto answer = LastSentMessage();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->statusCode, 486);
    EXPECT_EQ(StateOf(callId), before);
}

TEST_F(Strangers, OptionsFromFreshCallIdsHoldNoDialogAndAnInviteStillGetsOne) {
    const std::size_t flood = CSipProtocolManager::kMaxDialogs + 500;
    for (std::size_t i = 0; i < flood; ++i) {
        Inject(Incoming("OPTIONS", "probe-" + std::to_string(i) + "@127.0.0.3", "1", {}, {}, {},
                        "z9hG4bKo" + std::to_string(i)));
    }
    std::size_t answered = 0;
    for (const auto& m : SentMessages()) {
        if (m.isRequest || m.cseqMethod != SipMethod::Options) continue;
        EXPECT_EQ(m.statusCode, 200);
        EXPECT_EQ(m.allow, "INVITE,ACK,BYE,CANCEL,OPTIONS,REFER,NOTIFY");
        EXPECT_EQ(m.contacts.size(), 1U);
        ++answered;
    }
    EXPECT_EQ(answered, flood);
    EXPECT_TRUE(manager_.Dialogs().empty());
    EXPECT_LE(manager_.Answers().Size(), StatelessAnswers::kMaxAnswers);
    EXPECT_LE(manager_.Answers().Bytes(), StatelessAnswers::kMaxBytes);

    const std::string ours = Ring();
    EXPECT_FALSE(ours.empty());
    EXPECT_EQ(State(2), CallState::IncomingRinging);

    // The answers go on the clock, and the room they took is given back once they have gone.
    Advance(StatelessAnswers::kKeepMs + 1000);
    EXPECT_EQ(manager_.Answers().Size(), 0U);
    EXPECT_EQ(memoryReleases_, 1);
}

TEST_F(Strangers, ARepeatedRequestGetsTheSameAnswerAndItsAckNone) {
    struct Case {
        const char* name;
        std::string request;
        int status;
    };
    const Case cases[] = {
        {"OPTIONS", Incoming("OPTIONS", "probe@127.0.0.3", "1", {}, {}, {}, "z9hG4bKo1"), 200},
        {"a BYE of no call", Incoming("BYE", "gone@127.0.0.3", "4", "x", {}, {}, "z9hG4bKb1"), 481},
        {"a method we refuse",
         Incoming("SUBSCRIBE", "sub@127.0.0.3", "1", {}, "Event: presence\r\n", {}, "z9hG4bKs1"), 405},
        {"an OPTIONS with an old-style branch", Incoming("OPTIONS", "old@127.0.0.3", "1", {}, {}, {}, "1234"),
         200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Inject(c.request);
        ASSERT_FALSE(wire_.sent.empty());
        const SentDatagram first = wire_.sent.back();
        const auto answer = CSipMessage::Parse(first.text);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->statusCode, c.status);
        EXPECT_FALSE(answer->to->Tag().IsEmpty()) << "a final answer tags its To";
        Advance(500);
        Inject(c.request);
        EXPECT_EQ(wire_.sent.back().text, first.text);
        EXPECT_TRUE(wire_.sent.back().to.Equals(first.to));
    }
    EXPECT_TRUE(manager_.Dialogs().empty());
}

// A request that came with hundreds of Vias is answered with them all, and its answer is not kept: a
// flood of such requests would otherwise keep megabytes.
TEST_F(Strangers, AHugeAnswerIsSentButNotKept) {
    std::string request = Incoming("OPTIONS", "huge@127.0.0.3", "1", {}, {}, {}, "z9hG4bKhuge");
    const std::string via = "Via: SIP/2.0/UDP 127.0.0.3:5070;branch=z9hG4bKbob1\r\n";
    std::string vias;
    for (int i = 0; i < 300; ++i) vias += via;
    request.insert(request.find(via), vias);
    Inject(request);
    const auto answer = LastSentMessage();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->statusCode, 200);
    EXPECT_GT(answer->vias.size(), 300U);
    EXPECT_EQ(manager_.Answers().Size(), 0U);
}

TEST_F(Strangers, AFloodOfStrangersInvitesIsBoundedAndRefusedWithATag) {
    const std::size_t flood = CSipProtocolManager::kMaxDialogs + 100;
    for (std::size_t i = 0; i < flood; ++i) {
        Inject(Incoming("INVITE", "flood-" + std::to_string(i) + "@127.0.0.3", "1", {}, {}, PeerSdp(),
                        "z9hG4bKf" + std::to_string(i)));
    }
    const auto refused = LastResponse(503);
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->to->Tag().IsEmpty());
    EXPECT_LE(manager_.Dialogs().size(), CSipProtocolManager::kMaxDialogs);
    // The ACK of the refusal, and the INVITE again, find its answer.
    const std::size_t sent = wire_.sent.size();
    const std::string last = "flood-" + std::to_string(flood - 1) + "@127.0.0.3";
    Inject(Incoming("ACK", last, "1", refused->to->Tag().view(), {}, {},
                    "z9hG4bKf" + std::to_string(flood - 1)));
    EXPECT_EQ(wire_.sent.size(), sent);
    Inject(Incoming("INVITE", last, "1", {}, {}, PeerSdp(), "z9hG4bKf" + std::to_string(flood - 1)));
    ASSERT_EQ(wire_.sent.size(), sent + 1);
    EXPECT_EQ(CSipMessage::Parse(wire_.sent.back().text)->statusCode, 503);
}

// A CANCEL is sent only once its INVITE has had a provisional response (RFC 3261 9.1).
TEST_F(Strangers, ACancelWaitsForAProvisionalResponse) {
    const CSipMessage invite = Dial();
    manager_.Calls().HangUp(LineId(1));
    EXPECT_EQ(Count(SipMethod::Cancel), 0);
    Advance(1000);
    EXPECT_EQ(Count(SipMethod::Cancel), 0);
    EXPECT_GE(Count(SipMethod::Invite), 2) << "the INVITE goes on as it would";
    Inject(Answer(invite, 100, "Trying"));
    const auto cancel = LastSent(SipMethod::Cancel);
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->vias[0].GetParameter("branch"), invite.vias[0].GetParameter("branch"));
    Inject(Answer(*cancel, 200, "OK"));
    Inject(Answer(invite, 487, "Request Terminated"));
    EXPECT_EQ(Count(SipMethod::Ack), 1);
    EXPECT_EQ(Count(SipMethod::Bye), 0);
    EXPECT_TRUE(peers_.Saw("ui.end 1"));
}

// The user hangs up before the INVITE has had any response, which then is none, a refusal or an answer
// (the peer took the call before it saw anything of ours): none of them needs a CANCEL.
class HangUpBeforeAnyResponse : public Strangers, public ::testing::WithParamInterface<int> {};

TEST_P(HangUpBeforeAnyResponse, SendsNoCancel) {
    const int status = GetParam();
    const CSipMessage invite = Dial();
    manager_.Calls().HangUp(LineId(1));
    if (status == 486) Inject(Answer(invite, 486, "Busy Here"));
    if (status == 200) Inject(Answer(invite, 200, "OK", "Contact: <sip:bob@127.0.0.3:5070>\r\n", PeerSdp()));
    // An INVITE that is never answered times out once its resends are further apart than its time-out.
    Advance(15000);
    EXPECT_EQ(Count(SipMethod::Cancel), 0);
    EXPECT_EQ(Count(SipMethod::Bye) > 0, status == 200) << "only an answered call is hung up";
    EXPECT_EQ(Count(SipMethod::Ack), status == 0 ? 0 : 1);
    EXPECT_TRUE(peers_.Saw("ui.end 1"));
    if (status == 0) {
        EXPECT_GE(Count(SipMethod::Invite), 3) << "the INVITE is resent until it times out";
    }
}

INSTANTIATE_TEST_SUITE_P(Strangers, HangUpBeforeAnyResponse, ::testing::Values(0, 486, 200));

}  // namespace
}  // namespace ringwell::testing
