#include <gtest/gtest.h>

#include "call_fixture.h"

namespace ringwell::testing {
namespace {

class Transfer : public CallTest {
  protected:
    // The far end's report on our REFER, on the call's dialog.
    void Report(const CSipMessage& invite, std::string_view status) {
        const std::string body = "SIP/2.0 " + std::string(status) + "\r\n\r\n";
        std::string notify = Incoming("NOTIFY", invite.callId.view(), "9", invite.from->Tag().view(),
                                      "Event: refer;id=1\r\nSubscription-State: terminated\r\n"
                                      "Content-Type: message/sipfrag\r\nContent-Length: " +
                                          std::to_string(body.size()) + "\r\n\r\n" + body,
                                      {}, "z9hG4bKnotify" + std::string(status.substr(0, 3)));
        notify.replace(notify.find("tag=bobtag"), 10, "tag=peer1");
        // The helper's own Content-Length follows the body given here; drop it.
        notify.erase(notify.rfind("Content-Length: 0\r\n\r\n"));
        Inject(notify);
    }
};

TEST_F(Transfer, ASuccessReportEndsTheTransferredCall) {
    const CSipMessage invite = Connect();
    manager_.Calls().TransferCall(LineId(1), "carol@example.com");
    Inject(Answer(*LastSent(SipMethod::Refer), 202, "Accepted"));
    EXPECT_EQ(Count(SipMethod::Bye), 0);
    Report(invite, "200 OK");
    EXPECT_TRUE(LastResponse(200));
    EXPECT_TRUE(peers_.Saw("ui.text 1 9 ui_messages:ReferCallForwardOK"));
    EXPECT_EQ(Count(SipMethod::Bye), 1);
}

TEST_F(Transfer, AFailureReportKeepsTheCall) {
    const CSipMessage invite = Connect();
    manager_.Calls().TransferCall(LineId(1), "carol@example.com");
    Inject(Answer(*LastSent(SipMethod::Refer), 202, "Accepted"));
    Report(invite, "603 Declined");
    EXPECT_EQ(Count(SipMethod::Bye), 0);
    EXPECT_EQ(State(1), CallState::Connected);
}

TEST_F(Transfer, DialPrefixesChooseTheCallsCodecsButNeverNone) {
    Set("g711a:DialPrefixesForceOff", "00,99:2");
    manager_.ReloadSipSettings();
    manager_.Calls().SelectLine(LineId(1));
    manager_.Calls().PlaceCall(LineId(1), "00123@example.com", 0, "");
    const CSipLine* line = manager_.Calls().FindLine(LineId(1));
    ASSERT_NE(line, nullptr);
    ASSERT_TRUE(line->ownCodecs);
    EXPECT_EQ((*line->ownCodecs)[1], 0);  // A-law off for this call
    EXPECT_EQ((*line->ownCodecs)[0], 1);
    EXPECT_EQ(manager_.Codecs().enabled[1], 1);  // and only for this call
    EXPECT_FALSE(manager_.Calls().HasSeveralCodecsEnabled(LineId(1))) << "the call has one codec left";
    EXPECT_TRUE(manager_.Calls().HasSeveralCodecsEnabled());
    EXPECT_TRUE(manager_.Calls().HasSeveralCodecsEnabled(LineId(2))) << "no call there: the phone's own list";
    // An entry for another line does not apply.
    manager_.Calls().SelectLine(LineId(2));
    manager_.Calls().PlaceCall(LineId(1), "99123@example.com", 0, "");
}

class Setup : public SipManagerTest {};

TEST_F(Setup, WithoutAccountsTheRightDialogIsOffered) {
    Set("provisioning:ProvisioningURL", "https://provider.example/provision");
    Set("provisioning:ProvisioningSuccess", "1");
    Set("custom_login:Server", "login.example");
    StartManager();
    Advance(250);
    EXPECT_TRUE(peers_.Saw("ui.custom"));
    EXPECT_FALSE(peers_.Saw("ui.provisioning"));
    Set("provisioning:ProvisioningSuccess", "0");
    Advance(250);
    EXPECT_TRUE(peers_.Saw("ui.provisioning"));
}

// A call placed before the user has completed a required custom login is refused: the line is cleared and
// no call is begun on it. Once the login is done the same call is placed.
TEST_F(Setup, NoCallIsPlacedWhileACustomLoginIsPending) {
    Set("custom_login:Server", "login.example");
    AddAccount();
    StartManager();
    Advance(250);
    ASSERT_TRUE(peers_.Saw("ui.custom"));
    manager_.Calls().PlaceCall(LineId(1), "bob@example.com", 0, "");
    EXPECT_TRUE(peers_.Saw("ui.end 1"));
    EXPECT_EQ(manager_.Calls().FindLine(LineId(1)), nullptr);
    EXPECT_FALSE(peers_.LastState(1));

    manager_.Registrar().OnCustomLoginDone();
    manager_.Calls().PlaceCall(LineId(1), "bob@example.com", 0, "");
    EXPECT_EQ(peers_.LastState(1), CallState::Dialling);
}

TEST_F(Setup, OptionsAndRefusalsTellWhatIsAllowed) {
    AddAccount();
    StartManager();
    const std::string options =
        "OPTIONS sip:alice@127.0.0.1:5062 SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.3:5070;branch=z9hG4bKo1\r\n"
        "From: <sip:bob@example.com>;tag=b\r\nTo: <sip:alice@example.com>\r\nCall-ID: opt@127.0.0.3\r\n"
        "CSeq: 1 OPTIONS\r\nContent-Length: 0\r\n\r\n";
    Inject(options, kPeer);
    const auto ok = LastResponse(200);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->allow, "INVITE,ACK,BYE,CANCEL,OPTIONS,REFER,NOTIFY");
    EXPECT_TRUE(wire_.sent.back().to.Equals(kPeer));
    std::string message = options;
    message.replace(0, 7, "MESSAGE");
    message.replace(message.find("1 OPTIONS"), 9, "1 MESSAGE");
    message.replace(message.find("opt@"), 4, "msg@");
    Inject(message, kPeer);
    const auto refused = LastResponse(405);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->allow, "INVITE,ACK,BYE,CANCEL,OPTIONS,REFER,NOTIFY");
}

}  // namespace
}  // namespace ringwell::testing
