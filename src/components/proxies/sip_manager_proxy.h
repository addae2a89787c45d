// The proxy through which other threads call the SIP manager: each call is queued to the SIP thread.
#pragma once

#include "components/sip_manager_interface.h"
#include "components/thread_proxy.h"

namespace ringwell {

class SipManagerProxy final : public ThreadProxy<ISipManager> {
  public:
    using ThreadProxy::ThreadProxy;

    void PlaceCall(LineId line, const CVsString& dialString, std::uint32_t account,
                   const CVsString& displayText) override {
        Post(&ISipManager::PlaceCall, line, dialString, account, displayText);
    }
    void SelectLine(LineId line) override { Post(&ISipManager::SelectLine, line); }
    void HangUp(LineId line) override { Post(&ISipManager::HangUp, line); }
    void TransferCall(LineId line, const CVsString& target) override {
        Post(&ISipManager::TransferCall, line, target);
    }
    void TransferToLine(LineId line, LineId other) override {
        Post(&ISipManager::TransferToLine, line, other);
    }
    void SetMute(bool muted) override { Post(&ISipManager::SetMute, muted); }
    void SetTalkKey(bool pressed) override { Post(&ISipManager::SetTalkKey, pressed); }
    void SetIdleLineState(LineId line, bool idleFlag) override {
        Post(&ISipManager::SetIdleLineState, line, idleFlag);
    }
    void SendDtmf(LineId line, std::uint32_t digit, bool playLocally, bool localOnly) override {
        Post(&ISipManager::SendDtmf, line, digit, playLocally, localOnly);
    }
    void SetSpeakerVolume(std::uint32_t percent) override { Post(&ISipManager::SetSpeakerVolume, percent); }
    void SetMicrophoneVolume(std::uint32_t percent) override {
        Post(&ISipManager::SetMicrophoneVolume, percent);
    }
    void SetSilenceDetectionLevel(std::uint32_t level) override {
        Post(&ISipManager::SetSilenceDetectionLevel, level);
    }
    void ReportAudioError(std::uint32_t code) override { Post(&ISipManager::ReportAudioError, code); }
    void BeginClosing() override { Post(&ISipManager::BeginClosing); }
    void OnLocalAddressChanged() override { Post(&ISipManager::OnLocalAddressChanged); }
    void AllowStartup() override { Post(&ISipManager::AllowStartup); }
    void SetCodecEnabled(PayloadType codec, bool enabled) override {
        Post(&ISipManager::SetCodecEnabled, codec, enabled);
    }
    void DiscoverExternalSipPort(FirewallType type) override {
        Post(&ISipManager::DiscoverExternalSipPort, type);
    }
    void EvaluateConference(bool join) override { Post(&ISipManager::EvaluateConference, join); }
    void SetForwardToVoiceMailDelay(std::uint32_t milliseconds) override {
        Post(&ISipManager::SetForwardToVoiceMailDelay, milliseconds);
    }
    void SetDoNotDisturb(bool on) override { Post(&ISipManager::SetDoNotDisturb, on); }
    void SetAutoAnswer(bool on) override { Post(&ISipManager::SetAutoAnswer, on); }
    void SetAutoConference(bool on) override { Post(&ISipManager::SetAutoConference, on); }
    void RejectLine(LineId line) override { Post(&ISipManager::RejectLine, line); }
    void SendLineToVoiceMail(LineId line) override { Post(&ISipManager::SendLineToVoiceMail, line); }
    void ClearLineText(LineId line) override { Post(&ISipManager::ClearLineText, line); }
    void OnLineAlerting(LineId line, std::uint16_t localPort, std::uint16_t externalPort) override {
        Post(&ISipManager::OnLineAlerting, line, localPort, externalPort);
    }
    void OnAudioTuningWizardDone() override { Post(&ISipManager::OnAudioTuningWizardDone); }
    void OnCustomLoginDone() override { Post(&ISipManager::OnCustomLoginDone); }
    void ReloadSettings() override { Post(&ISipManager::ReloadSettings); }
    void ReloadNetworkSettings() override { Post(&ISipManager::ReloadNetworkSettings); }
    void ShowConnectionState(std::uint32_t state) override { Post(&ISipManager::ShowConnectionState, state); }
    void SetTunnelServerAddress(Ipv4Address address, bool force) override {
        Post(&ISipManager::SetTunnelServerAddress, address, force);
    }
    void SetTunnelServerPort(std::uint16_t port) override { Post(&ISipManager::SetTunnelServerPort, port); }
    void OnTunnelData(Ipv4Address address, std::uint16_t port, CVsBuffer message) override {
        Post(&ISipManager::OnTunnelData, address, port, std::move(message));
    }
    void SetKeepAliveInterval(std::uint32_t bindingLifetimeMilliseconds) override {
        Post(&ISipManager::SetKeepAliveInterval, bindingLifetimeMilliseconds);
    }
    void OnVeilcryptIdentity(const CVsString& identity) override {
        Post(&ISipManager::OnVeilcryptIdentity, identity);
    }
    void OnVeilcryptMessage(const CVsString& text, const Guid& id, std::uint32_t value,
                            const CVsString& secondText, const CVsString& thirdText) override {
        Post(&ISipManager::OnVeilcryptMessage, text, id, value, secondText, thirdText);
    }
    void OnLineAnnouncementDone(LineId line) override { Post(&ISipManager::OnLineAnnouncementDone, line); }
    void RedetectNetwork() override { Post(&ISipManager::RedetectNetwork); }
};

}  // namespace ringwell
