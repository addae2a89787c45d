// A recording socket, a recording set of other managers and a resolver over a name table: what the SIP
// manager's tests and benchmarks put in place of the network and the other managers.
#pragma once

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sip/manager/sip_peers.h"
#include "sip/manager/sip_wire.h"
#include "sip/message/sip_addressing.h"

namespace ringwell::testing {

struct SentDatagram {
    std::uint32_t id = 0;
    CVsInetAddress to;
    std::string text;
};

class RecordingWire : public ISipWire {
  public:
    std::uint32_t NewConnectionId() override { return ++lastId; }
    void ListenPackets(std::uint32_t id, const CVsInetAddress& local) override {
        listens.push_back({id, local});
    }
    void Close(std::uint32_t id, std::uint32_t lingerMs) override { closes.push_back({id, lingerMs}); }
    void WriteTo(std::uint32_t id, const CVsInetAddress& destination,
                 std::vector<std::uint8_t> data) override {
        sent.push_back({id, destination, std::string(data.begin(), data.end())});
    }
    std::uint32_t lastId = 0;
    std::vector<std::pair<std::uint32_t, CVsInetAddress>> listens;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> closes;
    std::vector<SentDatagram> sent;
};

// Every call is one line of text, so that a test reads what the other managers were told.
class RecordingPeers : public ISipPeers {
  public:
    bool HasAudio() const override { return true; }
    bool HasUi() const override { return true; }
    void AudioAddLine(LineId l) override { Log("audio.add " + N(l)); }
    void AudioRemoveLine(LineId l) override { Log("audio.remove " + N(l)); }
    void AudioSetCurrentLine(LineId l) override { Log("audio.current " + N(l)); }
    void AudioSetLineState(LineId, CallState) override {}
    void AudioPlayDigit(LineId l, std::uint32_t d, bool) override {
        Log("audio.play " + N(l) + " " + std::to_string(d));
    }
    void AudioSendDigit(LineId l, std::uint32_t d) override {
        Log("audio.send " + N(l) + " " + std::to_string(d));
    }
    void AudioSetConference(bool on) override { Log(std::string("audio.conference ") + (on ? "1" : "0")); }
    void AudioSetLineInConference(LineId l, bool m) override {
        Log("audio.member " + N(l) + (m ? " 1" : " 0"));
    }
    void AudioSetMute(bool) override {}
    void AudioSetTalkKey(bool) override {}
    void AudioSetSpeakerVolume(std::uint32_t) override {}
    void AudioSetMicrophoneVolume(std::uint32_t) override {}
    void AudioSetSilenceDetectionLevel(std::uint32_t) override {}
    void CodecStart(LineId l, std::uint32_t t, std::uint32_t) override {
        Log("codec.start " + N(l) + " " + std::to_string(t));
    }
    void CodecStop(LineId) override {}
    void RtpStartSession(LineId) override {}
    void RtpStopSession(LineId) override {}
    void RtpCallState(LineId, CallState) override {}
    void RtpReleaseLine(LineId) override {}
    void RtpSendDtmf(LineId l, std::uint32_t d) override {
        Log("rtp.dtmf " + N(l) + " " + std::to_string(d));
    }
    void RtpSetRemoteAddress(LineId l, std::uint32_t a, std::uint16_t p) override {
        Log("rtp.remote " + N(l) + " " + std::string(CVsInetAddress(a, p).ToNumericString().view()));
    }
    void RtpSetPayloadTypes(LineId, std::uint32_t, std::uint32_t, std::uint32_t) override {}
    void RtpSetCurrentCodec(LineId l, std::optional<std::uint32_t> t) override {
        Log("rtp.codec " + N(l) + " " + (t ? std::to_string(*t) : std::string("none")));
    }
    void RtpFirewallType(std::uint32_t type) override { Log("rtp.firewall " + std::to_string(type)); }
    void RtpDerivePorts(bool) override {}
    void UiLineState(LineId l, std::uint32_t, CallState s, bool) override { states[l.value()].push_back(s); }
    void UiLineText(LineId l, std::int32_t c, const CVsString& t) override {
        Log("ui.text " + N(l) + " " + std::to_string(c) + " " + std::string(t.view()));
    }
    void UiEndLine(LineId l) override { Log("ui.end " + N(l)); }
    void UiShowLine(LineId, bool) override {}
    void UiRemoteParty(LineId, const CVsString&, const CVsString&, const CVsString&) override {}
    void UiCallPlaced(LineId, std::uint32_t, const CVsString&, const CVsString&) override {}
    void UiLineCodec(LineId, std::uint32_t) override {}
    void UiDiagnostic(const CVsString& text) override {
        diagnostics += text.view();
        diagnosticTexts.emplace_back(text.view());
    }
    void UiAccountStatus(std::uint32_t slot, std::uint32_t status) override {
        Log("ui.account " + std::to_string(slot) + " " + std::to_string(status));
    }
    void UiOverallStatus(std::uint32_t status) override { Log("ui.overall " + std::to_string(status)); }
    void UiClosingComplete() override { Log("ui.closed"); }
    void UiShowSettingsDialog() override { Log("ui.settings"); }
    void UiShowCustomLoginDialog() override { Log("ui.custom"); }
    void UiShowProvisioningDialog() override { Log("ui.provisioning"); }
    void UiConferenceMode(bool on) override { Log(std::string("ui.conference ") + (on ? "1" : "0")); }
    void UiConferenceMember(LineId, bool) override {}
    void UiFirewallType(std::uint32_t) override {}
    void UiAudioError(std::uint32_t) override {}
    void UiConfigurationChanged() override {}
    CVsString UiMessage(std::uint32_t id) const override {
        return CVsString("message " + std::to_string(id));
    }
    // The key itself, unless the test gave the text the phone would show.
    CVsString UiText(std::string_view key) const override {
        const auto found = texts.find(std::string(key));
        return CVsString(found != texts.end() ? found->second : std::string(key));
    }
    std::map<std::string, std::string> texts;
    void HttpFirewallType(std::uint32_t) override {}
    void HttpTunnelClosed() override { Log("http.tunnel-closed"); }
    void TunnelStartDetection() override { Log("tunnel.detect"); }
    void TunnelNoLongerUsed() override { Log("tunnel.unused"); }
    void TunnelSettingsChanged() override { Log("tunnel.settings"); }
    void TunnelReestablish() override {}
    void TunnelSend(std::uint16_t channel, std::uint32_t, std::uint16_t,
                    std::vector<std::uint8_t> data) override {
        Log("tunnel.send");
        tunnelled.push_back({channel, std::string(data.begin(), data.end())});
    }
    struct TunnelledDatagram {
        std::uint16_t channel = 0;
        std::string text;
    };
    std::vector<TunnelledDatagram> tunnelled;

