// Managers for the tests that note, as text, every operation that reaches them with its arguments and
// the thread it ran on, so that a test can compare what ran with what was asked for.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "components/manager_names.h"
#include "components/proxies/audio_manager_proxy.h"
#include "components/proxies/codec_manager_proxy.h"
#include "components/proxies/http_manager_proxy.h"
#include "components/proxies/rtp_manager_proxy.h"
#include "components/proxies/sip_manager_proxy.h"
#include "components/proxies/tunnel_manager_proxy.h"
#include "components/proxies/ui_manager_proxy.h"
#include "components/thread_component.h"

namespace ringwell::testing {

// The text of one argument as a manager received it.
inline std::string ToText(LineId v) { return "line " + std::to_string(v.value()); }
inline std::string ToText(bool v) { return v ? "true" : "false"; }
inline std::string ToText(std::uint16_t v) { return "u16 " + std::to_string(v); }
inline std::string ToText(std::uint32_t v) { return "u32 " + std::to_string(v); }
inline std::string ToText(std::int32_t v) { return "i32 " + std::to_string(v); }
inline std::string ToText(const CVsString& v) { return "'" + v.str() + "'"; }
inline std::string ToText(const CVsBuffer& v) {
    std::string text = "bytes";
    for (std::byte b : v.bytes()) text += " " + std::to_string(std::to_integer<int>(b));
    return text;
}
inline std::string ToText(const SampleBlock& v) {
    std::string text = "samples " + std::to_string(v.count()) + (v.IsGap() ? " gap" : "");
    for (std::int16_t s : v.samples()) text += " " + std::to_string(s);
    return text;
}
inline std::string ToText(CallState v) { return std::string(CallStateName(v)); }
inline std::string ToText(FirewallType v) { return std::string(FirewallTypeName(v)); }
inline std::string ToText(PayloadType v) { return "pt " + std::to_string(ToCode(v)); }
inline std::string ToText(Ipv4Address v) { return "ip " + std::to_string(v.value); }
inline std::string ToText(const Ipv4Endpoint& v) { return ToText(v.address) + ":" + std::to_string(v.port); }
inline std::string ToText(const Guid& v) { return GuidToString(v); }
inline std::string ToText(const std::optional<Picture>& v) {
    if (!v) return "no picture";
    std::string text = "picture " + std::to_string(v->width) + "x" + std::to_string(v->height);
    for (std::uint32_t p : v->pixels) text += " " + std::to_string(p);
    return text;
}
inline std::string ToText(const VoiceMessageRecord& v) {
    std::string text = "message " + ToText(v.id);
    for (std::uint32_t value : v.values) text += " " + std::to_string(value);
    return text + " " + ToText(v.path);
}

template <class... Args>
std::string Describe(std::string_view operation, const Args&... args) {
    std::string text(operation);
    ((text += " | " + ToText(args)), ...);
    return text;
}

// The k-th distinct value of an argument type, so that arguments swapped on the way show.
template <class T>
T Sample(int k);
template <>
inline LineId Sample<LineId>(int k) {
    return LineId(static_cast<std::uint32_t>(100 + k));
}
template <>
inline bool Sample<bool>(int k) {
    return k % 2 == 1;
}
template <>
inline std::uint16_t Sample<std::uint16_t>(int k) {
    return static_cast<std::uint16_t>(5000 + k);
}
template <>
inline std::uint32_t Sample<std::uint32_t>(int k) {
    return static_cast<std::uint32_t>(70000 + k);
}
template <>
inline std::int32_t Sample<std::int32_t>(int k) {
    return -k;
}
template <>
inline CVsString Sample<CVsString>(int k) {
    return CVsString("text ") + CVsString(std::to_string(k));
}
template <>
inline CVsBuffer Sample<CVsBuffer>(int k) {
    const std::byte bytes[] = {std::byte{0xAB}, static_cast<std::byte>(k), std::byte{0}};
    return *CVsBuffer::CopyOf(bytes);
}
template <>
inline SampleBlock Sample<SampleBlock>(int k) {
    return SampleBlock(std::vector<std::int16_t>{static_cast<std::int16_t>(-k), 32767, -32768});
}
template <>
inline CallState Sample<CallState>(int k) {
    return *CallStateFromCode(10 + k);
}
template <>
inline FirewallType Sample<FirewallType>(int k) {
    return *FirewallTypeFromCode(static_cast<std::uint32_t>(k));
}
template <>
inline PayloadType Sample<PayloadType>(int k) {
    return PayloadTypeFromCode(static_cast<std::uint32_t>(90 + k));
}
template <>
inline Ipv4Address Sample<Ipv4Address>(int k) {
    return Ipv4Address{0x0A000000u + static_cast<std::uint32_t>(k)};
}
template <>
inline Ipv4Endpoint Sample<Ipv4Endpoint>(int k) {
    return Ipv4Endpoint{Sample<Ipv4Address>(k), static_cast<std::uint16_t>(6000 + k)};
}
template <>
inline Guid Sample<Guid>(int k) {
    return Guid::FromFields(0x12345678u + static_cast<std::uint32_t>(k), 0x9ABC, 0xDEF0,
                            {1, 2, 3, 4, 5, 6, 7, 8});
}
template <>
inline std::optional<Picture> Sample<std::optional<Picture>>(int k) {
    return Picture{2, 1, {0xFF000000u + static_cast<std::uint32_t>(k), 0xFFFFFFFFu}};
}
template <>
inline VoiceMessageRecord Sample<VoiceMessageRecord>(int k) {
    return VoiceMessageRecord{
        Sample<Guid>(k), {1, 2, 3, 4, static_cast<std::uint32_t>(k)}, Sample<CVsString>(k)};
}

// What reached a manager, in order, with the thread each call ran on.
class CallRecorder {
  public:
    struct Call {
        std::string text;
        std::thread::id thread;
    };

