// Parsing and writing SIP messages: a typical INVITE, and 60 KB messages of a thousand headers or a thousand
// parameters, whose cost per byte should stay within three times the INVITE's.
#include <benchmark/benchmark.h>

#include <string>

#include "sip/message/sip_message.h"

namespace ringwell {
namespace {

const std::string kInvite =
    "INVITE sip:bob@pbx1.example.com SIP/2.0\r\n"
    "Via: SIP/2.0/UDP 192.168.1.5:5060;branch=z9hG4bK776asdhds;rport\r\n"
    "Max-Forwards: 70\r\n"
    "To: \"Bob\" <sip:bob@pbx1.example.com>\r\n"
    "From: \"Alice\" <sip:alice@pbx1.example.com>;tag=1928301774\r\n"
    "Call-ID: a84b4c76e66710@192.168.1.5\r\n"
    "CSeq: 314159 INVITE\r\n"
    "Contact: <sip:alice@192.168.1.5:5060>\r\n"
    "Allow: INVITE, ACK, CANCEL, BYE, REFER, NOTIFY, OPTIONS\r\n"
    "Content-Type: application/sdp\r\n"
    "Content-Length: 142\r\n"
    "\r\n"
    "v=0\r\no=alice 2890844526 2890844526 IN IP4 192.168.1.5\r\ns=-\r\nc=IN IP4 192.168.1.5\r\nt=0 0\r\n"
    "m=audio 49170 RTP/AVP 0 8 101\r\na=rtpmap:101 telephone-event/8000\r\n";

// The INVITE with Record-Route headers added until it is about 60 KB.
std::string ThousandHeaders() {
    std::string text = kInvite.substr(0, kInvite.find("\r\n\r\n") + 2);
    for (int i = 0; text.size() < 60000; ++i) {
        text += "Record-Route: <sip:proxy" + std::to_string(i) + ".example.com;lr;ftag=1928301774>\r\n";
    }
    return text + "\r\n";
}

// The INVITE whose Contact URI carries parameters until it is about 60 KB.
std::string ThousandParameters() {
    std::string contact = "Contact: <sip:alice@192.168.1.5:5060";
    for (int i = 0; contact.size() < 60000; ++i)
        contact += ";param" + std::to_string(i) + "=value" + std::to_string(i);
    contact += ">\r\n";
    std::string text = kInvite;
    const std::size_t at = text.find("Contact: ");
    text.replace(at, text.find("\r\n", at) + 2 - at, contact);
    return text;
}

void Parse(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        auto message = CSipMessage::Parse(text);
        benchmark::DoNotOptimize(message);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}

void Write(benchmark::State& state, const std::string& text) {
    const CSipMessage message = CSipMessage::Parse(text).value();
    std::size_t written = 0;
    for (auto _ : state) {
        std::string out = message.SerializeMessage();
        written = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(written));
}

// A message built field by field, as the phone builds its own, then written.
void BuildAndWriteInvite(benchmark::State& state) {
    for (auto _ : state) {
        CSipMessage m(SipMethod::Invite, CSipUri("sip:bob@pbx1.example.com"));
        CSipUri via("sip:192.168.1.5:5060;branch=z9hG4bK776asdhds");
        via.SetParameter("rport", "", true);
        m.AddVia(via);
        CContactBinding from{CSipUri("sip:alice@pbx1.example.com")};
        from.SetDisplayName("Alice");
        from.SetTag("1928301774");
        m.SetFrom(from);
        m.SetTo(CContactBinding{CSipUri("sip:bob@pbx1.example.com")});
        m.callId = CVsString("a84b4c76e66710@192.168.1.5");
        m.cseq = 314159;
        m.cseqMethod = SipMethod::Invite;
        m.AddContactUri(CSipUri("sip:alice@192.168.1.5:5060"));
        m.hasMaxForwards = true;
        m.maxForwards = 70;
        m.bodyIsSdp = true;
        m.body = CVsString("v=0\r\no=alice 2890844526 2890844526 IN IP4 192.168.1.5\r\n");
        std::string out = m.SerializeMessage();
        benchmark::DoNotOptimize(out);
    }
}

// Messages built here are written field by field, not echoed: the writer's own cost per byte.
CSipMessage BuiltInvite(int routes) {
    CSipMessage m = CSipMessage::Parse(kInvite).value();
    CSipMessage built(SipMethod::Invite, m.requestUri);
    built.vias = m.vias;
    built.SetFrom(CContactBinding{m.from->Uri()});
    built.SetTo(CContactBinding{m.to->Uri()});
    built.callId = m.callId;
    built.cseq = m.cseq;
    built.cseqMethod = m.cseqMethod;
    built.AddContactUri(m.contacts.front().Uri());
    built.bodyIsSdp = true;
    built.body = m.body;
    for (int i = 0; i < routes; ++i) {
        built.recordRoutes.emplace_back(
            CSipUri("sip:proxy" + std::to_string(i) + ".example.com;lr;ftag=1928301774"));
    }
    return built;
}

void WriteBuilt(benchmark::State& state, int routes) {
    const CSipMessage message = BuiltInvite(routes);
    std::size_t written = 0;
    for (auto _ : state) {
        std::string out = message.SerializeMessage();
        written = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(written));
}

BENCHMARK_CAPTURE(WriteBuilt, TypicalInvite, 0);
BENCHMARK_CAPTURE(WriteBuilt, ThousandRoutes, 1000);
BENCHMARK_CAPTURE(Parse, TypicalInvite, kInvite);
BENCHMARK_CAPTURE(Parse, ThousandHeaders, ThousandHeaders());
BENCHMARK_CAPTURE(Parse, ThousandParameters, ThousandParameters());
BENCHMARK_CAPTURE(Write, TypicalInvite, kInvite);
BENCHMARK_CAPTURE(Write, ThousandHeaders, ThousandHeaders());
BENCHMARK_CAPTURE(Write, ThousandParameters, ThousandParameters());
BENCHMARK(BuildAndWriteInvite);

}  // namespace
}  // namespace ringwell

BENCHMARK_MAIN();
