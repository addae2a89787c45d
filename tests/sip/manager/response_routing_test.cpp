#include <gtest/gtest.h>

#include <string>

#include "sip_fixture.h"

namespace ringwell::testing {
namespace {

// Where the phone answers a request: by its top Via, with received, rport and maddr, and by the way the
// request came when the Via names nothing that resolves.
class ResponseRouting : public SipManagerTest {
  protected:
    void StartWith(bool directDial) {
        AddAccount();
        Set("general:ShouldRegister", "0");
        if (directDial) Set("general:DirectDialIP", "1");
        StartManager();
    }

    // An OPTIONS with the Vias given; where its answer went.
    CVsInetAddress AnswerOf(const std::string& vias, const CVsInetAddress& from) {
        std::string t = "OPTIONS sip:alice@127.0.0.1:5062 SIP/2.0\r\n" + vias;
        t += "From: <sip:bob@example.com>;tag=b" + std::to_string(++count_) + "\r\n";
        t += "To: <sip:alice@example.com>\r\n";
        t += "Call-ID: route-" + std::to_string(count_) + "@example.com\r\n";
        t += "CSeq: 1 OPTIONS\r\nContent-Length: 0\r\n\r\n";
        const std::size_t before = wire_.sent.size();
        Inject(t, from);
        for (std::size_t i = before; i < wire_.sent.size(); ++i) {
            const auto m = CSipMessage::Parse(wire_.sent[i].text);
            if (m && !m->isRequest) return wire_.sent[i].to;
        }
        return CVsInetAddress();
    }

    int count_ = 0;
};

TEST_F(ResponseRouting, TheTopViaNamesTheWayBack) {
    StartWith(false);
    const CVsInetAddress far(0x0A000009, 40000);  // 10.0.0.9:40000
    const CVsInetAddress near(0x0A000007, 5060);  // 10.0.0.7:5060
    struct Case {
        const char* name;
        std::string vias;
        CVsInetAddress from;
        const char* expected;
    };
    // A Via whose host is not where the request came from gets that address as "received" (RFC 3261
    // 18.2.1), so a host that does not resolve still leaves a way back.
    const Case cases[] = {
        {"received and an empty rport",
         "Via: SIP/2.0/UDP 192.168.1.4:5070;branch=z9hG4bKa;received=10.0.0.9;rport\r\n", far,
         "10.0.0.9:40000"},
        {"nothing but the sent-by host", "Via: SIP/2.0/UDP 10.0.0.7;branch=z9hG4bKb\r\n", near,
         "10.0.0.7:5060"},
        {"maddr over received",
         "Via: SIP/2.0/UDP 10.0.0.7:5080;branch=z9hG4bKc;maddr=10.0.0.8;received=10.0.0.9\r\n", far,
         "10.0.0.8:5080"},
        {"a host that does not resolve", "Via: SIP/2.0/UDP nowhere.invalid:5070;branch=z9hG4bKd\r\n", far,
         "10.0.0.9:5070"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(std::string(AnswerOf(c.vias, c.from).ToNumericString().view()), c.expected);
    }
}

TEST_F(ResponseRouting, DirectDiallingAnswersTheSourcePort) {
    StartWith(true);
    const CVsInetAddress from(0xC0A80105, 5070);  // 192.168.1.5:5070
    EXPECT_EQ(
        std::string(
            AnswerOf("Via: SIP/2.0/UDP nowhere.invalid;branch=z9hG4bKf\r\n", from).ToNumericString().view()),
        "192.168.1.5:5070");
}

}  // namespace
}  // namespace ringwell::testing