    void Record(std::string text) {
        {
            std::scoped_lock lock(mutex_);
            calls_.push_back({std::move(text), std::this_thread::get_id()});
        }
        changed_.notify_all();
    }
    // Waits until at least `count` calls arrived; false when they did not within a generous bound, which
    // only a lost call reaches.
    bool WaitForCalls(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return calls_.size() >= count; });
    }
    [[nodiscard]] std::vector<Call> Calls() const {
        std::scoped_lock lock(mutex_);
        return calls_;
    }
    [[nodiscard]] std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const Call& call : Calls()) texts.push_back(call.text);
        return texts;
    }

    // Set by the test to learn where and after what the manager ended.
    struct Ending {
        std::mutex mutex;
        std::condition_variable ended;
        bool destroyed = false;
        std::thread::id thread;
        std::size_t callsBefore = 0;
    };
    Ending* ending = nullptr;

  protected:
    void NoteDestroyed() {
        if (!ending) return;
        {
            std::scoped_lock lock(ending->mutex);
            ending->destroyed = true;
            ending->thread = std::this_thread::get_id();
            ending->callsBefore = Calls().size();
            ending->ended.notify_all();
        }
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Call> calls_;
};

class RecordingSipManager final : public CVsThreadComponent, public ISipManager, public CallRecorder {
  public:
    RecordingSipManager() { AddProxy<ISipManager>(proxy_, *this, kSipManagerName); }
    [[nodiscard]] ISipManager& Proxy() { return proxy_; }

