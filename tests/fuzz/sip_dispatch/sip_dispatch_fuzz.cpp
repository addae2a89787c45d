// Feeds whole datagrams through the SIP manager's parsing and dispatch, over a recording wire and a clock
// that moves only when the input says, with an account, a registration and a call of the phone's own under
// way. An input is a run of datagrams apart by 0x1E bytes. The first byte of each chooses its source, how
// far the clock moves before it, and whether it goes as it is or is spliced into a message of the kind a
// peer sends: a request that names one of three calls, or an answer to the request the phone sent last.
//
// Whatever arrives, the phone writes only messages that parse, its dialogs and kept answers stay within
// their bounds, and once the clock has moved on past every time-out nothing a stranger sent is left.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings_store.h"
#include "sip/manager/call_control.h"
#include "sip/manager/sip_protocol_manager.h"
#include "sip/manager/sip_registrar.h"
#include "sip_fakes.h"
#include "temp_folder.h"

namespace ringwell::testing {
namespace {

constexpr char kSeparator = '\x1e';
const CVsInetAddress kSources[] = {
    CVsInetAddress(0x7F000002, 5060),  // the proxy
    CVsInetAddress(0x7F000003, 5070),  // a peer
    CVsInetAddress(0x7F000042, 5099),  // a stranger
    CVsInetAddress(0x7F000042, 0),     // a stranger with no port
};
const char* const kCallIds[] = {"in-1@127.0.0.3", "in-2@127.0.0.3", "x@127.0.0.66"};
const int kStatuses[] = {100, 180, 183, 200, 302, 401, 407, 481, 486, 487, 500, 603};

void Check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "not so: %s\n", what);
    std::abort();
}

// The store and user folder of every run, made once.
CSettingsStore& Store() {
    static TempUserFolder folder;
    static CSettingsStore store;
    static const bool filled = [] {
        const std::pair<const char*, const char*> settings[] = {
            {"codecs:codec1", "g711u"},
            {"g711u:InternalMagicNumber", "0"},
            {"g711u:MagicNumber", "0"},
            {"g711u:RTPMap", "PCMU/8000"},
            {"g711u:Enabled", "1"},
            {"g711u:Order", "1"},
            {"settings:TotalLines", "2"},
            {"settings:TotalLinesIncludingHidden", "3"},
            {"general:DisplayName", "Alice"},
            {"general:Username", "alice"},
            {"general:Password", "secret"},
            {"general:Domain", "example.com"},
            {"general:ProxyServer", "127.0.0.2:5060"},
        };
        for (const auto& [key, value] : settings) store.SetSetting(key, value, true);
        return true;
    }();
    (void)filled;
    return store;
}

std::string Request(std::string_view method, std::string_view callId, std::string_view toTag) {
    std::string t = std::string(method) + " sip:alice@127.0.0.1:5062 SIP/2.0\r\n";
    t += "Via: SIP/2.0/UDP 127.0.0.3:5070;branch=z9hG4bKpeer;rport\r\n";
    t += "From: <sip:bob@example.com>;tag=bobtag\r\nTo: <sip:alice@example.com>";
    if (!toTag.empty()) t += ";tag=" + std::string(toTag);
    t += "\r\nCall-ID: " + std::string(callId) + "\r\nCSeq: 2 " + std::string(method) + "\r\n";
    t += "Contact: <sip:bob@127.0.0.3:5070>\r\nRecord-Route: <sip:127.0.0.2;lr>\r\n";
    if (method != "INVITE") return t + "Content-Length: 0\r\n\r\n";
    const std::string sdp =
        "v=0\r\no=bob 1 1 IN IP4 127.0.0.3\r\ns=-\r\nc=IN IP4 127.0.0.3\r\nt=0 0\r\nm=audio 40000 RTP/AVP "
        "0\r\n";
    return t + "Content-Type: application/sdp\r\nContent-Length: " + std::to_string(sdp.size()) + "\r\n\r\n" +
           sdp;
}

// An answer to the phone's request, echoing what an answer must.
std::string AnswerTo(const CSipMessage& request, int code) {
    std::string t = "SIP/2.0 " + std::to_string(code) + " Whatever\r\n";
    for (const auto& via : request.vias) {
        t += "Via: SIP/2.0/UDP " + std::string(via.Host().view()) + ":" + std::string(via.Port().view()) +
             ";branch=" + std::string(via.GetParameter("branch").view()) + "\r\n";
    }
    if (request.from) t += "From: " + std::string(request.from->Format().view()) + "\r\n";
    if (request.to)
        t += "To: " + std::string(request.to->Format().view()) + (code > 100 ? ";tag=peer1" : "") + "\r\n";
    t += "Call-ID: " + std::string(request.callId.view()) + "\r\n";
    t += "CSeq: " + std::to_string(request.cseq) + " " + std::string(SipMethodName(request.cseqMethod)) +
         "\r\n";
    t += "Contact: <sip:bob@127.0.0.3:5070>\r\n";
    if (code == 401) t += "WWW-Authenticate: Digest realm=\"r\", nonce=\"n\", qop=\"auth\"\r\n";
    if (code == 407) t += "Proxy-Authenticate: Digest realm=\"r\", nonce=\"n\"\r\n";
    return t + "Content-Length: 0\r\n\r\n";
}

// No STUN server is ever found: the wire is all the network there is.
class NoStunServers final : public IStunNetwork {
  public:
    void LookupServers(const StunServerNames&, StunServersFound found) override { found({}); }
    AddressList OwnHostAddresses() override { return {}; }
};