    [[nodiscard]] bool Saw(std::string_view prefix) const {
        for (const auto& e : events) {
            if (e.rfind(prefix, 0) == 0) return true;
        }
        return false;
    }
    [[nodiscard]] int CountOf(std::string_view event) const {
        return static_cast<int>(std::count(events.begin(), events.end(), event));
    }
    [[nodiscard]] std::optional<CallState> LastState(std::uint32_t line) const {
        const auto it = states.find(line);
        if (it == states.end() || it->second.empty()) return std::nullopt;
        return it->second.back();
    }

    std::vector<std::string> events;
    std::map<std::uint32_t, std::vector<CallState>> states;
    std::string diagnostics;
    std::vector<std::string> diagnosticTexts;  // each text as it was given

  private:
    static std::string N(LineId l) { return std::to_string(l.value()); }
    void Log(std::string e) { events.push_back(std::move(e)); }
};

// Names resolve through a table; SRV never answers.
class TableResolver : public ISipResolver {
  public:
    AddressList ResolveHost(std::string_view hostAndPort, std::uint16_t defaultPort) override {
        const HostPortText split = SplitHostPort(hostAndPort);
        const auto port = ParsePort(split.portText).value_or(defaultPort);
        const CVsInetAddress one = ResolveName(split.host, port);
        if (one.IsEmpty()) return {};
        return {one};
    }
    AddressList ResolveSrv(std::string_view, std::string_view) override { return {}; }
    CVsInetAddress ResolveName(std::string_view host, std::uint16_t port) override {
        ++lookups;
        if (const auto dotted = ParseDottedAddress(host)) return CVsInetAddress(*dotted, port);
        const auto it = names.find(std::string(host));
        if (it == names.end()) return CVsInetAddress();
        return CVsInetAddress(it->second, port);
    }
    std::map<std::string, std::uint32_t> names;
    int lookups = 0;
};

}  // namespace ringwell::testing
