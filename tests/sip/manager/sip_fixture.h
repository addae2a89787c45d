// A SIP manager on a recording socket, a recording set of other managers, a name table for a resolver and
// a clock that only moves when the test moves it; with helpers that answer what the manager sent.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "settings/settings_store.h"
#include "sip/manager/background_resolver.h"
#include "sip/manager/call_control.h"
#include "sip/manager/sip_protocol_manager.h"
#include "sip/manager/sip_registrar.h"
#include "sip/message/sip_addressing.h"
#include "sip/message/sip_message.h"
#include "sip_fakes.h"
#include "temp_folder.h"

namespace ringwell::testing {

inline constexpr std::uint32_t kLocal = 0x7F000001;  // 127.0.0.1
inline constexpr std::uint16_t kSipPort = 5062;
inline const CVsInetAddress kProxy(0x7F000002, 5060);  // 127.0.0.2:5060
inline const CVsInetAddress kPeer(0x7F000003, 5070);   // 127.0.0.3:5070

// Look-ups that the test answers: each started one is noted, and the answer is given with Answer().
class HeldLookups : public ISipNameLookups {
  public:
    bool Start(const SipNameQuestion& question) override {
        started.push_back(question);
        return accepting;
    }
    std::vector<SipNameQuestion> started;
    bool accepting = true;
};

class SipManagerTest : public ::testing::Test {
  protected:
    // With `background`, names resolve as the phone resolves them: never at once, but when the test
    // answers the look-up.
    explicit SipManagerTest(bool background = false) : background_(background) {
        Set("codecs:codec1", "g711u");
        Set("g711u:InternalMagicNumber", "0");
        Set("g711u:MagicNumber", "0");
        Set("g711u:RTPMap", "PCMU/8000");
        Set("g711u:Enabled", "1");
        Set("g711u:Order", "2");
        Set("codecs:codec2", "g711a");
        Set("g711a:InternalMagicNumber", "8");
        Set("g711a:MagicNumber", "8");
        Set("g711a:RTPMap", "PCMA/8000");
        Set("g711a:Enabled", "1");
        Set("g711a:Order", "1");
        Set("settings:TotalLines", "2");
        Set("settings:TotalLinesIncludingHidden", "3");
    }

    void Set(std::string_view key, std::string_view value) { store_.SetSetting(key, value, true); }

    // An account on the proxy at 127.0.0.2 with the domain example.com.
    void AddAccount() {
        Set("general:DisplayName", "Alice");
        Set("general:Username", "alice");
        Set("general:Password", "secret");
        Set("general:Domain", "example.com");
        Set("general:ProxyServer", "127.0.0.2:5060");
    }

    // Started, listening, allowed to start and told an open network.
    void StartManager() {
        manager_.Start();
        manager_.OnListening(wire_.lastId);
        manager_.Registrar().AllowStartup();
        manager_.SetFirewallType(0);
    }

    void Advance(std::uint64_t ms) {
        for (std::uint64_t done = 0; done < ms; done += 250) {
            now_ += std::min<std::uint64_t>(250, ms - done);
            manager_.OnTimer();
        }
    }

    void Inject(const std::string& text, const CVsInetAddress& from = kProxy) {
        manager_.OnPacket(wire_.lastId, from,
                          std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    }

    [[nodiscard]] std::vector<CSipMessage> SentMessages() const {
        std::vector<CSipMessage> out;
        for (const auto& s : wire_.sent) {
            if (auto m = CSipMessage::Parse(s.text)) out.push_back(*m);
        }
        return out;
    }
    [[nodiscard]] std::optional<CSipMessage> LastSent(SipMethod method) const {
        std::optional<CSipMessage> found;
        for (auto& m : SentMessages()) {
            if (m.isRequest && m.method == method) found = m;
        }
        return found;
    }
    [[nodiscard]] std::optional<CSipMessage> LastResponse(int code) const {
        std::optional<CSipMessage> found;
        for (auto& m : SentMessages()) {
            if (!m.isRequest && m.statusCode == code) found = m;
        }
        return found;
    }
    [[nodiscard]] int Count(SipMethod method) const {
        int n = 0;
        for (auto& m : SentMessages()) n += m.isRequest && m.method == method ? 1 : 0;
        return n;
    }
    [[nodiscard]] std::optional<SentDatagram> LastDatagram(SipMethod method) const {
        std::optional<SentDatagram> found;
        for (const auto& s : wire_.sent) {
            if (auto m = CSipMessage::Parse(s.text); m && m->isRequest && m->method == method) found = s;
        }
        return found;
    }

    // A response to a request we sent: its Vias, From, Call-ID and CSeq echoed, the To given a tag.
    static std::string Answer(const CSipMessage& request, int code, std::string_view phrase,
                              std::string_view extra = {}, std::string_view body = {}) {
        std::string t = "SIP/2.0 " + std::to_string(code) + " " + std::string(phrase) + "\r\n";
        for (const auto& via : request.vias) {
            t += "Via: SIP/2.0/UDP " + std::string(via.Host().view()) + ":" + std::string(via.Port().view()) +
                 ";branch=" + std::string(via.GetParameter("branch").view()) + "\r\n";
        }
        t += "From: " + std::string(request.from->Format().view()) + "\r\n";
        std::string to(request.to->Format().view());
        if (request.to->Tag().IsEmpty() && code > 100) to += ";tag=peer1";
        t += "To: " + to + "\r\n";
        t += "Call-ID: " + std::string(request.callId.view()) + "\r\n";
        t += "CSeq: " + std::to_string(request.cseq) + " " + std::string(SipMethodName(request.cseqMethod)) +
             "\r\n";
        t += extra;
        if (!body.empty()) t += "Content-Type: application/sdp\r\n";
        t += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
        t += body;
        return t;
    }

    static std::string PeerSdp(std::string_view payloads = "0 8") {
        return "v=0\r\no=bob 1 1 IN IP4 127.0.0.3\r\ns=-\r\nc=IN IP4 127.0.0.3\r\nt=0 0\r\nm=audio 40000 "
               "RTP/AVP " +
               std::string(payloads) + "\r\na=rtpmap:0 PCMU/8000\r\na=rtpmap:8 PCMA/8000\r\n";
    }

    TempUserFolder folder_;
    CSettingsStore store_;
    RecordingWire wire_;
    RecordingPeers peers_;
    TableResolver resolver_;
    std::uint64_t now_ = 1000000;
    HeldLookups lookups_;
    BackgroundResolver backgroundResolver_{lookups_, [this] { return now_; }};
    bool background_ = false;
    // The device's address as the application reports it; a test may move it.
    CVsInetAddress localAddress_{kLocal, kSipPort};
    int memoryReleases_ = 0;  // how often the manager gave freed memory back to the system
    CSipProtocolManager manager_{SipManagerDeps{
        .wire = wire_,
        .peers = peers_,
        .resolver = background_ ? static_cast<ISipResolver&>(backgroundResolver_) : resolver_,
        .store = store_,
        .clock = [this] { return now_; },
        .localAddress = [this] { return localAddress_; },
        .natAddress = [] { return CVsInetAddress(); },
        .releaseFreeMemory = [this] { ++memoryReleases_; },
    }};
};

}  // namespace ringwell::testing
