// Calls between the phone's account and a peer, with the messages a peer and its proxy would send.
#pragma once

#include <string>

#include "sip_fixture.h"

namespace ringwell::testing {

class CallTest : public SipManagerTest {
  protected:
    void SetUp() override {
        AddAccount();
        Set("general:ShouldRegister", "0");
        StartManager();
    }

    // Line 1 is active and calls bob; the INVITE is out.
    CSipMessage Dial() {
        manager_.Calls().SelectLine(LineId(1));
        manager_.Calls().PlaceCall(LineId(1), "bob@example.com", 0, "");
        manager_.Calls().OnLineAlerting(LineId(1), 40000, 40000);
        manager_.Calls().OnLineAnnouncementDone(LineId(1));
        return *LastSent(SipMethod::Invite);
    }

    // Dial, and bob answers through two record-routing proxies.
    CSipMessage Connect() {
        const CSipMessage invite = Dial();
        Inject(Answer(invite, 180, "Ringing"));
        Inject(Answer(invite, 200, "OK",
                      "Record-Route: <sip:127.0.0.9;lr>\r\nRecord-Route: <sip:127.0.0.2;lr>\r\n"
                      "Contact: <sip:bob@127.0.0.3:5070>\r\n",
                      PeerSdp()));
        return invite;
    }

    [[nodiscard]] static std::string Sdp(std::string_view payloads) { return PeerSdp(payloads); }

    // A request from bob's side, through the proxy at 127.0.0.2.
    static std::string Incoming(std::string_view method, std::string_view callId, std::string_view cseq,
                                std::string_view toTag = {}, std::string_view extra = {},
                                std::string_view body = {}, std::string_view branch = "z9hG4bKproxy1") {
        std::string t = std::string(method) + " sip:alice@127.0.0.1:5062 SIP/2.0\r\n";
        t += "Via: SIP/2.0/UDP 127.0.0.2:5060;branch=" + std::string(branch) + "\r\n";
        t += "Via: SIP/2.0/UDP 127.0.0.3:5070;branch=z9hG4bKbob1\r\n";
        t += "From: <sip:bob@example.com>;tag=bobtag\r\n";
        t += "To: <sip:alice@example.com>";
        if (!toTag.empty()) t += ";tag=" + std::string(toTag);
        t += "\r\nCall-ID: " + std::string(callId) + "\r\n";
        t += "CSeq: " + std::string(cseq) + " " + std::string(method) + "\r\n";
        t += "Contact: <sip:bob@127.0.0.3:5070>\r\n";
        t += extra;
        if (!body.empty()) t += "Content-Type: application/sdp\r\n";
        t += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
        t += body;
        return t;
    }

    // An incoming call ringing on line 2; the result is our To tag.
    std::string Ring(std::string_view callId = "in-1@127.0.0.3") {
        Inject(Incoming("INVITE", callId, "1", {}, "Record-Route: <sip:127.0.0.2;lr>\r\n", PeerSdp()));
        manager_.Calls().OnLineAlerting(LineId(2), 40010, 40010);
        Advance(250);
        const auto ringing = LastResponse(180);
        return ringing ? std::string(ringing->to->Tag().view()) : std::string();
    }

    [[nodiscard]] std::optional<CallState> State(std::uint32_t line) const { return peers_.LastState(line); }
};

}  // namespace ringwell::testing
