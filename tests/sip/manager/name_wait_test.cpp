#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "sip_fixture.h"

namespace ringwell::testing {
namespace {

// The phone's own resolver never answers at once: a look-up is started and its answer comes later. What
// needs a name waits for it; everything else goes on.
class NameWait : public SipManagerTest {
  protected:
    NameWait() : SipManagerTest(true) {}

    void StartAnswering() {
        AddAccount();
        Set("general:ShouldRegister", "0");
        StartManager();
    }

    // A request from `from` with the given top Via; the index of the first datagram it may cause. An
    // OPTIONS is answered outside any dialog, always to its source; an INVITE opens a call, whose answers
    // take the ways back of a dialog.
    std::size_t Ask(const std::string& method, const std::string& via, const CVsInetAddress& from,
                    const std::string& more = {}) {
        std::string t = method + " sip:alice@127.0.0.1:5062 SIP/2.0\r\n" + via;
        t += "From: <sip:bob@example.com>;tag=b" + std::to_string(++count_) + "\r\n";
        t += "To: <sip:alice@example.com>\r\n";
        t += "Call-ID: wait-" + std::to_string(count_) + "@example.com\r\n";
        t += "CSeq: 1 " + method + "\r\n" + more + "Content-Length: 0\r\n\r\n";
        const std::size_t before = wire_.sent.size();
        Inject(t, from);
        return before;
    }
    std::size_t Options(const std::string& via, const CVsInetAddress& from, const std::string& more = {}) {
        return Ask("OPTIONS", via, from, more);
    }
    std::size_t Invite(const std::string& via, const CVsInetAddress& from) {
        return Ask("INVITE", via, from, "Contact: <sip:bob@10.0.0.9:5070>\r\n");
    }

    // Whether every response from the index on went to the address, and at least one did.
    [[nodiscard]] bool AllAnsweredTo(std::size_t from, const std::string& address) const {
        const auto to = AnsweredTo(from);
        return !to.empty() &&
               std::all_of(to.begin(), to.end(), [&](const std::string& a) { return a == address; });
    }

    // Where the responses from the index on went, in order.
    [[nodiscard]] std::vector<std::string> AnsweredTo(std::size_t from) const {
        std::vector<std::string> out;
        for (std::size_t i = from; i < wire_.sent.size(); ++i) {
            const auto m = CSipMessage::Parse(wire_.sent[i].text);
            if (m && !m->isRequest) out.emplace_back(wire_.sent[i].to.ToNumericString().view());
        }
        return out;
    }

    void Answer(const std::string& key, AddressList addresses) {
        backgroundResolver_.OnAnswer(key, addresses);
        manager_.OnNamesAnswered();
    }