    void PlaceCall(LineId line, const CVsString& dialString, std::uint32_t account,
                   const CVsString& displayText) override {
        Record(Describe("PlaceCall", line, dialString, account, displayText));
    }
    void SelectLine(LineId line) override { Record(Describe("SelectLine", line)); }
    void HangUp(LineId line) override { Record(Describe("HangUp", line)); }
    void TransferCall(LineId line, const CVsString& target) override {
        Record(Describe("TransferCall", line, target));
    }
    void TransferToLine(LineId line, LineId other) override {
        Record(Describe("TransferToLine", line, other));
    }
    void SetMute(bool muted) override { Record(Describe("SetMute", muted)); }
    void SetTalkKey(bool pressed) override { Record(Describe("SetTalkKey", pressed)); }
    void SetIdleLineState(LineId line, bool idleFlag) override {
        Record(Describe("SetIdleLineState", line, idleFlag));
    }
    void SendDtmf(LineId line, std::uint32_t digit, bool playLocally, bool localOnly) override {
        Record(Describe("SendDtmf", line, digit, playLocally, localOnly));
    }
    void SetSpeakerVolume(std::uint32_t percent) override { Record(Describe("SetSpeakerVolume", percent)); }
    void SetMicrophoneVolume(std::uint32_t percent) override {
        Record(Describe("SetMicrophoneVolume", percent));
    }
    void SetSilenceDetectionLevel(std::uint32_t level) override {
        Record(Describe("SetSilenceDetectionLevel", level));
    }
    void ReportAudioError(std::uint32_t code) override { Record(Describe("ReportAudioError", code)); }
    void BeginClosing() override { Record(Describe("BeginClosing")); }
    void OnLocalAddressChanged() override { Record(Describe("OnLocalAddressChanged")); }
    void AllowStartup() override { Record(Describe("AllowStartup")); }
    void SetCodecEnabled(PayloadType codec, bool enabled) override {
        Record(Describe("SetCodecEnabled", codec, enabled));
    }
    void DiscoverExternalSipPort(FirewallType type) override {
        Record(Describe("DiscoverExternalSipPort", type));
    }
    void EvaluateConference(bool join) override { Record(Describe("EvaluateConference", join)); }
    void SetForwardToVoiceMailDelay(std::uint32_t milliseconds) override {
        Record(Describe("SetForwardToVoiceMailDelay", milliseconds));
    }
    void SetDoNotDisturb(bool on) override { Record(Describe("SetDoNotDisturb", on)); }
    void SetAutoAnswer(bool on) override { Record(Describe("SetAutoAnswer", on)); }
    void SetAutoConference(bool on) override { Record(Describe("SetAutoConference", on)); }
    void RejectLine(LineId line) override { Record(Describe("RejectLine", line)); }
    void SendLineToVoiceMail(LineId line) override { Record(Describe("SendLineToVoiceMail", line)); }
    void ClearLineText(LineId line) override { Record(Describe("ClearLineText", line)); }
    void OnLineAlerting(LineId line, std::uint16_t localPort, std::uint16_t externalPort) override {
        Record(Describe("OnLineAlerting", line, localPort, externalPort));
    }
    void OnAudioTuningWizardDone() override { Record(Describe("OnAudioTuningWizardDone")); }
    void OnCustomLoginDone() override { Record(Describe("OnCustomLoginDone")); }
    void ReloadSettings() override { Record(Describe("ReloadSettings")); }
    void ReloadNetworkSettings() override { Record(Describe("ReloadNetworkSettings")); }
    void ShowConnectionState(std::uint32_t state) override { Record(Describe("ShowConnectionState", state)); }
    void SetTunnelServerAddress(Ipv4Address address, bool force) override {
        Record(Describe("SetTunnelServerAddress", address, force));
    }
    void SetTunnelServerPort(std::uint16_t port) override { Record(Describe("SetTunnelServerPort", port)); }
    void OnVeilcryptIdentity(const CVsString& identity) override {
        Record(Describe("OnVeilcryptIdentity", identity));
    }
    void OnVeilcryptMessage(const CVsString& text, const Guid& id, std::uint32_t value,
                            const CVsString& secondText, const CVsString& thirdText) override {
        Record(Describe("OnVeilcryptMessage", text, id, value, secondText, thirdText));
    }
    void OnTunnelData(Ipv4Address address, std::uint16_t port, CVsBuffer message) override {
        Record(Describe("OnTunnelData", address, port, message));
    }
    void SetKeepAliveInterval(std::uint32_t bindingLifetimeMilliseconds) override {
        Record(Describe("SetKeepAliveInterval", bindingLifetimeMilliseconds));
    }
    void OnLineAnnouncementDone(LineId line) override { Record(Describe("OnLineAnnouncementDone", line)); }
    void RedetectNetwork() override { Record(Describe("RedetectNetwork")); }

