#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "sip/message/sip_message.h"
#include "sip/message/sip_refusal.h"

namespace ringwell {
namespace {

constexpr std::string_view kInvite =
    "INVITE sip:bob@pbx1 SIP/2.0\r\n"
    "Via: SIP/2.0/UDP 10.0.0.5:5062;branch=z9hG4bK776asdhds;rport\r\n"
    "Max-Forwards: 70\r\n"
    "To: Bob <sip:bob@pbx1>\r\n"
    "From: Alice <sip:alice@pbx1>;tag=1928301774\r\n"
    "Call-ID: a84b4c76e66710@10.0.0.5\r\n"
    "CSeq: 314159 INVITE\r\n"
    "Contact: <sip:alice@10.0.0.5:5062>\r\n"
    "Content-Type: application/sdp\r\n"
    "Content-Length: 4\r\n"
    "\r\n"
    "v=0\n";

CSipMessage MustParse(std::string_view text) {
    auto message = CSipMessage::Parse(text);
    EXPECT_TRUE(message) << LastSipRefusal() << "\n" << text;
    return message.value_or(CSipMessage());
}

TEST(SipMessageParser, ReadsATypicalInvite) {
    const CSipMessage m = MustParse(kInvite);
    EXPECT_TRUE(m.isRequest);
    EXPECT_FALSE(m.isInvalid);
    EXPECT_EQ(m.method, SipMethod::Invite);
    EXPECT_EQ(m.requestUri.Format(), "sip:bob@pbx1");
    ASSERT_EQ(m.vias.size(), 1u);
    EXPECT_EQ(m.vias[0].Host(), "10.0.0.5");
    EXPECT_EQ(m.vias[0].Port(), "5062");
    EXPECT_EQ(m.vias[0].GetParameter("branch"), "z9hG4bK776asdhds");
    EXPECT_TRUE(m.vias[0].HasParameter("rport", true));
    EXPECT_EQ(m.vias[0].GetParameter("transport"), "UDP");
    EXPECT_EQ(m.maxForwards, 70u);
    ASSERT_TRUE(m.from && m.to);
    EXPECT_EQ(m.from->Tag(), "1928301774");
    EXPECT_EQ(m.to->DisplayName(), "Bob");
    EXPECT_EQ(m.callId, "a84b4c76e66710@10.0.0.5");
    EXPECT_EQ(m.cseq, 314159);
    EXPECT_EQ(m.cseqMethod, SipMethod::Invite);
    ASSERT_EQ(m.contacts.size(), 1u);
    EXPECT_EQ(m.contacts[0].Uri().Port(), "5062");
    EXPECT_TRUE(m.bodyIsSdp);
    EXPECT_EQ(m.body, "v=0\n");
}

struct Case {
    std::string_view name;
    std::string text;
    std::function<void(const CSipMessage&)> check;
};

std::string Request(std::string_view headers, std::string_view body = "") {
    return "OPTIONS sip:pbx1 SIP/2.0\r\n" + std::string(headers) + "\r\n" + std::string(body);
}

TEST(SipMessageParser, ReadsLegalButUnusualMessages) {
    const Case cases[] = {
        {"method without case", "invite sip:a@b SIP/2.0\r\n\r\n",
         [](const CSipMessage& m) { EXPECT_EQ(m.method, SipMethod::Invite); }},
        {"method of the phone's own", "INCALL sip:a@b SIP/2.0\r\n\r\n",
         [](const CSipMessage& m) { EXPECT_EQ(m.method, SipMethod::InCall); }},
        {"method outside the table", "MESSAGE sip:a@b SIP/1.0\r\n\r\n",
         [](const CSipMessage& m) {
             EXPECT_EQ(m.method, SipMethod::Unknown);
             EXPECT_EQ(m.methodName, "MESSAGE");
         }},
        {"response keeps its phrase", "SIP/2.0 200 OK\r\n\r\n",
         [](const CSipMessage& m) {
             EXPECT_FALSE(m.isRequest);
             EXPECT_EQ(m.statusCode, 200);
             EXPECT_EQ(m.reasonPhrase, "OK");
         }},
        {"folded and blank-filled values", Request("Subject: a\r\n  b \t c\t \r\nEvent:  refer  \r\n"),
         [](const CSipMessage& m) {
             EXPECT_EQ(m.subject, "a b c");
             EXPECT_EQ(m.event, "refer");
         }},
        {"blanks before the colon and around / ; =",
         Request("Via : SIP / 2.0 / UDP host.example.com : 5070 ; branch = z9hG4bKa ; rport\r\n"
                 "CSeq :  42   OPTIONS\r\n"),
         [](const CSipMessage& m) {
             ASSERT_EQ(m.vias.size(), 1u);
             EXPECT_EQ(m.vias[0].Host(), "host.example.com");
             EXPECT_EQ(m.vias[0].Port(), "5070");
             EXPECT_EQ(m.vias[0].GetParameter("branch"), "z9hG4bKa");
             EXPECT_TRUE(m.vias[0].HasParameter("rport", true));
             EXPECT_EQ(m.cseq, 42);
             EXPECT_EQ(m.cseqMethod, SipMethod::Options);
         }},
        {"every compact form",
         Request("v: SIP/2.0/UDP h;branch=z9hG4bK1\r\nf: <sip:a@b>;tag=1\r\nt: <sip:c@d>\r\ni: id1\r\n"
                 "m: <sip:a@h>\r\nc: message/sipfrag\r\ns: hi\r\nr: <sip:x@y>\r\nb: <sip:z@y>\r\no: refer\r\n"
                 "l: 2\r\n",
                 "okextra"),
         [](const CSipMessage& m) {
             EXPECT_EQ(m.vias.size(), 1u);
             EXPECT_EQ(m.from->Tag(), "1");
             EXPECT_EQ(m.to->Uri().User(), "c");
             EXPECT_EQ(m.callId, "id1");
             EXPECT_EQ(m.contacts.size(), 1u);
             EXPECT_TRUE(m.bodyIsSipfrag);
             EXPECT_EQ(m.subject, "hi");
             EXPECT_EQ(m.referTo->Uri().User(), "x");
             EXPECT_EQ(m.referredBy->Uri().User(), "z");
             EXPECT_EQ(m.event, "refer");
             EXPECT_EQ(m.body, "ok");
         }},
        {"escaped quotes in a display name are undone once",
         Request("From: \"A \\\"B\\\"\" <sip:a@b>;tag=7\r\n"),
         [](const CSipMessage& m) {
             ASSERT_TRUE(m.from);
             EXPECT_EQ(m.from->DisplayName(), "A \"B\"");
             EXPECT_EQ(m.from->Tag(), "7");
         }},
        {"no Content-Length: the body is the rest",
         Request("Content-Type: application/sdp\r\n", "v=0\r\no=x\r\n"),
         [](const CSipMessage& m) { EXPECT_EQ(m.body, "v=0\r\no=x\r\n"); }},
        {"Content-Length cuts the body", Request("Content-Length: 10\r\n", "0123456789abcdefghij"),
         [](const CSipMessage& m) { EXPECT_EQ(m.body, "0123456789"); }},
        {"a Content-Length past the datagram", Request("Content-Length: 4000000000\r\n", "short"),
         [](const CSipMessage& m) {
             EXPECT_EQ(m.contentLength, 4000000000u);
             EXPECT_EQ(m.body, "short");
         }},
        {"numbers are decimal only", Request("Content-Length: 0x2\r\nMax-Forwards: 010\r\n", "abc"),
         [](const CSipMessage& m) {
             EXPECT_FALSE(m.hasContentLength);
             EXPECT_EQ(m.body, "abc");
             EXPECT_EQ(m.maxForwards, 10u);
         }},
        {"contacts by q, equal q in arrival order",
         Request("Contact: <sip:a@h>;q=0.1, <sip:b@h>;q=0.9\r\nContact: <sip:c@h>, <sip:d@h>\r\n"),
         [](const CSipMessage& m) {
             ASSERT_EQ(m.contacts.size(), 4u);
             EXPECT_EQ(m.contacts[0].Uri().User(), "b");
             EXPECT_EQ(m.contacts[1].Uri().User(), "c");
             EXPECT_EQ(m.contacts[2].Uri().User(), "d");
             EXPECT_EQ(m.contacts[3].Uri().User(), "a");
         }},
        {"the least Contact expiry",
         Request("Contact: <sip:a@h>;expires=0, <sip:b@h>;expires=3600, <sip:c@h>;expires=1800\r\n"),
         [](const CSipMessage& m) {
             EXPECT_EQ(m.GetMinContactExpires(), 1800u);
             CSipMessage none(SipMethod::Register, CSipUri("sip:pbx1"));
             none.AddContactUri(CSipUri("sip:a@h"));
             EXPECT_FALSE(none.GetMinContactExpires());
         }},
        {"Via hops of every kind",
         Request("Via: SIP/2.0/TLS proxy.example.com;branch=z9hG4bK1, SIP/2.0/UDP "
                 "[2001:db8::9]:5080;branch=z9hG4bK2"
                 ";received=2001:db8::1\r\nVia: SIP/2.0/TCP 10.1.1.1:5060;branch=z9hG4bK3\r\n"),
         [](const CSipMessage& m) {
             ASSERT_EQ(m.vias.size(), 3u);
             EXPECT_EQ(m.vias[0].GetParameter("transport"), "TLS");
             EXPECT_EQ(m.vias[1].Host(), "[2001:db8::9]");
             EXPECT_EQ(m.vias[1].Port(), "5080");
             EXPECT_EQ(m.vias[1].GetParameter("received"), "2001:db8::1");
             EXPECT_EQ(m.vias[2].GetParameter("transport"), "TCP");
             EXPECT_TRUE(m.vias[2].HasExplicitPort());
         }},
        {"a Via parameter holding @ is no user part",
         Request("Via: SIP/2.0/UDP h;x=\"a@b\";branch=z9hG4bKq\r\n"),
         [](const CSipMessage& m) {
             ASSERT_EQ(m.vias.size(), 1u);
             EXPECT_EQ(m.vias[0].Host(), "h");
             EXPECT_EQ(m.vias[0].User(), "");
             EXPECT_EQ(m.vias[0].GetParameter("branch"), "z9hG4bKq");
         }},
        {"a malformed line loses only itself",
         Request("Call-ID: one\r\nthis line has no colon\r\n/bad: x\r\nSubject: kept\r\n"),
         [](const CSipMessage& m) {
             EXPECT_EQ(m.callId, "one");
             EXPECT_EQ(m.subject, "kept");
         }},
        {"an unbalanced quote loses only its header",
         Request("From: \"Open <sip:a@b>\r\nTo: <sip:c@d>;tag=2\r\nContent-Length: 1\r\n", "xy"),
         [](const CSipMessage& m) {
             EXPECT_FALSE(m.from);
             ASSERT_TRUE(m.to);
             EXPECT_EQ(m.to->Tag(), "2");
             EXPECT_EQ(m.body, "x");
         }},
        {"Subscription-State", Request("Subscription-State: active ; expires = 3600;reason=\"a b\"\r\n"),
         [](const CSipMessage& m) {
             EXPECT_TRUE(m.hasSubscriptionState);
             EXPECT_EQ(m.subscriptionState, "active");
             EXPECT_EQ(m.subscriptionExpires, 3600u);
             EXPECT_EQ(m.subscriptionExpiresText, "3600");
             EXPECT_EQ(m.subscriptionReason, "a b");
         }},
        {"Replaces keeps both tags", Request("Replaces: 98asjd8@test.com;to-tag=12345;from-tag=54321\r\n"),
         [](const CSipMessage& m) {
             EXPECT_EQ(m.replaces.User(), "98asjd8");
             EXPECT_EQ(m.replaces.Host(), "test.com");
             EXPECT_EQ(m.replaces.GetParameter("to-tag"), "12345");
             EXPECT_EQ(m.replaces.GetParameter("from-tag"), "54321");
         }},
        {"a tel: party is kept", Request("From: <tel:+15551234>;tag=99\r\nTo: sip:a@b\r\n"),
         [](const CSipMessage& m) {
             ASSERT_TRUE(m.from);
             EXPECT_EQ(m.from->UriText(), "tel:+15551234");
             EXPECT_EQ(m.from->Tag(), "99");
         }},
        {"numbers and texts",
         Request("Expires: 3600\r\nRetry-After: 120 (busy)\r\nAccept: text/plain\r\nX-Other: 1\r\n"),
         [](const CSipMessage& m) {
             EXPECT_TRUE(m.hasExpires);
             EXPECT_EQ(m.expires, 3600u);
             EXPECT_TRUE(m.hasRetryAfter);
             EXPECT_EQ(m.retryAfterText, "120 (busy)");
             EXPECT_FALSE(m.acceptsSdp);
         }},
        {"the first challenge that can be answered",
         "SIP/2.0 401 Unauthorized\r\n"
         "WWW-Authenticate: Basic realm=\"basic\"\r\n"
         "WWW-Authenticate: Digest realm=\"sha\", nonce=\"n1\", algorithm=SHA-256, Digest realm=\"md5\", "
         "nonce=\"n2\", qop=\"auth,auth-int\", stale=TRUE\r\n"
         "WWW-Authenticate: Digest realm=\"late\", nonce=\"n3\", opaque=\"o\"\r\n"
         "Proxy-Authenticate: Digest realm=\"p\", nonce=\"pn\", algorithm=MD5\r\n\r\n",
         [](const CSipMessage& m) {
             const auto challenge = m.GetWwwAuthenticate();
             ASSERT_TRUE(challenge);
             EXPECT_EQ(challenge->realm, "md5");
             EXPECT_EQ(challenge->nonce, "n2");
             EXPECT_EQ(challenge->qop, "auth,auth-int");
             EXPECT_TRUE(challenge->hasStale && challenge->stale);
             EXPECT_EQ(challenge->opaque, "");  // nothing of a later challenge mixed in
             ASSERT_TRUE(m.GetProxyAuthenticate());
             EXPECT_EQ(m.GetProxyAuthenticate()->algorithm, "MD5");
         }},
        {"a challenge of the scheme alone is none", "SIP/2.0 401 x\r\nWWW-Authenticate: Digest\r\n\r\n",
         [](const CSipMessage& m) { EXPECT_FALSE(m.GetWwwAuthenticate()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(MustParse(c.text));
    }
}

TEST(SipMessageParser, RefusesBadStartLines) {
    const std::string_view cases[] = {
        "",
        "\r\nINVITE sip:a@b SIP/2.0\r\n\r\n",
        "INVITE sip:a@b SIP/2.0",
        "INVITE sip:a@b SIP/20.0\r\n\r\n",
        "INVITE sip:a@b SIP/2.0 x\r\n\r\n",
        "INVITE tel:+1555 SIP/2.0\r\n\r\n",
        "INVITE  sip:a@b SIP/2.0\r\n\r\n",
        "INVITE\r\n\r\n",
        "SIP/2.0 200\r\n\r\n",
        "SIP/2.0 99 Low\r\n\r\n",
        "SIP/2.0 700 High\r\n\r\n",
        "SIP/12.0 200 OK\r\n\r\n",
        "SIP/2.0 2x0 OK\r\n\r\n",
    };
    for (const auto text : cases) {
        CSipMessage message(SipMethod::Invite, CSipUri("sip:a@b"));
        EXPECT_FALSE(message.ParseMessage(text)) << text;
        EXPECT_TRUE(message.isInvalid) << text;
        EXPECT_EQ(message.cseq, -1) << text;
        EXPECT_TRUE(message.acceptsSdp) << text;
        EXPECT_FALSE(message.from) << text;
        EXPECT_FALSE(LastSipRefusal().empty()) << text;
    }
}

}  // namespace
}  // namespace ringwell