    int count_ = 0;
};

const CVsInetAddress kStranger(0x0A000009, 40000);  // 10.0.0.9:40000

TEST_F(NameWait, AResponseWaitsForItsNameWhileOthersAreAnswered) {
    StartAnswering();
    const std::size_t waiting =
        Invite("Via: SIP/2.0/UDP 10.0.0.9:5070;branch=z9hG4bKw1;maddr=relay.example.test\r\n", kStranger);
    EXPECT_TRUE(AnsweredTo(waiting).empty());
    ASSERT_EQ(lookups_.started.size(), 1U);
    EXPECT_EQ(lookups_.started[0].host, "relay.example.test");
    EXPECT_FALSE(lookups_.started[0].own) << "a stranger's name waits behind the phone's own";

    // A plain request meanwhile is answered at once, and the clock does not send the waiting one.
    const std::size_t plain = Options("Via: SIP/2.0/UDP 10.0.0.9:5070;branch=z9hG4bKw2\r\n", kStranger);
    EXPECT_EQ(AnsweredTo(plain), std::vector<std::string>{"10.0.0.9:5070"});
    Advance(1000);
    EXPECT_EQ(AnsweredTo(plain).size(), 1U);
    EXPECT_EQ(AnsweredTo(waiting).size(), 1U) << "only the plain request is answered meanwhile";

    // The answer sends it where maddr names, which comes before the source in the order of the ways back.
    const std::size_t answered = wire_.sent.size();
    Answer(lookups_.started[0].key, {CVsInetAddress(0xC0000205, 0)});
    EXPECT_TRUE(AllAnsweredTo(answered, "192.0.2.5:5070"));
    EXPECT_EQ(lookups_.started.size(), 1U);
}

TEST_F(NameWait, ANameThatFailsIsLookedUpOnceAndTheNextWayIsTaken) {
    StartAnswering();
    const std::string via = "Via: SIP/2.0/UDP 10.0.0.9:5070;branch=z9hG4bKd";
    const std::size_t first = Invite(via + "1;maddr=dead.example.test\r\n", kStranger);
    Invite(via + "2;maddr=dead.example.test\r\n", kStranger);
    ASSERT_EQ(lookups_.started.size(), 1U);
    EXPECT_TRUE(AnsweredTo(first).empty());
    // With no route set the next way back is the source, on the port it came from.
    Answer(lookups_.started[0].key, {});
    EXPECT_TRUE(AllAnsweredTo(first, "10.0.0.9:40000"));

    // The Vias below the top are not looked up for the port of the way back.
    Invite(via +
               "3;maddr=dead.example.test\r\nVia: SIP/2.0/UDP hop1.example.test\r\n"
               "Via: SIP/2.0/UDP hop2.example.test\r\n",
           kStranger);
    EXPECT_EQ(lookups_.started.size(), 1U);

    // Later requests naming it are answered at once, with no look-up of their own.
    for (int i = 3; i < 8; ++i) {
        const std::size_t next = Invite(via + std::to_string(i) + ";maddr=dead.example.test\r\n", kStranger);
        EXPECT_TRUE(AllAnsweredTo(next, "10.0.0.9:40000"));
    }
    EXPECT_EQ(lookups_.started.size(), 1U);

    // Once the failure is old, the name is asked for again.
    Advance(BackgroundResolver::kKeepMs + 1000);
    Invite(via + "9;maddr=dead.example.test\r\n", kStranger);
    EXPECT_EQ(lookups_.started.size(), 2U);
}

TEST_F(NameWait, ReceivedAndRportSendToTheSourceWithNoLookUp) {
    StartAnswering();
    struct Case {
        const char* name;
        std::string via;
        const char* expected;
    };
    // Names in the sent-by, in a received the sender wrote itself, in Contact, Record-Route and the
    // Request-URI are none of the response's business.
    const std::string named =
        "Contact: <sip:bob@contact.example.test>\r\nRecord-Route: <sip:rr.example.test;lr>\r\n";
    const Case cases[] = {
        {"a named sent-by", "Via: SIP/2.0/UDP phone.example.test:5070;branch=z9hG4bKr1\r\n", "10.0.0.9:5070"},
        {"rport", "Via: SIP/2.0/UDP phone.example.test;branch=z9hG4bKr2;rport\r\n", "10.0.0.9:40000"},
        {"a forged received", "Via: SIP/2.0/UDP 10.0.0.9;branch=z9hG4bKr3;received=evil.example.test\r\n",
         "10.0.0.9:5060"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AnsweredTo(Options(c.via, kStranger, named)), std::vector<std::string>{c.expected});
    }
    // A stateless refusal names nothing either.
    const std::size_t before = wire_.sent.size();
    Inject(
        "BYE sip:alice@unknown.example.test SIP/2.0\r\nVia: SIP/2.0/UDP "
        "phone.example.test:5071;branch=z9hG4bKr4\r\n"
        "From: <sip:bob@example.com>;tag=x\r\nTo: <sip:alice@example.com>;tag=y\r\nCall-ID: none@x\r\n"
        "CSeq: 2 BYE\r\nContent-Length: 0\r\n\r\n",
        kStranger);
    EXPECT_EQ(AnsweredTo(before), std::vector<std::string>{"10.0.0.9:5071"});
    EXPECT_TRUE(lookups_.started.empty());
}

TEST_F(NameWait, AProxyNamedByNameRegistersOnceItsAddressIsKnown) {
    AddAccount();
    Set("general:ProxyServer", "pbx.example.test:5070");
    StartManager();
    Advance(2000);
    EXPECT_EQ(Count(SipMethod::Register), 0);
    ASSERT_FALSE(lookups_.started.empty());
    EXPECT_EQ(lookups_.started[0].host, "pbx.example.test");
    EXPECT_TRUE(lookups_.started[0].own);
    // Asked again at every step, the name is looked up only once.
    EXPECT_EQ(lookups_.started.size(), 1U);

    // The answer is an event the start-up step waits for: the REGISTER needs no tick.
    Answer(lookups_.started[0].key, {CVsInetAddress(0xC0000206, 0)});
    manager_.RunWhatIsDue();
    const auto sent = LastDatagram(SipMethod::Register);
    ASSERT_TRUE(sent);
    EXPECT_EQ(std::string(sent->to.ToNumericString().view()), "192.0.2.6:5070");
}

TEST_F(NameWait, NoRoomForALookUpCountsAsANameThatDoesNotResolve) {
    StartAnswering();
    lookups_.accepting = false;
    const std::size_t before =
        Invite("Via: SIP/2.0/UDP 10.0.0.9:5070;branch=z9hG4bKn1;maddr=busy.example.test\r\n", kStranger);
    EXPECT_TRUE(AllAnsweredTo(before, "10.0.0.9:40000"));
    // Nothing is kept for it: a later request asks again, and waits for the answer.
    lookups_.accepting = true;
    const std::size_t later =
        Invite("Via: SIP/2.0/UDP 10.0.0.9:5070;branch=z9hG4bKn2;maddr=busy.example.test\r\n", kStranger);
    EXPECT_TRUE(AnsweredTo(later).empty());
    EXPECT_EQ(backgroundResolver_.Pending(), 1U);
}

}  // namespace
}  // namespace ringwell::testing