  private:
    ~RecordingSipManager() override { NoteDestroyed(); }

    SipManagerProxy proxy_{static_cast<ISipManager&>(*this)};
};

class RecordingAudioManager final : public CVsThreadComponent, public IAudioManager, public CallRecorder {
  public:
    RecordingAudioManager() { AddProxy<IAudioManager>(proxy_, *this, kAudioManagerName); }
    [[nodiscard]] IAudioManager& Proxy() { return proxy_; }

    void AddLine(LineId line) override { Record(Describe("AddLine", line)); }
    void RemoveLine(LineId line) override { Record(Describe("RemoveLine", line)); }
    void SetCurrentLine(LineId line) override { Record(Describe("SetCurrentLine", line)); }
    void SetLineState(LineId line, CallState state) override {
        Record(Describe("SetLineState", line, state));
    }
    void PlayDigit(LineId line, std::uint32_t digit, bool muteMicrophone) override {
        Record(Describe("PlayDigit", line, digit, muteMicrophone));
    }
    void SendDigit(LineId line, std::uint32_t digit) override { Record(Describe("SendDigit", line, digit)); }
    void PlayFrame(LineId line, SampleBlock samples) override {
        Record(Describe("PlayFrame", line, samples));
    }
    void SetMute(bool muted) override { Record(Describe("SetMute", muted)); }
    void SetTalkKey(bool pressed) override { Record(Describe("SetTalkKey", pressed)); }
    void SetSpeakerVolume(std::uint32_t percent) override { Record(Describe("SetSpeakerVolume", percent)); }
    void SetMicrophoneVolume(std::uint32_t percent) override {
        Record(Describe("SetMicrophoneVolume", percent));
    }
    void SetSilenceDetectionLevel(std::uint32_t level) override {
        Record(Describe("SetSilenceDetectionLevel", level));
    }
    void SetConference(bool on) override { Record(Describe("SetConference", on)); }
    void SetLineInConference(LineId line, bool member) override {
        Record(Describe("SetLineInConference", line, member));
    }
    void SetDetectorMode(LineId line, bool hold) override { Record(Describe("SetDetectorMode", line, hold)); }
    void ReloadSettings() override { Record(Describe("ReloadSettings")); }
    void StartAudioTest(std::uint32_t mode) override { Record(Describe("StartAudioTest", mode)); }
    void SetAnnouncementSchedule(std::uint32_t oneInAtStart, std::uint32_t oneInAtConnect,
                                 std::uint32_t firstAfterSeconds, std::uint32_t everySeconds) override {
        Record(Describe("SetAnnouncementSchedule", oneInAtStart, oneInAtConnect, firstAfterSeconds,
                        everySeconds));
    }
    void AddMessage(const VoiceMessageRecord& message) override { Record(Describe("AddMessage", message)); }
    void SetLineAnnouncement(LineId line, std::uint32_t kind) override {
        Record(Describe("SetLineAnnouncement", line, kind));
    }

  private:
    ~RecordingAudioManager() override { NoteDestroyed(); }

    AudioManagerProxy proxy_{static_cast<IAudioManager&>(*this)};
};

class RecordingCodecManager final : public CVsThreadComponent, public ICodecManager, public CallRecorder {
  public:
    RecordingCodecManager() { AddProxy<ICodecManager>(proxy_, *this, kCodecManagerName); }
    [[nodiscard]] ICodecManager& Proxy() { return proxy_; }

    void StartLineCodecs(LineId line, PayloadType payloadType, std::uint32_t frameValue,
                         std::uint32_t streamTag) override {
        Record(Describe("StartLineCodecs", line, payloadType, frameValue, streamTag));
    }
    void StopLineCodecs(LineId line) override { Record(Describe("StopLineCodecs", line)); }
    void DecodePacket(LineId line, PayloadType payloadType, std::uint32_t timestamp,
                      CVsBuffer payload) override {
        Record(Describe("DecodePacket", line, payloadType, timestamp, payload));
    }
    void EncodeFrame(LineId line, SampleBlock samples, std::uint32_t skippedSamples) override {
        Record(Describe("EncodeFrame", line, samples, skippedSamples));
    }
    void EndTalkSpurt(LineId line) override { Record(Describe("EndTalkSpurt", line)); }

