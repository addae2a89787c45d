#include <gtest/gtest.h>

#include <string>

#include "sip/message/sip_message.h"
#include "sip/message/sip_refusal.h"

namespace ringwell {
namespace {

CContactBinding Binding(std::string_view uri, std::string_view name = "", std::string_view tag = "") {
    CContactBinding binding{CSipUri(uri)};
    if (!name.empty()) binding.SetDisplayName(name);
    if (!tag.empty()) binding.SetTag(tag);
    return binding;
}

CSipUri Via(std::string_view sentBy, std::string_view transport = "UDP") {
    CSipUri via(sentBy);
    via.SetParameter("transport", transport);
    return via;
}

// A request that sets every field a request writes.
CSipMessage FullRequest() {
    CSipMessage m(SipMethod::Refer, CSipUri("sip:bob@pbx1:5070;transport=udp"));
    m.vias = {Via("sip:10.0.0.5:5062;branch=z9hG4bK1;rport"), Via("sip:proxy;branch=z9hG4bK2", "TCP")};
    m.from = Binding("sip:alice@pbx1", "Alice \"Al\" Smith", "f1");
    m.to = Binding("sip:bob@pbx1", "Bob");
    CContactBinding contact = Binding("sip:alice@10.0.0.5:5062");
    contact.SetQ(0.7);
    contact.SetExpires(3600);
    m.contacts = {contact, Binding("sip:alice@backup")};
    m.recordRoutes = {Binding("sip:p1;lr"), Binding("sip:p2;lr")};
    m.routes = {Binding("sip:p3;lr")};
    m.callId = CVsString("a84b4c76e66710@10.0.0.5");
    m.allow = CVsString("INVITE, ACK, BYE");
    m.replaces.ClearComponents();
    m.replaces.SetComponent(SIPURI_USER, "98asjd8");
    m.replaces.SetComponent(SIPURI_HOST, "test.com");
    m.replaces.SetParameter("to-tag", "12345");
    m.replaces.SetParameter("from-tag", "54321");
    m.replaces.ApplyDefaults();
    m.cseq = 7;
    m.cseqMethod = SipMethod::Refer;
    m.referTo = Binding("sip:carol@pbx1");
    m.referredBy = Binding("sip:alice@pbx1", "Alice");
    m.hasExpires = true;
    m.expires = 60;
    m.expiresText = CVsString("60");
    m.SetAuthorization(
        {"alice", "pbx1", "abc", "sip:bob@pbx1", "0123456789abcdef", "MD5", "op", "auth", "c1", "00000001"});
    m.SetProxyAuthorization({"alice", "proxy", "n", "sip:bob@pbx1", "fe", "", "", "", "", ""});
    m.hasMaxForwards = true;
    m.maxForwards = 70;
    m.organization = CVsString("Ringwell \"Labs\"");
    m.subject = CVsString("Call me");
    m.also = CVsString("<sip:dave@pbx1>");
    m.event = CVsString("refer");
    m.hasSubscriptionState = true;
    m.subscriptionState = CVsString("active");
    m.subscriptionExpires = 600;
    m.subscriptionExpiresText = CVsString("600");
    m.subscriptionReason = CVsString("timeout");
    m.acceptsSdp = true;
    m.bodyIsSdp = true;
    m.body = CVsString("v=0\r\no=- 1 1 IN IP4 10.0.0.5\r\n");
    return m;
}

CSipMessage FullResponse() {
    CSipMessage m(401);
    m.vias = {Via("sip:edge.example.com:5062;branch=z9hG4bK1;received=10.0.0.2", "TLS")};
    m.from = Binding("sip:alice@pbx1", "", "f1");
    m.to = Binding("sip:bob@pbx1", "", "t9");
    m.callId = CVsString("c\\a\"ll@id");
    m.cseq = 1;
    m.cseqMethod = SipMethod::Unknown;
    m.cseqMethodName = CVsString("MESSAGE");
    m.hasWwwAuthenticate = true;
    m.wwwAuthenticate = {"pbx1", "sip:pbx1", "n1", "o1", true, false, "MD5", "auth,auth-int"};
    m.hasProxyAuthenticate = true;
    m.proxyAuthenticate = {"proxy", "", "n2", "", false, false, "", "auth"};
    m.hasRetryAfter = true;
    m.retryAfterText = CVsString("120");
    m.bodyIsSipfrag = true;
    m.body = CVsString("SIP/2.0 200 OK\r\n");
    return m;
}

// What a parse of the written text gives back: the same record, with the length it read.
void ExpectRoundTrip(CSipMessage built) {
    for (const bool compact : {false, true}) {
        SCOPED_TRACE(compact ? "compact" : "full");
        built.useCompactHeaders = compact;
        const std::string text = built.SerializeMessage();
        auto parsed = CSipMessage::Parse(text);
        ASSERT_TRUE(parsed) << LastSipRefusal() << "\n" << text;
        CSipMessage expected = built;
        expected.useCompactHeaders = false;
        expected.hasContentLength = true;
        expected.contentLength = static_cast<std::uint32_t>(built.body.GetLength());
        expected.reasonPhrase = CVsString(SipReasonPhrase(SipKnownStatusCode(built.statusCode)));
        if (!built.isRequest) expected.reasonPhrase = parsed->reasonPhrase;
        EXPECT_TRUE(*parsed == expected) << text;
        parsed->useCompactHeaders = compact;
        EXPECT_EQ(parsed->SerializeMessage(), text);  // and writes the same text again
    }
}

TEST(SipMessageWriter, WhatIsWrittenParsesBackEqual) {
    ExpectRoundTrip(FullRequest());
    ExpectRoundTrip(FullResponse());
}

TEST(SipMessageWriter, WritesHeadersInTheirFixedOrder) {
    const std::string text = FullRequest().SerializeMessage();
    const char* order[] = {
        "REFER sip:bob@pbx1:5070;transport=udp SIP/2.0\r\n",
        "\r\nVia: SIP/2.0/UDP 10.0.0.5:5062;",
        "\r\nVia: SIP/2.0/TCP proxy;",
        "\r\nFrom: \"Alice \\\"Al\\\" Smith\" <sip:alice@pbx1>;tag=f1",
        "\r\nTo: Bob <sip:bob@pbx1>\r\n",
        "\r\nContact: <sip:alice@10.0.0.5:5062>;q=0.700;expires=3600,\r\n    <sip:alice@backup>\r\n",
        "\r\nRecord-Route: <sip:p1;lr>,<sip:p2;lr>\r\n",
        "\r\nRoute: <sip:p3;lr>\r\n",
        "\r\nCall-ID: a84b4c76e66710@10.0.0.5\r\n",
        "\r\nAllow: INVITE, ACK, BYE\r\n",
        "\r\nReplaces: 98asjd8@test.com;to-tag=12345;from-tag=54321\r\n",
        "\r\nCSeq: 7 REFER\r\n",
        "\r\nRefer-To: <sip:carol@pbx1>\r\n",
        "\r\nReferred-By: Alice <sip:alice@pbx1>\r\n",
        "\r\nExpires: 60\r\n",
        "\r\nAuthorization: Digest username=\"alice\",realm=\"pbx1\",nonce=\"abc\","
        "response=\"0123456789abcdef\",uri=\"sip:bob@pbx1\",algorithm=MD5,opaque=\"op\",qop=auth,"
        "cnonce=\"c1\",nc=00000001\r\n",
        "\r\nProxy-Authorization: Digest username=\"alice\",realm=\"proxy\",nonce=\"n\",response=\"fe\","
        "uri=\"sip:bob@pbx1\"\r\n",
        "\r\nMax-Forwards: 70\r\n",
        "\r\nOrganization: \"Ringwell \\\"Labs\\\"\"\r\n",
        "\r\nSubject: Call me\r\n",
        "\r\nAlso: <sip:dave@pbx1>\r\n",
        "\r\nEvent: refer\r\n",
        "\r\nSubscription-State: active; expires=600; reason=timeout\r\n",
        "\r\nContent-Type: application/sdp\r\n",
        "\r\nUser-Agent: Tessel release 1103v\r\n",
        "\r\nContent-Length: 30\r\n\r\nv=0\r\n"};
    std::size_t at = 0;
    for (const char* piece : order) {
        const std::size_t found = text.find(piece, at);
        ASSERT_NE(found, std::string::npos) << piece << "\n---\n" << text;
        at = found + 1;
    }
}

TEST(SipMessageWriter, ResponsesUseThePhonesPhrasesAndServerLine) {
    CSipMessage ringing(180);
    ringing.useCompactHeaders = true;
    const std::string text = ringing.SerializeMessage();
    EXPECT_EQ(text, "SIP/2.0 180 Ringing\r\nServer: Tessel release 1103v\r\nl: 0\r\n\r\n");

    CSipMessage teapot(418);
    EXPECT_EQ(teapot.reasonPhrase, "");
    teapot.reasonPhrase = CVsString("I'm a teapot");
    EXPECT_EQ(teapot.SerializeMessage().substr(0, 27), "SIP/2.0 418 Unknown error\r\n");
    EXPECT_EQ(CSipMessage(200).SerializeMessage().substr(0, 14), "SIP/2.0 200 Ok");

    CSipMessage retry(503);
    retry.hasRetryAfter = true;
    EXPECT_NE(retry.SerializeMessage().find("\r\nRetry-After: \"\"\r\n"), std::string::npos);

    CSipMessage ack(SipMethod::Ack, CSipUri("sip:a@b"));
    EXPECT_EQ(ack.SerializeMessage().find("User-Agent"), std::string::npos);
    EXPECT_EQ(ack.SerializeMessage().find("CSeq"), std::string::npos);
}

TEST(SipMessageWriter, EchoesWhatAResponseMustEcho) {
    const std::string request =
        "INVITE sip:bob@10.0.0.9 SIP/2.0\r\n"
        "Via: SIP/2.0/TLS edge.example.com:5061;branch=z9hG4bK%41b;x-unknown=1\r\n"
        "Via: SIP/2.0/UDP [2001:db8::7];branch=z9hG4bKv6;rport\r\n"
        "From: \"Caller\" <tel:+15551234;phone-context=example.com>;tag=a.b!c%d\r\n"
        "To: <sip:bob@example.com;user=phone>\r\n"
        "Call-ID: \"quoted\"\\id@host\r\n"
        "Record-Route: <sip:[2001:db8::1];lr;ftag=x>, <sip:p2.example.com;lr>\r\n"
        "CSeq: 1 INVITE\r\n\r\n";
    const CSipMessage invite = CSipMessage::Parse(request).value();

    CSipMessage response(200);
    response.vias = invite.vias;
    response.vias[1].SetParameter("received", "2001:db8::8");
    response.from = invite.from;
    response.to = invite.to;
    response.to->SetTag("ours");
    response.callId = invite.callId;
    response.recordRoutes = invite.recordRoutes;
    response.cseq = invite.cseq;
    response.cseqMethod = invite.cseqMethod;
    const std::string text = response.SerializeMessage();

    for (const char* line :
         {"\r\nVia: SIP/2.0/TLS edge.example.com:5061;branch=z9hG4bK%41b;x-unknown=1\r\n",
          "\r\nVia: SIP/2.0/UDP [2001:db8::7];branch=z9hG4bKv6;rport;received=2001:db8::8\r\n",
          "\r\nFrom: \"Caller\" <tel:+15551234;phone-context=example.com>;tag=a.b!c%d\r\n",
          "\r\nTo: <sip:bob@example.com;user=phone>;tag=ours\r\n", "\r\nCall-ID: \"quoted\"\\id@host\r\n",
          "\r\nRecord-Route: <sip:[2001:db8::1];lr;ftag=x>,<sip:p2.example.com;lr>\r\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n---\n" << text;
    }
}

TEST(SipMessageWriter, NoFieldCanStartAHeaderOfItsOwn) {
    CSipMessage m(SipMethod::Invite, CSipUri("sip:a@b"));
    const CVsString evil("x\r\nVia: SIP/2.0/UDP evil;branch=z9hG4bKx\r\n\r\n");
    m.callId = evil;
    m.subject = evil;
    m.event = evil;
    m.allow = evil;
    m.organization = evil;
    m.methodName = evil;
    m.from = Binding("sip:a@b", evil.view(), evil.view());
    CSipUri via("sip:h");
    via.SetParameter("branch", evil.view());
    m.vias = {via};
    m.SetAuthorization({evil, evil, evil, evil, evil, evil, evil, evil, evil, evil});
    const std::string text = m.SerializeMessage();
    const auto parsed = CSipMessage::Parse(text);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->vias.size(), 1u) << text;
    EXPECT_EQ(text.find("\r\nVia: SIP/2.0/UDP evil"), std::string::npos) << text;
    EXPECT_EQ(text.find("\r\n\r\n"), text.size() - 4) << text;
}

}  // namespace
}  // namespace ringwell