class Phone {
  public:
    Phone() {
        manager_.Start();
        manager_.OnListening(wire_.lastId);
        manager_.Registrar().AllowStartup();
        manager_.SetFirewallType(0);
        manager_.Calls().SelectLine(LineId(1));
        manager_.Calls().PlaceCall(LineId(1), "bob@example.com", 0, "");
        Tick(250);
    }

    void Tick(std::uint64_t ms) {
        now_ += ms;
        manager_.OnTimer();
        Settle();
    }

    void Receive(const CVsInetAddress& from, std::string_view text) {
        manager_.OnPacket(wire_.lastId, from,
                          std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        Settle();
        // The phone's own call and registration are bounded by its lines and accounts.
        Check(manager_.Dialogs().size() <= CSipProtocolManager::kMaxDialogs + 4,
              "dialogs within their bound");
        Check(manager_.Answers().Size() <= StatelessAnswers::kMaxAnswers &&
                  manager_.Answers().Bytes() <= StatelessAnswers::kMaxBytes,
              "answers within their bounds");
    }

    [[nodiscard]] const std::optional<CSipMessage>& LastRequest() const { return lastRequest_; }
    [[nodiscard]] const CSipProtocolManager& Manager() const { return manager_; }

  private:
    // What the audio manager would answer: a line that is offered or dialled has its ring or ring-back
    // under way, and a dialled one its announcement done.
    void Settle() {
        for (std::uint32_t n = 1; n <= 3; ++n) {
            const CSipLine* line = manager_.Calls().FindLine(LineId(n));
            if (line == nullptr || line->removed) continue;
            const auto port = static_cast<std::uint16_t>(40000 + 2 * n);
            if (line->state == CallState::IncomingOffered || line->state == CallState::Dialling)
                manager_.Calls().OnLineAlerting(LineId(n), port, port);
            if (line->state == CallState::DiallingBeforeInvite)
                manager_.Calls().OnLineAnnouncementDone(LineId(n));
        }
        CheckSent();
    }

    // Everything the phone writes is a message that parses.
    void CheckSent() {
        for (const SentDatagram& sent : wire_.sent) {
            const auto message = CSipMessage::Parse(sent.text);
            Check(message.has_value(), "what the phone sent parses");
            Check(!sent.to.IsEmpty(), "what the phone sent has a destination");
            if (message->isRequest && message->method != SipMethod::Ack) lastRequest_ = message;
        }
        wire_.sent.clear();
        peers_.diagnostics.clear();
        peers_.diagnosticTexts.clear();
        peers_.events.clear();
    }

    RecordingWire wire_;
    RecordingPeers peers_;
    TableResolver resolver_;
    NoStunServers stun_;
    std::uint64_t now_ = 1000000;
    std::optional<CSipMessage> lastRequest_;
    CSipProtocolManager manager_{SipManagerDeps{
        .wire = wire_,
        .peers = peers_,
        .resolver = resolver_,
        .store = Store(),
        .clock = [this] { return now_; },
        .localAddress = [] { return CVsInetAddress(0x7F000001, 5062); },
        .natAddress = [] { return CVsInetAddress(); },
        .stunNetwork = &stun_,
        .releaseFreeMemory = [] {},
    }};
};

// The datagram that a chunk of the input stands for.
std::string Datagram(std::string_view chunk, const Phone& phone) {
    const auto kind = static_cast<std::uint8_t>(chunk[0]) >> 2 & 0x07;
    const std::string_view rest = chunk.substr(1);
    if (kind == 0 || rest.empty()) return std::string(rest);
    const auto pick = static_cast<std::uint8_t>(rest[0]);
    const std::string_view splice = rest.substr(1);
    const char* callId = kCallIds[pick % std::size(kCallIds)];
    std::string text;
    switch (kind) {
        case 1:
            text = Request("INVITE", callId, {});
            break;
        case 2:
            text = Request("OPTIONS", callId, pick & 0x80 ? "ours" : "");
            break;
        case 3:
            text = Request("BYE", callId, "ours");
            break;
        case 4:
            text = Request("ACK", callId, "ours");
            break;
        case 5:
            text = Request("CANCEL", callId, {});
            break;
        case 6:
            text = Request(pick & 0x80 ? "REFER" : "NOTIFY", callId, "ours");
            break;
        default:
            if (!phone.LastRequest()) return std::string(splice);
            text = AnswerTo(*phone.LastRequest(), kStatuses[pick % std::size(kStatuses)]);
            break;
    }
    // The rest of the chunk goes in at a place the chunk chooses, from nothing to a whole header.
    text.insert(splice.empty() ? text.size() : (pick * 13U) % text.size(), splice);
    return text;
}

}  // namespace
}  // namespace ringwell::testing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ringwell::testing;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    Phone phone;
    for (std::size_t at = 0; at < input.size();) {
        std::size_t end = input.find(kSeparator, at);
        if (end == std::string_view::npos) end = input.size();
        const std::string_view chunk = input.substr(at, end - at);
        at = end + 1;
        if (chunk.empty()) continue;
        const auto head = static_cast<std::uint8_t>(chunk[0]);
        phone.Tick(250ULL * (head >> 5));
        const std::string datagram = Datagram(chunk, phone);
        if (datagram.empty()) continue;
        phone.Receive(kSources[head & 0x03], datagram);
    }
    // Five minutes on: every time-out has run, and of the strangers nothing is left but the phone's own
    // registration and, at most, its call.
    for (int i = 0; i < 60; ++i) phone.Tick(5000);
    Check(phone.Manager().Answers().Size() == 0, "every kept answer has gone");
    Check(phone.Manager().Dialogs().size() <= 2, "no stranger's dialog is left");
    return 0;
}