  private:
    ~RecordingCodecManager() override { NoteDestroyed(); }

    CodecManagerProxy proxy_{static_cast<ICodecManager&>(*this)};
};

class RecordingRtpManager final : public CVsThreadComponent, public IRtpManager, public CallRecorder {
  public:
    RecordingRtpManager() { AddProxy<IRtpManager>(proxy_, *this, kRtpManagerName); }
    [[nodiscard]] IRtpManager& Proxy() { return proxy_; }

    void StartSession(LineId line) override { Record(Describe("StartSession", line)); }
    void StopSession(LineId line) override { Record(Describe("StopSession", line)); }
    void OnCallState(LineId line, CallState state) override { Record(Describe("OnCallState", line, state)); }
    void ReleaseLine(LineId line) override { Record(Describe("ReleaseLine", line)); }
    void SendDtmf(LineId line, std::uint32_t eventCode) override {
        Record(Describe("SendDtmf", line, eventCode));
    }
    void SendVoice(LineId line, std::uint32_t timestamp, PayloadType payloadType, CVsBuffer payload,
                   bool marker) override {
        Record(Describe("SendVoice", line, timestamp, payloadType, payload, marker));
    }
    void SetPayloadTypes(LineId line, std::uint32_t sendPayloadType, PayloadType internalPayloadType,
                         std::uint32_t receivePayloadType) override {
        Record(Describe("SetPayloadTypes", line, sendPayloadType, internalPayloadType, receivePayloadType));
    }
    void SetCurrentCodec(LineId line, PayloadType payloadType) override {
        Record(Describe("SetCurrentCodec", line, payloadType));
    }
    void SetRemoteAddress(LineId line, Ipv4Endpoint remote) override {
        Record(Describe("SetRemoteAddress", line, remote));
    }
    void SetKeyText(LineId line, const CVsString& text) override {
        Record(Describe("SetKeyText", line, text));
    }
    void ReloadSettings() override { Record(Describe("ReloadSettings")); }
    void SetNatType(FirewallType mode) override { Record(Describe("SetNatType", mode)); }
    void SetDerivePortFlag(bool derive) override { Record(Describe("SetDerivePortFlag", derive)); }
    void OnTunnelPort(LineId line, std::uint16_t port) override {
        Record(Describe("OnTunnelPort", line, port));
    }
    void OnTunnelDatagram(std::uint16_t channel, LineId line, Ipv4Address address, std::uint16_t port,
                          CVsBuffer datagram) override {
        Record(Describe("OnTunnelDatagram", channel, line, address, port, datagram));
    }
    void SetKeepAliveFloor(std::uint32_t bindingLifetimeMilliseconds) override {
        Record(Describe("SetKeepAliveFloor", bindingLifetimeMilliseconds));
    }

  private:
    ~RecordingRtpManager() override { NoteDestroyed(); }

    RtpManagerProxy proxy_{static_cast<IRtpManager&>(*this)};
};

class RecordingUiManager final : public CVsThreadComponent, public IUiManager, public CallRecorder {
  public:
    RecordingUiManager() { AddProxy<IUiManager>(proxy_, *this, kUiManagerName); }
    [[nodiscard]] IUiManager& Proxy() { return proxy_; }

