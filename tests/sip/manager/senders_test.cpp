#include <gtest/gtest.h>

#include "call_fixture.h"
#include "sip/manager/incoming_match.h"

namespace ringwell::testing {
namespace {

// Requests that come from outside a call, or that name a call by its Call-ID alone.
class Senders : public CallTest {};

TEST_F(Senders, AReferBeforeTheCallIsUpDialsNobody) {
    const std::string ourTag = Ring();
    Inject(Incoming("REFER", "in-1@127.0.0.3", "2", ourTag, "Refer-To: <sip:premium@127.0.0.66>\r\n", {},
                    "z9hG4bKrefer1"));
    EXPECT_TRUE(LastResponse(403));
    EXPECT_EQ(Count(SipMethod::Invite), 0);
}

TEST_F(Senders, AByeWithAlsoOnAnUnansweredCallEndsItWithoutDialling) {
    const std::string ourTag = Ring();
    Inject(Incoming("BYE", "in-1@127.0.0.3", "2", ourTag, "Also: <sip:premium@127.0.0.66>\r\n", {},
                    "z9hG4bKbye1"));
    EXPECT_TRUE(LastResponse(200));
    EXPECT_EQ(Count(SipMethod::Invite), 0);
    EXPECT_TRUE(peers_.Saw("ui.end 2"));
}

TEST_F(Senders, RequestsMustNameBothTagsOfTheirDialog) {
    const std::string ourTag = Ring();
    manager_.Calls().SelectLine(LineId(2));
    Inject(Incoming("ACK", "in-1@127.0.0.3", "1", ourTag));
    Inject(Incoming("BYE", "in-1@127.0.0.3", "2", "wrongtag", {}, {}, "z9hG4bKbye2"));
    EXPECT_TRUE(LastResponse(481));
    EXPECT_EQ(State(2), CallState::Connected);

    // A BYE for a call we never had gets no 200, and leaves no dialog behind.
    const std::size_t dialogs = manager_.Dialogs().size();
    Inject(Incoming("BYE", "unknown@127.0.0.3", "1", "x", {}, {}, "z9hG4bKbye3"));
    EXPECT_EQ(SentMessages().back().statusCode, 481);
    EXPECT_EQ(manager_.Dialogs().size(), dialogs);
}

TEST_F(Senders, OnlyAReferReportAfterOurReferCompletesATransfer) {
    const CSipMessage invite = Connect();
    std::string notify = Incoming("NOTIFY", invite.callId.view(), "7", invite.from->Tag().view(),
                                  "Event: refer\r\nContent-Type: message/sipfrag\r\n", {}, "z9hG4bKn1");
    notify.replace(notify.find("tag=bobtag"), 10, "tag=peer1");
    Inject(notify);
    EXPECT_TRUE(LastResponse(481));
    EXPECT_EQ(Count(SipMethod::Bye), 0);

    std::string subscribe =
        Incoming("SUBSCRIBE", "sub@127.0.0.3", "1", {}, "Event: presence\r\n", {}, "z9hG4bKs1");
    Inject(subscribe);
    EXPECT_EQ(SentMessages().back().statusCode, 405);
}

TEST_F(Senders, StrayRequestsLeaveNoDialogsBehind) {
    for (int i = 0; i < 20; ++i) {
        Inject(Incoming("OPTIONS", "probe-" + std::to_string(i) + "@127.0.0.3", "1", {}, {}, {},
                        "z9hG4bKo" + std::to_string(i)));
    }
    EXPECT_TRUE(LastResponse(200));
    EXPECT_TRUE(manager_.Dialogs().empty());
    EXPECT_EQ(manager_.Answers().Size(), 20U);
    Advance(StatelessAnswers::kKeepMs + 1000);
    EXPECT_EQ(manager_.Answers().Size(), 0U);
    EXPECT_EQ(memoryReleases_, 0) << "twenty answers are no flood";
}

TEST_F(Senders, AFloodOfStrangersNeitherGrowsTheTableNorKeepsCallsOut) {
    // Strangers' calls, each refused for want of a codec in common, so that none takes a line.
    const std::size_t flood = CSipProtocolManager::kMaxDialogs + 100;
    for (std::size_t i = 0; i < flood; ++i) {
        Inject(Incoming("INVITE", "flood-" + std::to_string(i) + "@127.0.0.3", "1", {}, {}, Sdp("3"),
                        "z9hG4bKf" + std::to_string(i)));
    }
    EXPECT_TRUE(LastResponse(488));
    EXPECT_TRUE(LastResponse(503));
    EXPECT_LE(manager_.Dialogs().size(), CSipProtocolManager::kMaxDialogs);
    // The user's own call is no stranger's: it goes out while the table is full.
    Dial();
    EXPECT_GE(Count(SipMethod::Invite), 1);
    manager_.Calls().HangUp(LineId(1));
    Advance(11000);
    // Once the strangers' dialogs have expired, the room they took is given back to the system, once.
    EXPECT_LE(manager_.Dialogs().size(), CSipProtocolManager::kSettledDialogs);
    EXPECT_EQ(memoryReleases_, 1);
    manager_.MutableSettings().autoAnswer = true;
    manager_.MutableSettings().autoAnswerMs = 1000;
    Ring();
    Advance(1500);
    EXPECT_EQ(State(2), CallState::Connected);
    EXPECT_TRUE(LastResponse(200));
}

TEST_F(Senders, AttendedTransferSendsReplacesEscapedOnce) {
    const CSipMessage first = Connect();
    Inject(Answer(*LastSent(SipMethod::Ack), 200, "OK"));  // nothing: an ACK gets no answer
    // A second call on line 2.
    manager_.Calls().SelectLine(LineId(2));
    manager_.Calls().PlaceCall(LineId(2), "carol@example.com", 0, "");
    manager_.Calls().OnLineAlerting(LineId(2), 40020, 40020);
    manager_.Calls().OnLineAnnouncementDone(LineId(2));
    const CSipMessage second = *LastSent(SipMethod::Invite);
    Inject(Answer(second, 200, "OK", "Contact: <sip:carol@127.0.0.4>\r\n", PeerSdp()));

    manager_.Calls().TransferToLine(LineId(1), LineId(2));
    const auto refer = LastDatagram(SipMethod::Refer);
    ASSERT_TRUE(refer);
    EXPECT_NE(refer->text.find("Replaces=" + std::string(first.callId.view()).substr(0, 8)),
              std::string::npos);
    EXPECT_NE(refer->text.find("%3bto-tag%3dpeer1"), std::string::npos);
    EXPECT_EQ(refer->text.find("%25"), std::string::npos);
    const auto parsed = LastSent(SipMethod::Refer);
    EXPECT_EQ(parsed->callId, second.callId);
}

TEST_F(Senders, AnIncomingReplacesJoinsOnlyAnEstablishedCallWithBothTags) {
    const CSipMessage first = Connect();
    const std::string callId(first.callId.view());
    const std::string ourTag(first.from->Tag().view());
    // Wrong tags: refused.
    Inject(Incoming("INVITE", "in-9@127.0.0.3", "1", {}, "Replaces: " + callId + ";to-tag=x;from-tag=y\r\n",
                    PeerSdp(), "z9hG4bKj1"));
    EXPECT_TRUE(LastResponse(481));
    // The call's own tags, seen from here: ours is the to-tag.
    Inject(Incoming("INVITE", "in-10@127.0.0.3", "1", {},
                    "Replaces: " + callId + ";to-tag=" + ourTag + ";from-tag=peer1\r\n", PeerSdp(),
                    "z9hG4bKj2"));
    EXPECT_TRUE(LastResponse(180));
    manager_.Calls().OnLineAlerting(LineId(2), 40030, 40030);
    Advance(500);
    // The joining call is answered, and the call it replaces ends with BYE once its hold is through.
    EXPECT_EQ(State(2), CallState::Connected);
    EXPECT_EQ(Count(SipMethod::Bye), 0);
    Inject(Answer(*LastSent(SipMethod::Invite), 200, "OK", {}, PeerSdp()));
    EXPECT_EQ(Count(SipMethod::Bye), 1);
    EXPECT_EQ(LastSent(SipMethod::Bye)->callId, first.callId);
}

TEST_F(Senders, AccountsMatchWholeNamesAndPreferTheirDomain) {
    Set("general:Username1", "carol,bob");
    Set("general:DisplayName1", "Carol");
    Set("general:Domain1", "other.org");
    Set("general:ProxyServer1", "127.0.0.5");
    Set("general:Password1", "x");
    Set("general:Username", "alice,bob");
    manager_.Registrar().ReloadAccounts();
    auto match = [&](std::string_view to, std::string_view ruri,
                     const CVsInetAddress& from = CVsInetAddress()) {
        bool byName = false;
        const auto slot =
            MatchIncomingAccount(manager_, from, CContactBinding(CSipUri(to)), CSipUri(ruri), &byName);
        return std::pair(slot, byName);
    };
    EXPECT_EQ(match("sip:bob@other.org", "").first, 1);
    EXPECT_EQ(match("sip:bob@elsewhere", "").first, 0);  // the first account added wins
    EXPECT_EQ(match("sip:bo@elsewhere", "sip:o@elsewhere").first, -1);
    EXPECT_EQ(match("sip:x@elsewhere", "sip:carol@h").first, 1);
    const auto byProxy = match("sip:nobody@h", "sip:nobody@h", CVsInetAddress(0x7F000005, 5060));
    EXPECT_EQ(byProxy.first, 1);
    EXPECT_FALSE(byProxy.second);
}

}  // namespace
}  // namespace ringwell::testing