    void UpdateLineState(LineId line, std::int32_t value, CallState state, bool ringing) override {
        Record(Describe("UpdateLineState", line, value, state, ringing));
    }
    void SetLineText(LineId line, std::int32_t value, const CVsString& text) override {
        Record(Describe("SetLineText", line, value, text));
    }
    void EndLineCall(LineId line) override { Record(Describe("EndLineCall", line)); }
    void ShowLine(LineId line, bool flag) override { Record(Describe("ShowLine", line, flag)); }
    void SetLineCaller(LineId line, const CVsString& text1, const CVsString& text2,
                       const CVsString& text3) override {
        Record(Describe("SetLineCaller", line, text1, text2, text3));
    }
    void SetLineCodec(LineId line, PayloadType payloadType) override {
        Record(Describe("SetLineCodec", line, payloadType));
    }
    void ShowSettingsDialog() override { Record(Describe("ShowSettingsDialog")); }
    void RefreshMainWindow() override { Record(Describe("RefreshMainWindow")); }
    void ShowCustomLoginDialog() override { Record(Describe("ShowCustomLoginDialog")); }
    void ShowProvisioningDialog() override { Record(Describe("ShowProvisioningDialog")); }
    void AppendDiagnosticText(const CVsString& text) override {
        Record(Describe("AppendDiagnosticText", text));
    }
    void PermitQuit() override { Record(Describe("PermitQuit")); }
    void ShowRegistrationState(std::uint32_t state) override {
        Record(Describe("ShowRegistrationState", state));
    }
    void ShowAccountState(std::uint32_t slot, std::uint32_t state) override {
        Record(Describe("ShowAccountState", slot, state));
    }
    void SetLineMark(LineId line, std::uint32_t state) override {
        Record(Describe("SetLineMark", line, state));
    }
    void ShowConnectionState(std::uint32_t state) override { Record(Describe("ShowConnectionState", state)); }
    void SetConferenceMode(bool on) override { Record(Describe("SetConferenceMode", on)); }
    void SetConferenceMember(LineId line, bool member) override {
        Record(Describe("SetConferenceMember", line, member));
    }
    void SetLineStatus(LineId line, std::int32_t value, const CVsString& text1,
                       const CVsString& text2) override {
        Record(Describe("SetLineStatus", line, value, text1, text2));
    }
    void ShowAudioError(std::uint32_t code) override { Record(Describe("ShowAudioError", code)); }
    void ShowNatDiscovery(bool discovering, FirewallType type) override {
        Record(Describe("ShowNatDiscovery", discovering, type));
    }
    void ShowServerMessages(const CVsString& reply, bool toFront) override {
        Record(Describe("ShowServerMessages", reply, toFront));
    }
    void SetProvisioningCountries(const CVsString& reply) override {
        Record(Describe("SetProvisioningCountries", reply));
    }
    void SetProvisioningImage(std::optional<Picture> picture) override {
        Record(Describe("SetProvisioningImage", picture));
    }
    void SetProvisioningResult(const CVsString& reply, bool awaited) override {
        Record(Describe("SetProvisioningResult", reply, awaited));
    }
    void SetButtonState(std::uint32_t index, std::uint32_t state) override {
        Record(Describe("SetButtonState", index, state));
    }
    void RefreshCurrentLine(bool repaint) override { Record(Describe("RefreshCurrentLine", repaint)); }
    void SetUiOption(bool flag) override { Record(Describe("SetUiOption", flag)); }
    void PressKey(std::uint32_t key, std::uint32_t value, bool toPageView) override {
        Record(Describe("PressKey", key, value, toPageView));
    }
    void ReleaseKey(std::uint32_t key, std::uint32_t value, bool toPageView) override {
        Record(Describe("ReleaseKey", key, value, toPageView));
    }
    void OnHandsetOffHook() override { Record(Describe("OnHandsetOffHook")); }
    void OnHandsetOnHook() override { Record(Describe("OnHandsetOnHook")); }
    void TryCustomLoginServer(std::uint32_t index) override {
        Record(Describe("TryCustomLoginServer", index));
    }
    void ShowBalance(const CVsString& reply) override { Record(Describe("ShowBalance", reply)); }
    void AddHistoryRecord(LineId line, std::int32_t value, const CVsString& text1,
                          const CVsString& text2) override {
        Record(Describe("AddHistoryRecord", line, value, text1, text2));
    }
    void ReloadUiSettings() override { Record(Describe("ReloadUiSettings")); }
    void ApplySettingsChange(std::uint32_t mode) override { Record(Describe("ApplySettingsChange", mode)); }
    void SetWindowHidden(bool hidden) override { Record(Describe("SetWindowHidden", hidden)); }
    void ActivatePageView() override { Record(Describe("ActivatePageView")); }
    void Repaint(std::uint32_t value) override { Record(Describe("Repaint", value)); }

  private:
    ~RecordingUiManager() override { NoteDestroyed(); }

    UiManagerProxy proxy_{static_cast<IUiManager&>(*this)};
};

class RecordingHttpManager final : public CVsThreadComponent, public IHttpManager, public CallRecorder {
  public:
    RecordingHttpManager() { AddProxy<IHttpManager>(proxy_, *this, kHttpManagerName); }
    [[nodiscard]] IHttpManager& Proxy() { return proxy_; }

    void CheckForMessages() override { Record(Describe("CheckForMessages")); }
    void SetNatType(bool discovering, FirewallType type) override {
        Record(Describe("SetNatType", discovering, type));
    }
    void FetchProvisioning(const CVsString& url) override { Record(Describe("FetchProvisioning", url)); }
    void FetchSecurityImage(const CVsString& url) override { Record(Describe("FetchSecurityImage", url)); }
    void PostProvisioningForm(const CVsString& url, const CVsString& securityId, const CVsString& fullName,
                              const CVsString& email, const CVsString& countryId,
                              const CVsString& password) override {
        Record(Describe("PostProvisioningForm", url, securityId, fullName, email, countryId, password));
    }
    void FetchPage(const CVsString& url) override { Record(Describe("FetchPage", url)); }
    void CustomLogin(std::uint32_t server, const CVsString& displayName, const CVsString& userName,
                     const CVsString& authorizationUser, const CVsString& password) override {
        Record(Describe("CustomLogin", server, displayName, userName, authorizationUser, password));
    }
    void RequestBalance(const CVsString& userName, const CVsString& password) override {
        Record(Describe("RequestBalance", userName, password));
    }
    void ObtainSessionId(const CVsString& userName, const CVsString& password,
                         const CVsString& targetUrlTemplate) override {
        Record(Describe("ObtainSessionId", userName, password, targetUrlTemplate));
    }
    void OnNewLineRecord(std::uint32_t value) override { Record(Describe("OnNewLineRecord", value)); }

  private:
    ~RecordingHttpManager() override { NoteDestroyed(); }

    HttpManagerProxy proxy_{static_cast<IHttpManager&>(*this)};
};

class RecordingTunnelManager final : public CVsThreadComponent, public ITunnelManager, public CallRecorder {
  public:
    RecordingTunnelManager() { AddProxy<ITunnelManager>(proxy_, *this, kTunnelManagerName); }
    [[nodiscard]] ITunnelManager& Proxy() { return proxy_; }

    void RestartNatDetection() override { Record(Describe("RestartNatDetection")); }
    void LookupBurrowServer() override { Record(Describe("LookupBurrowServer")); }
    void AutoDetectNetworkSettings(FirewallType discovered) override {
        Record(Describe("AutoDetectNetworkSettings", discovered));
    }
    void OpenSipChannel() override { Record(Describe("OpenSipChannel")); }
    void OpenRtpChannel(LineId line) override { Record(Describe("OpenRtpChannel", line)); }
    void CloseChannel(std::uint16_t channel) override { Record(Describe("CloseChannel", channel)); }
    void SendChannelData(std::uint16_t channel, Ipv4Address address, std::uint16_t port,
                         CVsBuffer datagram) override {
        Record(Describe("SendChannelData", channel, address, port, datagram));
    }
    void SendVeilcryptMessage(const CVsString& text, const Guid& id) override {
        Record(Describe("SendVeilcryptMessage", text, id));
    }

  private:
    ~RecordingTunnelManager() override { NoteDestroyed(); }

    TunnelManagerProxy proxy_{static_cast<ITunnelManager&>(*this)};
};
}  // namespace ringwell::testing
